/*
 * Drives the program's end of the simulator line with raw POSIX calls. open puts the device in
 * raw, non-blocking mode. write retries for up to two seconds, pumping the Qt event loop while the
 * line is full. readSome polls briefly and marks the line lost on hang-up, error or end of file.
 * readFor, readUntilIdle and exchange are timed loops over readSome, sharing the lost flag and the
 * pending text that open resets.
 */
#include "simport.h"

#include "protocol.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

SimPort::~SimPort()
{
    close();
}

bool SimPort::open(const QString &path)
{
    close();
    fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    termios t{};
    // A failed tcgetattr leaves the line settings as they are, but the open still succeeds.
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
    lost = false;
    pending.clear();
    return true;
}

void SimPort::close()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool SimPort::write(const QByteArray &bytes)
{
    if (fd < 0)
        return false;
    qint64 done = 0;
    QElapsedTimer t;
    t.start();
    while (done < bytes.size() && t.elapsed() < 2000) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EAGAIN) {
            // The simulator drains the line in this thread, so a full buffer can only empty while
            // events are processed.
            QCoreApplication::processEvents();
        } else if (n < 0 && errno != EINTR) {
            lost = true;
            return false;
        }
    }
    // False when the two-second budget ran out with bytes still unsent.
    return done == bytes.size();
}

bool SimPort::send(const CmdInfo &cmd)
{
    QString line;
    encodeCommand(cmd, line);
    return write(line.toLatin1());
}

int SimPort::readSome(QByteArray &out, int waitMs)
{
    QCoreApplication::processEvents();
    if (fd < 0 || lost)
        return 0;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0)
        return 0;
    if (p.revents & (POLLHUP | POLLERR)) {
        lost = true;
        return 0;
    }
    char buf[4096];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
        out.append(buf, int(n));
        return int(n);
    }
    // A zero-byte read or EIO means the far end is gone; EAGAIN and other errors leave the line
    // usable.
    if (n == 0 || (n < 0 && errno == EIO))
        lost = true;
    return 0;
}

QByteArray SimPort::readFor(int ms)
{
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        readSome(out, 2);
    return out;
}

QByteArray SimPort::readUntilIdle(int idleMs, int maxMs)
{
    QByteArray out;
    QElapsedTimer t;
    QElapsedTimer idle;
    t.start();
    idle.start();
    while (idle.elapsed() < idleMs && t.elapsed() < maxMs && !lost) {
        if (readSome(out, 2) > 0)
            idle.restart();
    }
    return out;
}

int SimPort::exchange(const CmdInfo &cmd, std::vector<CmdInfo> &records, int timeoutMs)
{
    pending.clear();
    if (!send(cmd))
        return 0;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs && !lost) {
        QByteArray chunk;
        readSome(chunk, 2);
        pending += QString::fromLatin1(chunk);
        // A decode is tried only while a complete line is buffered; a result of 0 keeps the loop
        // looking.
        while (pending.contains(QLatin1Char('\n'))) {
            const int ch = decodeReply(pending, records.data());
            if (ch > 0)
                return ch;
        }
    }
    return 0;
}
