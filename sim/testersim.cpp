/*
 * Puts a SimDevice behind a pseudo-terminal whose slave side is linked into the port folder. The
 * read notifier gathers bytes into lines at LF. handleLine passes each line to the device, draws
 * line faults from rng, and gives each reply chunk a send time counted from when the line is free.
 * writeAt queues those chunks in order, flushDue releases them as they fall due, and queueBytes
 * and handleWritable push them into the master. Without a manual clock, handleTick turns wall time
 * times speed into whole simulated seconds. unplug tears the port down and rebuilds it after a
 * delay; epoch cancels a come-back once a later unplug or shutdown has happened.
 */
#include "testersim.h"

#include "virtualports.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A line without LF longer than this is noise, not a command.
constexpr int kMaxLine = 512;
// Period of the clock tick. Simulated time is accumulated in fractions, so this sets only how
// often it is applied.
constexpr int kTickMs = 100;
// After a long stall (suspend, debugger) time catches up by at most this.
constexpr int kMaxCatchUpSeconds = 36000;

} // namespace

TesterSim::TesterSim(const SimConfig &config, QObject *parent)
    : QObject(parent)
    , cfg(config)
    , dev(config)
    // A stream of its own, so the cells stay the same whatever the faults.
    , rng(config.seed * 2654435761u + 1u)
{
    // nowMs counts from here. The precise single-shot timer lets chunks go out close to their byte
    // time.
    wall.start();
    tick.setInterval(kTickMs);
    scheduleTimer.setSingleShot(true);
    scheduleTimer.setTimerType(Qt::PreciseTimer);
    connect(&scheduleTimer, &QTimer::timeout, this, &TesterSim::flushDue);
    connect(&tick, &QTimer::timeout, this, &TesterSim::handleTick);
}

TesterSim::~TesterSim()
{
    shutdown();
}

double TesterSim::nowMs() const
{
    return double(wall.nsecsElapsed()) / 1e6;
}

bool TesterSim::isSilent() const
{
    return silentUntilMs >= 0.0 && nowMs() < silentUntilMs;
}

// Calling this while plugged is a no-op. If publishing fails, the pty is closed again. lastTickNs
// is reset so wall time before the start is not turned into simulated seconds.
bool TesterSim::start(QString *error)
{
    if (isPlugged())
        return true;
    if (!openPty(error))
        return false;
    if (!publish(error)) {
        closePty();
        return false;
    }
    if (!cfg.manualClock) {
        lastTickNs = wall.nsecsElapsed();
        tick.start();
    }
    qCDebug(lcSim) << "tester on" << slaveName << "published as" << linkPath;
    return true;
}

void TesterSim::shutdown()
{
    tick.stop();
    // Bumping epoch cancels a come-back still pending from unplug.
    ++epoch;
    unpublish();
    closePty();
}

bool TesterSim::openPty(QString *error)
{
    // Reads errno, so it must run right after the failing call. It also closes a master that is
    // already open, leaving the object unplugged.
    const auto fail = [&](const QString &what) {
        if (error)
            *error = what + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(errno));
        if (master >= 0)
            ::close(master);
        master = -1;
        return false;
    };
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0)
        return fail(QStringLiteral("cannot open a pseudo-terminal"));
    if (grantpt(master) != 0 || unlockpt(master) != 0)
        return fail(QStringLiteral("cannot unlock the pseudo-terminal"));
    const char *name = ptsname(master);
    if (!name)
        return fail(QStringLiteral("pseudo-terminal without a name"));
    slaveName = QString::fromLocal8Bit(name);
    slaveKeep = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slaveKeep < 0)
        return fail(QStringLiteral("cannot open ") + slaveName);
    // Raw 8N1: no echo, no translation of CR or LF.
    termios t{};
    if (tcgetattr(slaveKeep, &t) == 0) {
        cfmakeraw(&t);
        cfsetispeed(&t, B57600);
        cfsetospeed(&t, B57600);
        tcsetattr(slaveKeep, TCSANOW, &t);
    }
    // The write notifier stays off until a write leaves bytes behind; on an idle writable pty it
    // would fire continuously.
    readNote = new QSocketNotifier(master, QSocketNotifier::Read, this);
    connect(readNote, &QSocketNotifier::activated, this, &TesterSim::handleReadable);
    writeNote = new QSocketNotifier(master, QSocketNotifier::Write, this);
    writeNote->setEnabled(false);
    connect(writeNote, &QSocketNotifier::activated, this, &TesterSim::handleWritable);
    inBuf.clear();
    outBuf.clear();
    // The line counts as free now, so the first reply does not wait behind line time from before
    // the open.
    lineFreeAtMs = nowMs();
    return true;
}

