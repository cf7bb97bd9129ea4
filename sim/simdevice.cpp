/*
 * Emulates the tester's firmware, one received line at a time. handleLine checks the frame: length
 * digits, printable bytes, CR LF and check digits. A body starting "FFF" goes to handleClock; any
 * other body goes to handleCommand on the channel whose current number matches its first two
 * digits. Each command parses its arguments with an anchored pattern, changes the SimChannel, and
 * returns a Result holding the framed reply, or the reason the line was refused. Simulated time
 * moves only through advance, which steps every channel once per second; the clock set by a clock
 * line counts those same seconds.
 */
#include "simdevice.h"

#include "protocol.h"

#include <QRandomGenerator>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcSim, "voltaryx.sim")

namespace {

QByteArray fmt(const char *format, double v)
{
    return QString::asprintf(format, v).toLatin1();
}

QByteArray num(qint64 v, int width)
{
    return QByteArray::number(v).rightJustified(width, '0');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whole match of a pattern on the text after channel and command digit.
QRegularExpressionMatch matchArgs(const char *pattern, const QByteArray &args)
{
    const QRegularExpression re(QRegularExpression::anchoredPattern(QLatin1String(pattern)));
    return re.match(QString::fromLatin1(args));
}

double toDouble(const QRegularExpressionMatch &m, int i)
{
    return m.captured(i).toDouble();
}

constexpr const char *kNumber = R"((\d+\.\d+))";

} // namespace

// Cuts the framing from the encoded line: three leading characters ("_" and the length), then four
// trailing ones (two check digits, CR, LF). A 20-character line gives a 13-character body.
QByteArray commandBody(const CmdInfo &info)
{
    QString line;
    encodeCommand(info, line);
    // "_" and two length digits in front, check digits and CR LF behind.
    return line.mid(3, line.size() - 7).toLatin1();
}

// Each channel gets a capacity in 2..3, a resistance in 0.040..0.090 and a charge level in
// 0.3..0.8, all from a generator seeded with cfg.seed, so equal seeds give equal racks. The count
// is clamped to 1..kMaxChannel.
SimDevice::SimDevice(const SimConfig &cfg)
{
    if (cfg.holdChannel > 0)
        holds.append({cfg.holdChannel, cfg.holdRecord});
    QRandomGenerator rng(cfg.seed);
    const int n = qBound(1, cfg.channels, kMaxChannel);
    chans.reserve(n);
    for (int i = 1; i <= n; ++i) {
        const double capacity = 2.0 + rng.generateDouble();
        const double res = 0.040 + 0.050 * rng.generateDouble();
        const double soc = 0.3 + 0.5 * rng.generateDouble();
        chans.append(SimChannel(i, cfg.hasCell(i), capacity, res, soc));
    }
}

// Searches by current number, not by position, because command 4 can renumber a channel.
SimChannel *SimDevice::channel(int address)
{
    for (SimChannel &c : chans) {
        if (c.address() == address)
            return &c;
    }
    return nullptr;
}

SimChannel *SimDevice::slot(int position)
{
    if (position < 1 || position > chans.size())
        return nullptr;
    return &chans[position - 1];
}

// Before any clock line this is the host's wall time. Afterwards it is the set time plus the
// simulated seconds since then: set at elapsed 100 and read at elapsed 160, it gives the set time
// plus 60 s.
QDateTime SimDevice::clock() const
{
    if (!clockBase.isValid())
        return QDateTime::currentDateTime();
    return clockBase.addSecs(elapsed - clockSetAt);
}

// A pair already covered is not added again, and neither is a pair under an existing whole-channel
// hold (recNo 0). For example, with (3,0) held, holdRecord(3,5) adds nothing.
void SimDevice::holdRecord(int address, int recNo)
{
    if (!isHeld(address, recNo))
        holds.append({address, recNo});
}

void SimDevice::releaseRecords()
{
    holds.clear();
}

bool SimDevice::isHeld(int address, int recNo) const
{
    for (const QPair<int, int> &h : holds) {
        if (h.first == address && (h.second == 0 || h.second == recNo))
            return true;
    }
    return false;
}

// Each simulated second steps every channel once before elapsed counts it. Zero or a negative
// count does nothing.
void SimDevice::advance(int seconds)
{
    for (int s = 0; s < seconds; ++s) {
        for (SimChannel &c : chans)
            c.step();
        ++elapsed;
    }
}

SimDevice::Result SimDevice::refuse(const QString &why, int ch, int cmd) const
{
    Result r;
    r.outcome = Rejected;
    r.reason = why;
    r.channel = ch;
    r.cmd = cmd;
    qCDebug(lcSim) << "no answer:" << why;
    return r;
}

SimDevice::Result SimDevice::answer(int ch, int cmd, const QByteArray &body) const
{
    Result r;
    r.outcome = Reply;
    r.channel = ch;
    r.cmd = cmd;
    r.bytes = frameBody(QString::fromLatin1(body)).toLatin1();
    return r;
}

// Ten bytes is the smallest frame that still carries three body bytes: three header bytes, three
// body bytes, two check digits and CR LF. That minimum makes the body.at(0..2) reads below in
// range.
SimDevice::Result SimDevice::handleLine(const QByteArray &line)
{
    if (line.size() < 10 || !line.endsWith("\r\n"))
        return refuse(QStringLiteral("short line or no CR LF"));
    for (int i = 0; i < line.size() - 2; ++i) {
        const char c = line.at(i);
        if (c < 0x20 || c > 0x7E)
            return refuse(QStringLiteral("control or non-ASCII byte"));
    }
    if (line.at(0) != '_' || !isDigit(line.at(1)) || !isDigit(line.at(2)))
        return refuse(QStringLiteral("bad line start"));
    // The two length digits count every byte except the closing CR LF.
    const int len = (line.at(1) - '0') * 10 + (line.at(2) - '0');
    if (len != line.size() - 2)
        return refuse(QStringLiteral("wrong length"));
    const QByteArray body = line.mid(3, line.size() - 7);
    const QByteArray check = line.mid(line.size() - 4, 2);
    // The check is CRC-8 of the body as upper-case hex, padded to two digits, so a CRC of 0x0A
    // must arrive as "0A".
    const QByteArray expected = QByteArray::number(calcCrc8(body), 16).toUpper().rightJustified(2, '0');
    if (check != expected)
        return refuse(QStringLiteral("wrong check digits"));

    if (body.startsWith("FFF"))
        return handleClock(line, body);
    if (!isDigit(body.at(0)) || !isDigit(body.at(1)) || !isDigit(body.at(2)))
        return refuse(QStringLiteral("bad channel or command digit"));
    const int address = (body.at(0) - '0') * 10 + (body.at(1) - '0');
    const int cmd = body.at(2) - '0';
    SimChannel *c = channel(address);
    if (!c)
        return refuse(QStringLiteral("no channel %1").arg(address), address, cmd);
    return handleCommand(*c, cmd, body.mid(3), body);
}

// Both date and time are validated, so M13 or a 30 February is refused rather than rolled over.
// The echo is the received line unchanged, and carries no channel or command.
SimDevice::Result SimDevice::handleClock(const QByteArray &line, const QByteArray &body)
{
    const QRegularExpression re(QStringLiteral("^FFFY(\\d{4})M(\\d{2})D(\\d{2})H(\\d{2})m(\\d{2})s(\\d{2})$"));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(body));
    if (!m.hasMatch())
        return refuse(QStringLiteral("bad clock line"));
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!d.isValid() || !t.isValid())
        return refuse(QStringLiteral("clock line with an impossible date"));
    clockBase = QDateTime(d, t);
    clockSetAt = elapsed;
    Result r;
    r.outcome = ClockEcho;
    r.bytes = line;
    return r;
}

