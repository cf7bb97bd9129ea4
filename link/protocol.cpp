/*
 * Turns command records into framed text lines for the tester and turns its reply lines back into
 * per-channel records. encodeCommand lays out a body for the command code, and frameBody wraps it
 * in a length field, check digits and CR LF. decodeReply cuts one line with extractFrame, checks
 * the check digits, reads the channel and reply code, and hands the payload to the field decoder
 * for that code. Decoders read fields at fixed positions or between tag letters, and they
 * overwrite only fields whose text converts, so a garbled field keeps its previous value.
 */
#include "protocol.h"

#include <array>
#include <limits>

// With QtInfoMsg as the default level, the qCDebug output below stays off unless logging rules
// enable debug messages for this category.
Q_LOGGING_CATEGORY(lcLink, "voltaryx.link", QtInfoMsg)

namespace {

// Each entry is the checksum state after shifting one byte value through eight steps, so calcCrc8
// needs one lookup per byte instead of a loop over bits.
constexpr std::array<quint8, 256> makeCrcTable()
{
    std::array<quint8, 256> t{};
    for (int i = 0; i < 256; ++i) {
        quint8 crc = static_cast<quint8>(i);
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? static_cast<quint8>((crc >> 1) ^ 0x8C) : static_cast<quint8>(crc >> 1);
        t[static_cast<size_t>(i)] = crc;
    }
    return t;
}

// Built at compile time, so no start-up work is needed and there is no order-of-initialisation
// issue.
constexpr std::array<quint8, 256> kCrcTable = makeCrcTable();

// Voltages: 3 decimals below 10 V, 2 from 10 V up.
QString vol32(double v)
{
    // Always five characters for values below 100: 3.7 gives "3.700" and 12.5 gives "12.50".
    return QStringLiteral("%1").arg(v, 5, 'f', v < 10.0 ? 3 : 2, QLatin1Char('0'));
}

QString cur2(double v)
{
    // Zero-padded to five characters: 1.5 gives "01.50".
    return QStringLiteral("%1").arg(v, 5, 'f', 2, QLatin1Char('0'));
}

QString intField(qint64 v, int width, QChar fill)
{
    // The width is a minimum, not a limit: intField(7, 2, '0') gives "07", but a three-digit value
    // still prints all three digits.
    return QStringLiteral("%1").arg(v, width, 10, fill);
}

QString hex2(quint8 v)
{
    // Upper case, so decodeReply compares check digits as upper-case text: 0x0A gives "0A".
    return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
}

// Text after the first `from` tag up to the first `to` tag. A missing tag
// counts as position -1, as the tester's reference decoder does.
QString between(const QString &p, QChar from, QChar to)
{
    // For "012V3.700C01.50", between 'V' and 'C' takes a=3 and b=9 and returns mid(4, 5), which is
    // "3.700". When `to` is missing, the length is negative and mid() returns everything after
    // `from`.
    const int a = p.indexOf(from);
    const int b = p.indexOf(to);
    return p.mid(a + 1, b - a - 1);
}

QString after(const QString &p, QChar tag, int offset, int n)
{
    // after(p, 'c', 0, 5) takes the five characters that follow the tag. Fields at the end of a
    // payload have no closing tag, so the field's width is fixed here.
    return p.mid(p.indexOf(tag) + 1 + offset, n);
}

// Fields are read as signed 32-bit numbers (a 32-bit stamp of -1 is kept
// as its bit pattern); a number a narrower field cannot hold did not convert.
template <typename T>
void setInt(const QString &text, T &field)
{
    bool ok = false;
    // For a one-byte field, "300" converts as an int but fails the range check, so the field keeps
    // its old value.
    const int v = text.toInt(&ok);
    if constexpr (sizeof(T) < sizeof(int))
        ok = ok && v >= int(std::numeric_limits<T>::min()) && v <= int(std::numeric_limits<T>::max());
    if (ok)
        field = static_cast<T>(v);
}

void setDouble(const QString &text, double &field)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (ok)
        field = v;
}

void setBool(const QString &text, bool &field)
{
    bool ok = false;
    // Any non-zero integer counts as true. Text that is not an integer leaves the flag as it was.
    const int v = text.toInt(&ok);
    if (ok)
        field = v != 0;
}