void TesterSim::closePty()
{
    // Dropping the schedule keeps replies timed before an unplug from reaching the next pty.
    schedule.clear();
    scheduleTimer.stop();
    delete readNote;
    readNote = nullptr;
    delete writeNote;
    writeNote = nullptr;
    if (slaveKeep >= 0)
        ::close(slaveKeep);
    slaveKeep = -1;
    if (master >= 0)
        ::close(master);
    master = -1;
    inBuf.clear();
    outBuf.clear();
}

bool TesterSim::publish(QString *error)
{
    const QString dir = cfg.portDir.isEmpty() ? virtualPortDir() : cfg.portDir;
    const QString name = cfg.portName;
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".")
        || name == QLatin1String("..")) {
        if (error)
            *error = QStringLiteral("bad port name \"%1\"").arg(name);
        return false;
    }
    // The port folder is private: a folder that another user owns or may
    // write is refused, so no one else's program lists this tester.
    if (!makePrivatePortDir(dir, error))
        return false;
    const QString path = QDir(dir).filePath(name);
    const QFileInfo fi(path);
    // A regular file or folder under the name is refused. An existing link is replaced.
    if ((fi.exists() || fi.isSymLink()) && !fi.isSymLink()) {
        if (error)
            *error = QStringLiteral("%1 exists and is not a link").arg(path);
        return false;
    }
    // Link under a temporary name and rename over: the port never vanishes
    // for a program that lists the folder meanwhile.
    const QByteArray tmp = QFile::encodeName(path + QStringLiteral(".tmp%1").arg(::getpid()));
    ::unlink(tmp.constData());
    if (::symlink(QFile::encodeName(slaveName).constData(), tmp.constData()) != 0
        || ::rename(tmp.constData(), QFile::encodeName(path).constData()) != 0) {
        if (error)
            *error = QStringLiteral("cannot publish %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
        ::unlink(tmp.constData());
        return false;
    }
    linkPath = path;
    return true;
}

void TesterSim::unpublish()
{
    if (linkPath.isEmpty())
        return;
    // Only our own link: another simulator may have taken the name since.
    if (QFileInfo(linkPath).symLinkTarget() == QFileInfo(slaveName).absoluteFilePath())
        ::unlink(QFile::encodeName(linkPath).constData());
}

void TesterSim::advance(int seconds)
{
    if (seconds > 0)
        dev.advance(seconds);
}

// At speed 2, each 100 ms tick adds 0.2 s, so one second is applied every fifth tick. Whole
// seconds beyond the catch-up cap are discarded, not deferred: a 50000 s stall at speed 1 advances
// only 36000.
void TesterSim::handleTick()
{
    const qint64 now = wall.nsecsElapsed();
    pendingSeconds += double(now - lastTickNs) / 1e9 * cfg.speed;
    lastTickNs = now;
    const double whole = std::floor(pendingSeconds);
    if (whole < 1.0)
        return;
    pendingSeconds -= whole;
    dev.advance(int(qMin(whole, double(kMaxCatchUpSeconds))));
}