// Hours stop at 999. Past 999 h, minutes and seconds are pinned to 59, so the field reads 9995959
// instead of wrapping. 3725 s gives 0010205. Each value is also capped to the width of its field.
QByteArray SimDevice::statusBody(const SimChannel &c)
{
    const int secs = c.runSeconds();
    const int hours = qMin(secs / 3600, 999);
    const int minutes = hours == 999 && secs / 3600 > 999 ? 59 : (secs / 60) % 60;
    const int seconds = hours == 999 && secs / 3600 > 999 ? 59 : secs % 60;
    QByteArray b = num(c.address(), 2) + '2';
    b += num(c.state(), 1) + num(c.func(), 2) + num(qMin(c.procedureNumber(), 9999), 4) + num(c.phase(), 1);
    b += 'V' + fmt("%.3f", qMin(c.reportedVoltage(), 99.999));
    b += 'C' + fmt("%.2f", qMin(c.reportedCurrent(), 99.99));
    b += 'R' + fmt("%.2f", qMin(c.reportedResistance(), 9999.99));
    b += 'T' + num(hours, 3) + num(minutes, 2) + num(seconds, 2);
    b += 'P' + fmt("%08.3f", qMin(c.displayCapAh(), 9999.999));
    b += num(c.statusCode(), 2) + num(c.hasCell() ? 1 : 0, 1) + '1' + num(qMin(c.cyclesDone(), 9999), 4);
    return b;
}