void decodeDiyBlock(const QString &p, DiyStepInfo &d)
{
    // Positions mirror the body that encodeCommand builds for code 5: channel 0–1, code 2,
    // function 3, cycle flag 4, cycle count 5–8, sleep 9–11, replenish flag 12, replenish voltage
    // 13–17, and order 18–19.
    setInt(p.mid(3, 1), d.diyFunc);
    setBool(p.mid(4, 1), d.cycleEnable);
    setInt(p.mid(5, 4), d.cycleTimes);
    setInt(p.mid(9, 3), d.sleepTime);
    setBool(p.mid(12, 1), d.replenishEnable);
    setDouble(p.mid(13, 5), d.replenishVol);
    setInt(p.mid(18, 2), d.cycleOrder);
    setDouble(between(p, QLatin1Char('V'), QLatin1Char('C')), d.chargingVol);
    setDouble(between(p, QLatin1Char('C'), QLatin1Char('E')), d.chargingCur);
    setDouble(between(p, QLatin1Char('E'), QLatin1Char('v')), d.endChargingCur);
    setDouble(between(p, QLatin1Char('v'), QLatin1Char('c')), d.dischargingVol);
    // Discharge current is the last tagged field, and nothing closes it before the check digits,
    // so five characters are taken.
    setDouble(after(p, QLatin1Char('c'), 0, 5), d.dischargingCur);
}

} // namespace

quint8 calcCrc8(const QByteArray &data)
{
    // Each byte is XORed into the running value and replaced through the table. Empty data leaves
    // the start value 0xFF.
    quint8 crc = 0xFF;
    for (const char c : data)
        crc = kCrcTable[static_cast<quint8>(crc ^ static_cast<quint8>(c))];
    return crc;
}

QString frameBody(const QString &body)
{
    // The check digits cover only the body. For body "032", the line before the prefix is five
    // characters, so len is 8 and the result is "_08", then "032", then the check digits and CR
    // LF. The length counts everything except CR LF.
    QString line = body + hex2(calcCrc8(body.toLatin1()));
    const quint8 len = static_cast<quint8>(line.size() + 3);
    line.insert(0, QLatin1Char('_'));
    line.insert(1, intField(len, 2, QLatin1Char('0')));
    line.append(QStringLiteral("\r\n"));
    return line;
}

void encodeCommand(const CmdInfo &info, QString &out)
{
    // The channel is always two digits and the command code is one character, so every body starts
    // with three fixed characters that decodeReply reads back by position.
    const QString ch = intField(info.ch, 2, QLatin1Char('0'));
    const QString k = intField(info.cmd, 1, QLatin1Char(' '));
    const QChar sp(' ');
    const QChar zero('0');
    switch (info.cmd) {
    // The layout is V, C, E, v, c and e values, then a literal "L0000" in the place where the
    // reply carries the cycle count.
    case 0:
        out = ch + k + QLatin1Char('V') + vol32(info.chargingVol) + QLatin1Char('C') + cur2(info.chargingCur)
            + QLatin1Char('E') + cur2(info.endChargingCur) + QLatin1Char('v') + vol32(info.dischargingVol)
            + QLatin1Char('c') + cur2(info.dischargingCur) + QLatin1Char('e') + vol32(info.replenishVol)
            + QStringLiteral("L0000");
        break;
    case 1:
        out = ch + k + intField(info.state, 1, sp) + intField(info.func, 2, zero);
        break;
    case 2:
    // These codes carry only the channel and code: channel 3 with code 9 gives body "039".
    case 9:
        out = ch + k;
        break;
    case 3:
        out = ch + k + intField(info.adjustItem, 1, sp) + intField(info.state, 1, sp)
            + intField(info.adjustAction, 1, sp) + intField(info.adjustMultiple, 1, sp);
        break;
    case 4:
        out = ch + intField(4, 1, sp) + intField(info.newCh, 2, zero);
        break;
    case 5: {
        const DiyStepInfo &d = info.diySteps[0];
        out = ch + k + intField(d.diyFunc, 1, sp) + intField(d.cycleEnable ? 1 : 0, 1, sp)
            + intField(d.cycleTimes, 4, zero) + intField(d.sleepTime, 3, zero)
            + intField(d.replenishEnable ? 1 : 0, 1, sp) + vol32(d.replenishVol) + intField(d.cycleOrder, 2, sp)
            + QLatin1Char('V') + vol32(d.chargingVol) + QLatin1Char('C') + cur2(d.chargingCur)
            + QLatin1Char('E') + cur2(d.endChargingCur) + QLatin1Char('v') + vol32(d.dischargingVol)
            + QLatin1Char('c') + cur2(d.dischargingCur);
        break;
    }
    case 6:
        out = ch + k + intField(info.recNo, 4, zero);
        break;
    case 7:
        out = ch + k + intField(info.diySteps[1].diyFunc, 4, zero);
        break;
    case 8:
        // A 32-bit start time has at most ten decimal digits, so the field after 'S' is always ten
        // digits.
        out = ch + k + QLatin1Char('S') + intField(info.startTime, 10, zero);
        break;
    default:
        qCDebug(lcLink) << "发送命令不对";
        break;
    }
    out = frameBody(out);
}