void TesterSim::handleReadable()
{
    char buf[1024];
    // Drains the master until read returns 0 or fails. On this non-blocking fd a failure means no
    // more data for now.
    for (;;) {
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n > 0) {
            inBuf.append(buf, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    for (;;) {
        const int lf = inBuf.indexOf('\n');
        if (lf < 0)
            break;
        // The line keeps its LF, which the device checks for as part of CR LF.
        const QByteArray line = inBuf.left(lf + 1);
        inBuf.remove(0, lf + 1);
        handleLine(line);
        // A fault may unplug mid-buffer. closePty has then cleared inBuf and closed master, so
        // nothing more is handled.
        if (!isPlugged())
            return;
    }
    // Only the unterminated tail remains at this point. Past the limit, all of it is thrown away
    // and counted as one rejected line.
    if (inBuf.size() > kMaxLine) {
        inBuf.clear();
        ++rejected;
        emit lineRejected(QStringLiteral("line too long"));
    }
}

void TesterSim::handleLine(const QByteArray &line)
{
    emit lineReceived(line);
    // lineReceived has already fired, so observers see lines that the silent tester ignores.
    if (isSilent()) {
        ++ignored;
        return;
    }
    const SimDevice::Result r = dev.handleLine(line);
    switch (r.outcome) {
    case SimDevice::Rejected:
        ++rejected;
        emit lineRejected(r.reason);
        return;
    case SimDevice::ClockEcho: {
        // The echo starts once the previous transmission ends, and takes its length in byte times.
        // At 57600 baud a 25-byte echo lasts about 4.3 ms.
        double at = qMax(nowMs(), lineFreeAtMs) + r.bytes.size() * cfg.byteTimeMs;
        if (cfg.clockEchoFaults) {
            const bool dropHit = draw(cfg.rates.drop);
            const bool splitHit = draw(cfg.rates.split);
            if (dropHit) {
                countFault(SimFault::Drop);
                return;
            }
            if (splitHit && r.bytes.size() > 1) {
                countFault(SimFault::Split);
                const int cut = 1 + int(rng.bounded(r.bytes.size() - 1));
                writeAt(at, r.bytes.left(cut));
                at += cfg.splitGapMs;
                writeAt(at, r.bytes.mid(cut));
                lineFreeAtMs = at;
                return;
            }
        }
        lineFreeAtMs = at;
        writeAt(at, r.bytes);
        return;
    }
    case SimDevice::Held:
        ++ignored;
        emit requestHeld(r.channel, r.cmd);
        return;
    case SimDevice::Reply:
        break;
    }
    // From here the command counts as accepted even if a fault then suppresses or damages its
    // reply.
    ++accepted;
    emit commandAnswered(r.channel, r.cmd);

    // Every draw is made for every command, so one fault's rate does not
    // shift the others' sequence.
    const bool unplugHit = draw(cfg.rates.unplug);
    const bool silenceHit = draw(cfg.rates.silence);
    const bool dropHit = draw(cfg.rates.drop);
    const bool delayHit = draw(cfg.rates.delay);
    const bool garbageHit = draw(cfg.rates.garbage);
    const bool corruptHit = draw(cfg.rates.corrupt);
    const bool splitHit = draw(cfg.rates.split);

    // Unplug, silence and drop each suppress the reply, in that order of precedence. Delay,
    // garbage, corruption and splitting can combine.
    if (unplugHit) {
        countFault(SimFault::Unplug);
        unplug();
        return;
    }
    if (silenceHit) {
        countFault(SimFault::Silence);
        silentUntilMs = nowMs() + cfg.silenceSeconds * 1000.0;
        return;
    }
    if (dropHit) {
        countFault(SimFault::Drop);
        return;
    }

    double at = qMax(nowMs(), lineFreeAtMs);
    if (delayHit) {
        countFault(SimFault::Delay);
        at += cfg.delayMs;
    }
    if (garbageHit) {
        countFault(SimFault::Garbage);
        QByteArray junk;
        // 3..20 printable bytes plus CR LF, sent ahead of the reply, which therefore starts later.
        const int n = 3 + int(rng.bounded(18));
        for (int i = 0; i < n; ++i) {
            // Printable, but never the start of a line.
            char c = char(0x21 + rng.bounded(0x7E - 0x21 + 1));
            if (c == '_')
                c = '#';
            junk.append(c);
        }
        junk.append("\r\n");
        at += junk.size() * cfg.byteTimeMs;
        writeAt(at, junk);
    }
    QByteArray reply = r.bytes;
    if (corruptHit && reply.size() > 2) {
        countFault(SimFault::Corrupt);
        // pos lies in 0..size-3, so the closing CR LF is never touched. The loop redraws until the
        // byte actually changes.
        const int pos = int(rng.bounded(reply.size() - 2)); // CR LF stay
        char c = reply.at(pos);
        while (c == reply.at(pos))
            c = char(0x21 + rng.bounded(0x7E - 0x21 + 1));
        reply[pos] = c;
    }
    at += reply.size() * cfg.byteTimeMs;
    if (splitHit && reply.size() > 1) {
        countFault(SimFault::Split);
        // cut lies in 1..size-1, so both parts are non-empty. The second part leaves splitGapMs
        // after the first.
        const int cut = 1 + int(rng.bounded(reply.size() - 1));
        writeAt(at, reply.left(cut));
        at += cfg.splitGapMs;
        writeAt(at, reply.mid(cut));
    } else {
        writeAt(at, reply);
    }
    lineFreeAtMs = at;
}

// u lies in [0,1): a rate of 0 never hits, and a rate of 1 or more always does.
bool TesterSim::draw(double rate)
{
    const double u = rng.generateDouble();
    return u < rate;
}

void TesterSim::countFault(SimFault f)
{
    ++faults[int(f)];
    qCDebug(lcSim) << "fault" << int(f);
    emit faultApplied(f);
}

// While the timer is armed, the chunk waits behind the head of the schedule. Otherwise it is
// flushed at once, or the timer is armed for it.
void TesterSim::writeAt(double atMs, const QByteArray &bytes)
{
    // One queue in line order: separate timers could overtake each other.
    schedule.append({atMs, bytes});
    if (!scheduleTimer.isActive())
        flushDue();
}

// Only the head is compared with the clock, so chunks leave strictly in queue order. Chunks
// falling due while unplugged are discarded.
void TesterSim::flushDue()
{
    while (!schedule.isEmpty() && schedule.first().atMs <= nowMs()) {
        const Timed t = schedule.takeFirst();
        if (isPlugged())
            queueBytes(t.bytes);
    }
    if (schedule.isEmpty())
        return;
    // Rounded up so the timer never fires before the head is due. A head already past due gives 0.
    scheduleTimer.start(qMax(0, int(std::ceil(schedule.first().atMs - nowMs()))));
}

void TesterSim::queueBytes(const QByteArray &bytes)
{
    // One write call per chunk; what the line cannot take now follows
    // when it is writable again.
    const bool idle = outBuf.isEmpty();
    outBuf.append(bytes);
    if (idle)
        handleWritable();
}

// Writes until everything is taken or write stops accepting. Each successful write counts. The
// notifier is armed only while bytes remain.
void TesterSim::handleWritable()
{
    while (!outBuf.isEmpty() && master >= 0) {
        const ssize_t n = ::write(master, outBuf.constData(), size_t(outBuf.size()));
        if (n > 0) {
            ++writes;
            outBuf.remove(0, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    if (writeNote)
        writeNote->setEnabled(!outBuf.isEmpty());
}

// The come-back is skipped if epoch moved on or the port is already open again. If it fails, the
// tester stays unplugged with a warning and no retry.
void TesterSim::unplug()
{
    ++epoch;
    unpublish();
    closePty();
    emit pluggedChanged(false);
    qCDebug(lcSim) << "unplugged for" << cfg.unplugSeconds << "s";
    const quint64 ep = epoch;
    QTimer::singleShot(qMax(0, int(cfg.unplugSeconds * 1000.0)), this, [this, ep] {
        if (ep != epoch || isPlugged())
            return;
        QString why;
        if (openPty(&why) && publish(&why)) {
            emit pluggedChanged(true);
            qCDebug(lcSim) << "plugged in again on" << slaveName;
        } else {
            closePty();
            qCWarning(lcSim) << "cannot come back:" << why;
        }
    });
}
