/*
 * Opens a pseudo-terminal pair and keeps the slave's device path for another party to open, while
 * the test talks through the master. If opening, granting or unlocking fails, master stays -1.
 * readUntil and slaveClosed poll the master in 10 ms steps and process Qt events in between, so
 * code in the same thread keeps running until they return.
 */
#include "pty.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

TestPty::TestPty()
{
    // The test process does not take the terminal as its controlling terminal, and non-blocking
    // mode keeps reads from stalling the polling loops.
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0)
        return;
    if (grantpt(master) != 0 || unlockpt(master) != 0) {
        ::close(master);
        master = -1;
        return;
    }
    slave = QString::fromLocal8Bit(ptsname(master));
    // Raw on the master side too, so nothing is echoed or translated.
    termios t{};
    if (tcgetattr(master, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(master, TCSANOW, &t);
    }
}

TestPty::~TestPty()
{
    if (master >= 0)
        ::close(master);
}

bool TestPty::write(const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        // Partial writes continue from where they stopped. Any error, including a full buffer on
        // the non-blocking master, returns false.
        const ssize_t n = ::write(master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0)
            return false;
        done += n;
    }
    return true;
}

QByteArray TestPty::readUntil(const QByteArray &until, int timeoutMs)
{
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        QCoreApplication::processEvents();
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 10) > 0 && (p.revents & POLLIN)) {
            char buf[512];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0)
                out.append(buf, int(n));
        }
        // An empty marker makes the loop read for the whole timeout.
        if (!until.isEmpty() && out.contains(until))
            break;
    }
    return out;
}

bool TestPty::slaveClosed(int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        QCoreApplication::processEvents();
        pollfd p{master, POLLIN, 0};
        // The master reports POLLHUP once no descriptor of the slave is open.
        if (::poll(&p, 1, 10) > 0 && (p.revents & POLLHUP))
            return true;
    }
    return false;
}