bool extractFrame(QString &buffer, QString &payload)
{
    int dropped = 0;
    while (!buffer.isEmpty()) {
        // A line without '\n' is incomplete; it stays in the buffer untouched, waiting for the
        // rest.
        const int lf = buffer.indexOf(QLatin1Char('\n'));
        if (lf < 0)
            return false;
        const QString line = buffer.left(lf + 1);
        buffer.remove(0, lf + 1);
        if (line.startsWith(QLatin1Char('_'))) {
            bool ok = false;
            int len = line.mid(1, 2).toInt(&ok);
            if (!ok)
                len = 0;
            // `line` still holds CR and LF, so a good line is exactly two characters longer than
            // its length field: "_08032" plus two check digits plus CR LF is 10 characters long. A
            // length field that does not parse becomes 0 and never matches.
            if (len == line.size() - 2) {
                payload = line.mid(3);
                return true;
            }
        }
        // Only rejected lines count. After the third one the call gives up even if more lines
        // wait, and those lines stay for the next call.
        if (++dropped >= 3)
            return false;
    }
    return false;
}

int decodeReply(QString &buffer, CmdInfo *records)
{
    QString payload;
    if (!extractFrame(buffer, payload) || payload.isEmpty())
        return 0;
    const int crlf = payload.indexOf(QStringLiteral("\r\n"));
    // The two check digits stand just before CR LF. A CR LF at index 2 or below leaves no body in
    // front of them.
    if (crlf <= 2)
        return 0;
    const QString received = payload.mid(crlf - 2, 2);
    const QString body = payload.left(crlf - 2);
    if (hex2(calcCrc8(body.toLatin1())) != received)
        return 0;

    bool ok = false;
    // The code digit is the third character, after the two channel digits.
    const int code = payload.mid(2, 1).toInt(&ok);
    if (!ok || code < 0 || code > 9)
        return 0;
    const int ch = payload.left(2).toInt(&ok);
    if (!ok || ch < 0 || ch > kMaxChannel)
        return 0;

    // The record is overwritten in place, so fields that this reply type does not carry keep their
    // earlier values.
    CmdInfo &rec = records[ch];
    rec.cmd = code;
    switch (code) {
    case 0: decodeParamEcho(payload, rec); break;
    case 1:
    case 2: decodeStatus(payload, rec); break;
    case 3: decodeAdjust(payload, rec); break;
    case 4: decodeNewChannel(payload, rec); break;
    case 5: decodeDiyEcho(payload, rec); break;
    case 6: decodeWorkRecord(payload, rec); break;
    case 7: decodeDiyReadback(payload, rec); break;
    case 8: decodeStampEcho(payload, rec); break;
    case 9: decodeStamps(payload, rec); break;
    }
    return ch;
}

void decodeParamEcho(const QString &p, CmdInfo &rec)
{
    rec.connectCnt = 50;
    setDouble(between(p, QLatin1Char('V'), QLatin1Char('C')), rec.chargingVol);
    setDouble(between(p, QLatin1Char('C'), QLatin1Char('E')), rec.chargingCur);
    setDouble(between(p, QLatin1Char('E'), QLatin1Char('v')), rec.endChargingCur);
    setDouble(between(p, QLatin1Char('v'), QLatin1Char('c')), rec.dischargingVol);
    setDouble(between(p, QLatin1Char('c'), QLatin1Char('e')), rec.dischargingCur);
    setDouble(between(p, QLatin1Char('e'), QLatin1Char('L')), rec.replenishVol);
    // Up to the check digits, which stand just before CR LF.
    const int l = p.indexOf(QLatin1Char('L'));
    const int crlf = p.indexOf(QStringLiteral("\r\n"));
    // The cycle count runs from after 'L' up to the two check digits: for "L0000" followed by two
    // check digits and CR LF, the length is (l+7)-2-(l+1) = 4, giving "0000".
    setInt(p.mid(l + 1, crlf - 2 - (l + 1)), rec.cycleTimes);
}