// Encodes a command-5 body holding this single step, then overwrites the command digit. One layout
// thus serves both the command-5 echo and the command-7 readback.
QByteArray SimDevice::diyBody(int address, char digit, const DiyStepInfo &d)
{
    CmdInfo info;
    info.ch = quint16(address);
    info.cmd = 5;
    info.diySteps[0] = d;
    QByteArray b = commandBody(info);
    b[2] = digit;
    return b;
}

SimDevice::Result SimDevice::handleCommand(SimChannel &c, int cmd, const QByteArray &args, const QByteArray &body)
{
    const int ch = c.address();
    const QByteArray cc = num(ch, 2);
    // The cases cover command digits 0..9. Every reply is built here as a bare body and framed by
    // answer.
    switch (cmd) {
    case 0: {
        // Six decimal numbers, each written with a point, then L and four digits. The whole
        // received body is echoed as the acknowledgement.
        const QString pat = QStringLiteral("V%1C%1E%1v%1c%1e%1L(\\d{4})").arg(QLatin1String(kNumber));
        const QRegularExpressionMatch m = matchArgs(pat.toLatin1().constData(), args);
        if (!m.hasMatch())
            return refuse(QStringLiteral("bad parameters"), ch, cmd);
        ChargeParams p;
        p.chargingVol = toDouble(m, 1);
        p.chargingCur = toDouble(m, 2);
        p.endChargingCur = toDouble(m, 3);
        p.dischargingVol = toDouble(m, 4);
        p.dischargingCur = toDouble(m, 5);
        p.replenishVol = toDouble(m, 6);
        c.setParams(p);
        return answer(ch, cmd, body);
    }
    // State 0 stops, 1 starts the two-digit function, and 2 pauses.
    case 1: {
        const QRegularExpressionMatch m = matchArgs(R"(([0-2])(\d{2}))", args);
        if (!m.hasMatch())
            return refuse(QStringLiteral("bad run control"), ch, cmd);
        const int state = m.captured(1).toInt();
        const int func = m.captured(2).toInt();
        if (state == 0)
            c.stop();
        else if (state == 1)
            c.start(func);
        else
            c.pause();
        // A start or stop is confirmed only by a status reply.
        return answer(ch, 2, statusBody(c));
    }
    case 2:
        if (!args.isEmpty())
            return refuse(QStringLiteral("bad status request"), ch, cmd);
        return answer(ch, cmd, statusBody(c));
    // The first field takes -1 or one digit. Item 5 saves the calibration, stopping the
    // calibration run first when the next digit is 0. Item 6 quits. Every other item runs a
    // calibration step and reports state, function, voltage and current.
    case 3: {
        const QRegularExpressionMatch m = matchArgs(R"((-1|\d)(\d)(\d)(\d))", args);
        if (!m.hasMatch())
            return refuse(QStringLiteral("bad calibration step"), ch, cmd);
        const int item = m.captured(1).toInt();
        if (item == 5) {
            if (m.captured(2).toInt() == 0)
                c.stopCalibrationRun();
            c.saveCalibration();
            return answer(ch, cmd, cc + "305");
        }
        if (item == 6) {
            c.quitCalibration();
            return answer(ch, cmd, cc + "306");
        }
        c.calibrate(item, m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
        QByteArray b = cc + '3' + num(c.calibrationState(), 1) + num(c.calibrationFunc(), 2);
        b += 'V' + fmt("%.3f", qMin(c.reportedVoltage(), 99.999));
        b += 'C' + fmt("%05.2f", qMin(c.reportedCurrent(), 99.99));
        return answer(ch, cmd, b);
    }
    // The reply is addressed to the new number. Moving 03 to 07 answers "07407" followed by the
    // acknowledgement text. Taking the number the channel already has is allowed.
    case 4: {
        const QRegularExpressionMatch m = matchArgs(R"((\d{2}))", args);
        if (!m.hasMatch())
            return refuse(QStringLiteral("bad new number"), ch, cmd);
        const int to = m.captured(1).toInt();
        if (to < 1 || to > kMaxChannel)
            return refuse(QStringLiteral("new number out of range"), ch, cmd);
        if (to != ch && channel(to))
            return refuse(QStringLiteral("number %1 already taken").arg(to), ch, cmd);
        c.setAddress(to);
        const QByteArray nn = num(to, 2);
        return answer(to, cmd, nn + '4' + nn + newChannelAckText().toLatin1());
    }
    // The first field selects DIY function 4..6, which also picks the default block whose fields
    // the line does not carry.
    case 5: {
        const QString pat = QStringLiteral("([4-6])([01])(\\d{4})(\\d{3})([01])%1(12|21)V%1C%1E%1v%1c%1")
                                .arg(QLatin1String(kNumber));
        const QRegularExpressionMatch m = matchArgs(pat.toLatin1().constData(), args);
        if (!m.hasMatch())
            return refuse(QStringLiteral("bad DIY block"), ch, cmd);
        DiyStepInfo d = SimChannel::defaultDiyBlock(m.captured(1).toInt());
        d.diyFunc = quint8(m.captured(1).toInt());
        d.cycleEnable = m.captured(2) == QLatin1String("1");
        d.cycleTimes = quint16(m.captured(3).toInt());
        d.sleepTime = quint16(m.captured(4).toInt());
        d.replenishEnable = m.captured(5) == QLatin1String("1");
        d.replenishVol = toDouble(m, 6);
        d.cycleOrder = quint8(m.captured(7).toInt());
        d.chargingVol = toDouble(m, 8);
        d.chargingCur = toDouble(m, 9);
        d.endChargingCur = toDouble(m, 10);
        d.dischargingVol = toDouble(m, 11);
        d.dischargingCur = toDouble(m, 12);
        // Only a block that reads back byte for byte is kept.
        if (diyBody(ch, '5', d) != body)
            return refuse(QStringLiteral("DIY block not in its written form"), ch, cmd);
        c.setDiyBlock(d);
        return answer(ch, cmd, body);
    }
    // Records count from 1 up to the size of the last finished run's list. With no finished run,
    // every number is refused.
    case 6: {
        const QRegularExpressionMatch m = matchArgs(R"((\d{4}))", args);
        if (!m.hasMatch())
            return refuse(QStringLiteral("bad record number"), ch, cmd);
        const int no = m.captured(1).toInt();
        if (!c.hasFinishedRun() || no < 1 || no > c.lastRun().records.size())
            return refuse(QStringLiteral("no record %1").arg(no), ch, cmd);
        // A held request is counted and yields no bytes, so the line stays quiet, as if the tester
        // were busy.
        if (isHeld(ch, no)) {
            ++held;
            Result r;
            r.outcome = Held;
            r.channel = ch;
            r.cmd = cmd;
            return r;
        }
        const SimRun &run = c.lastRun();
        const SimWorkRecord &r = run.records.at(no - 1);
        // Functions above 9 do not fit the single digit and are reported as 0.
        const int mainFunc = run.func <= 9 ? run.func : 0;
        const int hours = qMin(r.seconds / 3600, 999);
        const int minutes = r.seconds / 3600 > 999 ? 59 : (r.seconds / 60) % 60;
        QByteArray b = cc + '6' + num(mainFunc, 1) + num(no, 4) + num(r.subFunc, 1);
        b += 'R' + fmt("%06.2f", qMin(r.resMilliOhm, 999.99));
        b += 'T' + num(hours, 3) + num(minutes, 2);
        b += 'P' + fmt("%06.3f", qMin(r.capAh, 99.999));
        // The final flag is 1 only on the run's last record, which tells the reader to stop.
        b += no == run.records.size() ? '1' : '0';
        return answer(ch, cmd, b);
    }
    // A missing number becomes -1, which falls outside the DIY range and is refused.
    case 7: {
        const QRegularExpressionMatch m = matchArgs(R"((\d{4}))", args);
        const int f = m.hasMatch() ? m.captured(1).toInt() : -1;
        if (f < FuncDiy1 || f > FuncDiy3)
            return refuse(QStringLiteral("bad DIY function"), ch, cmd);
        return answer(ch, cmd, diyBody(ch, '7', c.diyBlock(f)));
    }
    case 8: {
        const QRegularExpressionMatch m = matchArgs(R"(S(\d{10}))", args);
        if (!m.hasMatch())
            return refuse(QStringLiteral("bad time stamp"), ch, cmd);
        // Ten digits can exceed 32 bits, so 4294967296 is refused rather than truncated.
        const qulonglong stamp = m.captured(1).toULongLong();
        if (stamp > 0xFFFFFFFFull)
            return refuse(QStringLiteral("time stamp out of range"), ch, cmd);
        c.setStartStamp(quint32(stamp));
        return answer(ch, cmd, body);
    }
    case 9: {
        if (!args.isEmpty())
            return refuse(QStringLiteral("bad time request"), ch, cmd);
        // Start stamp and run seconds are each zero-padded to ten digits.
        const SimRun &run = c.reportedRun();
        return answer(ch, cmd, cc + "9S" + num(run.startStamp, 10) + 'W' + num(run.seconds, 10));
    }
    default:
        return refuse(QStringLiteral("unknown command"), ch, cmd);
    }
}