void decodeStatus(const QString &p, CmdInfo &rec)
{
    rec.connectCnt = 50;
    setInt(p.mid(3, 1), rec.state);
    setInt(p.mid(4, 2), rec.func);
    setInt(p.mid(6, 4), rec.statusNum);
    setInt(p.mid(10, 1), rec.phase);
    setDouble(between(p, QLatin1Char('V'), QLatin1Char('C')), rec.vol);
    setDouble(between(p, QLatin1Char('C'), QLatin1Char('R')), rec.cur);
    setDouble(between(p, QLatin1Char('R'), QLatin1Char('T')), rec.res);
    const int t = p.indexOf(QLatin1Char('T'));
    const int pp = p.indexOf(QLatin1Char('P'));
    setInt(p.mid(t + 1, 3), rec.hour);
    setInt(p.mid(t + 4, 2), rec.minute);
    // The time is three hour digits and two minute digits, and the seconds run up to 'P': in
    // "T0012305P", the hour is "001", the minute is "23" and the second is "05".
    setInt(p.mid(t + 6, pp - (t + 6)), rec.second);
    setDouble(p.mid(pp + 1, 8), rec.cap);
    setInt(p.mid(pp + 9, 2), rec.statusCode);
    setBool(p.mid(pp + 11, 1), rec.statusFlag);
    setInt(p.mid(pp + 12, 1), rec.statusMode);
    int value = 0;
    bool ok = false;
    value = p.mid(pp + 13, 4).toInt(&ok);
    if (ok)
        rec.statusValue = value;
}

void decodeAdjust(const QString &p, CmdInfo &rec)
{
    rec.connectCnt = 50;
    // A reply without 'V' carries only a two-digit item. Only 5 or 6 is stored, and any other
    // value leaves adjustItem unchanged.
    if (!p.contains(QLatin1Char('V'))) {
        bool ok = false;
        const int item = p.mid(3, 2).toInt(&ok);
        if (ok && (item == 5 || item == 6))
            rec.adjustItem = item;
        return;
    }
    setInt(p.mid(3, 1), rec.state);
    setInt(p.mid(4, 2), rec.func);
    setDouble(between(p, QLatin1Char('V'), QLatin1Char('C')), rec.vol);
    setDouble(after(p, QLatin1Char('C'), 0, 5), rec.cur);
}

void decodeNewChannel(const QString &p, CmdInfo &rec)
{
    rec.connectCnt = 50;
    // The acknowledgement is "<new>4<new>END": the digits after the
    // command digit are the number the channel now answers to.
    if (p.indexOf(newChannelAckText(), 5) >= 5) {
        bool ok = false;
        const int ch = p.mid(3, 2).toInt(&ok);
        // Channel 0 and numbers above kMaxChannel are refused, so the record keeps its old
        // channel.
        if (ok && ch >= 1 && ch <= kMaxChannel)
            rec.ch = static_cast<quint16>(ch);
    }
}

void decodeDiyEcho(const QString &p, CmdInfo &rec)
{
    rec.connectCnt = 50;
    decodeDiyBlock(p, rec.diySteps[0]);
}

void decodeWorkRecord(const QString &p, CmdInfo &rec)
{
    rec.connectCnt = 50;
    setInt(p.mid(3, 1), rec.recMainFunc);
    setInt(p.mid(4, 4), rec.recNo);
    setInt(p.mid(8, 1), rec.recSubFunc);
    setDouble(between(p, QLatin1Char('R'), QLatin1Char('T')), rec.recRes);
    const int t = p.indexOf(QLatin1Char('T'));
    setInt(p.mid(t + 1, 3), rec.recHour);
    setInt(p.mid(t + 4, 2), rec.recMinute);
    const int pp = p.indexOf(QLatin1Char('P'));
    qCDebug(lcLink).nospace() << "receive strinfo.first " << pp + 1;
    // The capacity is six characters after 'P', and the next character is the last-record flag.
    const QString cap = p.mid(pp + 1, 6);
    qCDebug(lcLink).nospace() << " receive_double : " << cap.toDouble();
    setDouble(cap, rec.recCap);
    setBool(p.mid(pp + 7, 1), rec.recLast);
}

void decodeDiyReadback(const QString &p, CmdInfo &rec)
{
    rec.connectCnt = 50;
    decodeDiyBlock(p, rec.diySteps[1]);
}

void decodeStampEcho(const QString &p, CmdInfo &rec)
{
    rec.connectCnt = 50;
    setInt(after(p, QLatin1Char('S'), 0, 10), rec.startTime);
}

void decodeStamps(const QString &p, CmdInfo &rec)
{
    rec.connectCnt = 50;
    // The start time lies between 'S' and 'W', and the work time is the ten characters after 'W'.
    setInt(between(p, QLatin1Char('S'), QLatin1Char('W')), rec.startTime);
    setInt(after(p, QLatin1Char('W'), 0, 10), rec.workTime);
}
