/*
 * Tests the tester link protocol: calcCrc8 over a body, encodeCommand building a framed command
 * line from a CmdInfo, and decodeReply taking one reply line off a receive buffer into an array of
 * kRecordCount records indexed by channel. Encoder cases compare the output with frameBody of a
 * hand-written body, so the framing is checked in one place and each body shows the field layout.
 * Decoder cases frame a reply, call decodeReply, then check the returned channel, that record's
 * fields and what is left in the buffer. The later tests cover fields that fail to convert,
 * rejected lines and how many lines one call consumes.
 */
#include "protocol.h"

#include <QtTest>

#include <memory>

namespace {

// Builds a framed reply line as the tester sends it.
QString reply(const QString &body)
{
    // Replies are framed the same way as commands, so frameBody builds both.
    return frameBody(body);
}

// Gives each test fresh records. The decoder writes into the element whose index is the channel
// named in the reply. rejected() relies on the defaults of untouched records: cmd -1 and
// connectCnt 0.
std::unique_ptr<CmdInfo[]> records()
{
    return std::unique_ptr<CmdInfo[]>(new CmdInfo[kRecordCount]);
}

} // namespace

class TestProtocol : public QObject
{
    Q_OBJECT
private slots:
    void crc_data();
    void crc();
    void encode_data();
    void encode();
    void encodeFraming();
    void encodeBadCode_data();
    void encodeBadCode();

    void decodeStatusFields();
    void decodeParamEchoFields();
    void decodeDiyFields_data();
    void decodeDiyFields();
    void decodeWorkRecordFields();
    void decodeStampFields();
    void decodeAdjustFields_data();
    void decodeAdjustFields();
    void decodeNewChannel_data();
    void decodeNewChannel();
    void decodeRoundTripEchoes();

    void failedFieldKeepsOldValue();
    void missingTag();
    void rejected_data();
    void rejected();
    void partialLineKept();
    void twoLinesOnePerCall();
    void threeBadLinesDroppedPerCall();
    void wrongLengthThenGoodLineSameCall();
};

void TestProtocol::crc_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("expected");
    // Fixed expectations for calcCrc8. The empty row pins the result when there are no bytes at
    // all.
    QTest::newRow("empty") << QByteArray() << 0xFF;
    QTest::newRow("abc") << QByteArray("abc") << 0x90;
    // 0xE7 is the check value that appears as the characters "E7" in the framed poll line of
    // encodeFraming.
    QTest::newRow("poll ch1") << QByteArray("012") << 0xE7;
    // The expectation here is computed by calcCrc8 itself, so this row only runs bytes above 0x7F
    // through the function.
    QTest::newRow("high bytes") << QByteArray("\xff\x80\x01", 3) << int(calcCrc8(QByteArray("\xff\x80\x01", 3)));
}

void TestProtocol::crc()
{
    QFETCH(QByteArray, input);
    QFETCH(int, expected);
    QCOMPARE(int(calcCrc8(input)), expected);
}

void TestProtocol::encode_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("body");

    // Every code gets one record; fields are chosen to show width and fill.
    QTest::newRow("0 worked example") << 0 << "070V4.200C01.50E00.20v2.800c01.50e0.000L0000";
    // Shows the 3/2 rule: a voltage below 10 keeps three decimals (4.200), while one of 10 or more
    // gets two (123.40, 10.00). A field grows instead of being cut to its usual width.
    QTest::newRow("0 widths are minimums") << 100 << "070V123.40C01.50E00.20v10.00c01.50e9.999L0000";
    // Channel 12, command 1, state 1, then the function as two digits, 01.
    QTest::newRow("1 start charge ch12") << 1 << "121101";
    QTest::newRow("2 poll") << 2 << "072";
    QTest::newRow("3 calibration") << 3 << "0732013";
    // An item of -1 is written as its signed text, which takes two characters where a digit takes
    // one.
    QTest::newRow("3 no item") << 31 << "073-1013";
    QTest::newRow("4 renumber") << 4 << "03405";
    // Function 5, cycle flag 1, cycle count 0012, sleep 005, replenish flag 1, replenish voltage
    // 12.00 and cycle order 12. The tagged values follow, without the e and L fields that command
    // 0 carries.
    QTest::newRow("5 diy") << 5 << "075510012005112.0012V8.400C01.50E00.20v5.400c01.50";
    // A cycle order below 10 is padded with a space, not a zero, so it still fills two characters.
    QTest::newRow("5 single digit order") << 51 << "075600000000110.00 9V16.80C10.00E00.20v10.80c01.50";
    QTest::newRow("6 record") << 6 << "0760012";
    QTest::newRow("7 readback") << 7 << "0770005";
    QTest::newRow("8 stamp zero") << 8 << "078S0000000000";
    // The start time is ten zero-padded digits after S, as the zero row shows.
    QTest::newRow("8 stamp") << 81 << "078S1733990400";
    QTest::newRow("9 times") << 9 << "079";
}

void TestProtocol::encode()
{
    QFETCH(int, code);
    QFETCH(QString, body);

    // Channel 7 is the default; cases that need another channel set their own.
    CmdInfo c;
    c.ch = 7;
    switch (code) {
    case 0:
        c.cmd = 0;
        c.chargingVol = 4.2; c.chargingCur = 1.5; c.endChargingCur = 0.2;
        c.dischargingVol = 2.8; c.dischargingCur = 1.5; c.replenishVol = 0;
        break;
    case 100:
        c.cmd = 0;
        c.chargingVol = 123.4; c.chargingCur = 1.5; c.endChargingCur = 0.2;
        c.dischargingVol = 10.0; c.dischargingCur = 1.5; c.replenishVol = 9.999;
        break;
    case 1: c.ch = 12; c.cmd = 1; c.state = 1; c.func = 1; break;
    case 2: c.cmd = 2; break;
    case 3: c.cmd = 3; c.adjustItem = 2; c.state = 0; c.adjustAction = 1; c.adjustMultiple = 3; break;
    case 31: c.cmd = 3; c.adjustItem = -1; c.state = 0; c.adjustAction = 1; c.adjustMultiple = 3; break;
    case 4: c.ch = 3; c.cmd = 4; c.newCh = 5; break;
    case 5: {
        c.cmd = 5;
        DiyStepInfo &d = c.diySteps[0];
        d.diyFunc = 5; d.cycleEnable = true; d.cycleTimes = 12; d.sleepTime = 5;
        d.replenishEnable = true; d.replenishVol = 12.0; d.cycleOrder = 12;
        d.chargingVol = 8.4; d.chargingCur = 1.5; d.endChargingCur = 0.2; d.dischargingVol = 5.4; d.dischargingCur = 1.5;
        break;
    }
    case 51: {
        c.cmd = 5;
        DiyStepInfo &d = c.diySteps[0];
        d.diyFunc = 6; d.cycleEnable = false; d.cycleTimes = 0; d.sleepTime = 0;
        d.replenishEnable = true; d.replenishVol = 10.0; d.cycleOrder = 9;
        d.chargingVol = 16.8; d.chargingCur = 10.0; d.endChargingCur = 0.2; d.dischargingVol = 10.8; d.dischargingCur = 1.5;
        break;
    }
    case 6: c.cmd = 6; c.recNo = 12; break;
    case 7: c.cmd = 7; c.diySteps[1].diyFunc = 5; break;
    case 8: c.cmd = 8; c.startTime = 0; break;
    case 81: c.cmd = 8; c.startTime = 1733990400u; break;
    case 9: c.cmd = 9; break;
    }
    // The output starts non-empty to show that encodeCommand replaces the content rather than
    // appending to it.
    QString out = QStringLiteral("junk");
    encodeCommand(c, out);
    QCOMPARE(out, frameBody(body));
    QVERIFY(out.startsWith(QLatin1Char('_')));
    QVERIFY(out.endsWith(QLatin1String("\r\n")));
    // The two digits after the underscore count the whole line minus two. "_08012E7\r\n" is 10
    // characters long, so it carries 08.
    QCOMPARE(out.mid(1, 2).toInt(), out.size() - 2);
}

void TestProtocol::encodeFraming()
{
    CmdInfo c;
    c.ch = 1;
    c.cmd = 2;
    QString out;
    encodeCommand(c, out);
    // A poll of channel 1: length 08, body 012, then calcCrc8("012") as uppercase hex E7, then CR
    // LF.
    QCOMPARE(out, QStringLiteral("_08012E7\r\n"));

    // 3/2 rule at the boundary, seen through the framed line.
    c.cmd = 0;
    c.chargingVol = 9.999;
    c.dischargingVol = 10.0;
    // out is reused without being cleared; this works because encodeCommand replaces its content.
    encodeCommand(c, out);
    QVERIFY(out.contains(QLatin1String("V9.999C")));
    QVERIFY(out.contains(QLatin1String("v10.00c")));
}

void TestProtocol::encodeBadCode_data()
{
    QTest::addColumn<int>("code");
    // -1 is the cmd of a CmdInfo that has no command set, as rejected() also shows.
    QTest::newRow("default -1") << -1;
    QTest::newRow("10") << 10;
    QTest::newRow("large") << 12345;
}

void TestProtocol::encodeBadCode()
{
    QFETCH(int, code);
    CmdInfo c;
    c.ch = 4;
    c.cmd = code;
    QString out = QStringLiteral("042");
    encodeCommand(c, out);
    // No body is built: the old content is framed as it stands.
    QCOMPARE(out, frameBody(QStringLiteral("042")));
}

void TestProtocol::decodeStatusFields()
{
    auto recs = records();
    // After channel 05 and digit 2 come state 1, function 04, status number 0007 and phase 1. Then
    // come the tagged V, C, R, T and P fields; T holds three-digit hours and two-digit minutes and
    // seconds (012, 03, 07). The status digits follow P.
    QString buf = reply(QStringLiteral("05210400071V8.312C01.50R0045.6T0120307P0001.50002100123"));
    // The return value is the channel named in the reply, and the record at that index is the one
    // written.
    QCOMPARE(decodeReply(buf, recs.get()), 5);
    const CmdInfo &r = recs[5];
    QCOMPARE(r.cmd, 2);
    // connectCnt is not in the body: the decoder sets it to 50 for each accepted line.
    QCOMPARE(r.connectCnt, quint16(50));
    QCOMPARE(r.state, 1);
    QCOMPARE(r.func, 4);
    QCOMPARE(r.statusNum, quint16(7));
    QCOMPARE(r.phase, 1);
    QCOMPARE(r.vol, 8.312);
    QCOMPARE(r.cur, 1.5);
    QCOMPARE(r.res, 45.6);
    QCOMPARE(r.hour, 12);
    QCOMPARE(r.minute, 3);
    QCOMPARE(r.second, 7);
    QCOMPARE(r.cap, 1.5);
    QCOMPARE(r.statusCode, quint16(2));
    QCOMPARE(r.statusFlag, true);
    QCOMPARE(r.statusMode, 0);
    QCOMPARE(r.statusValue, 123.0);
    // The whole line is consumed, so nothing is left in the buffer.
    QVERIFY(buf.isEmpty());

    // Reply 1 shares the status decoder but keeps its own digit.
    buf = reply(QStringLiteral("05100000000V0.000C00.00R0000.0T0000000P0000.0000000000"));
    // Reusing recs shows that a second reply overwrites fields already set, not only empty ones.
    QCOMPARE(decodeReply(buf, recs.get()), 5);
    QCOMPARE(recs[5].cmd, 1);
    QCOMPARE(recs[5].state, 0);
    QCOMPARE(recs[5].vol, 0.0);
}

void TestProtocol::decodeParamEchoFields()
{
    auto recs = records();
    // The echo of command 0 carries the same tagged fields as the command, and L is read back into
    // cycleTimes.
    QString buf = reply(QStringLiteral("070V4.200C01.50E00.20v2.800c01.50e3.100L0003"));
    QCOMPARE(decodeReply(buf, recs.get()), 7);
    const CmdInfo &r = recs[7];
    QCOMPARE(r.cmd, 0);
    QCOMPARE(r.chargingVol, 4.2);
    QCOMPARE(r.chargingCur, 1.5);
    QCOMPARE(r.endChargingCur, 0.2);
    QCOMPARE(r.dischargingVol, 2.8);
    QCOMPARE(r.dischargingCur, 1.5);
    QCOMPARE(r.replenishVol, 3.1);
    QCOMPARE(r.cycleTimes, quint16(3));
}

void TestProtocol::decodeDiyFields_data()
{
    QTest::addColumn<int>("digit");
    QTest::addColumn<int>("slot");
    QTest::newRow("5 echo") << 5 << 0;
    // Digit 5 fills diySteps[0] and digit 7 fills diySteps[1], the same slot the encoder reads for
    // command 7.
    QTest::newRow("7 read-back") << 7 << 1;
}

void TestProtocol::decodeDiyFields()
{
    QFETCH(int, digit);
    QFETCH(int, slot);
    auto recs = records();
    // Laid out like the encoder's diy row: function, cycle flag, four-digit count, three-digit
    // sleep, replenish flag and voltage, two-digit order 21, then the tagged values.
    QString buf = reply(QStringLiteral("09") + QString::number(digit) + QStringLiteral("510012005112.0021V8.400C01.50E00.20v5.400c01.25"));
    QCOMPARE(decodeReply(buf, recs.get()), 9);
    const DiyStepInfo &d = recs[9].diySteps[slot];
    QCOMPARE(recs[9].cmd, digit);
    QCOMPARE(int(d.diyFunc), 5);
    QCOMPARE(d.cycleEnable, true);
    QCOMPARE(d.cycleTimes, quint16(12));
    QCOMPARE(d.sleepTime, quint16(5));
    QCOMPARE(d.replenishEnable, true);
    QCOMPARE(d.replenishVol, 12.0);
    QCOMPARE(int(d.cycleOrder), 21);
    QCOMPARE(d.chargingVol, 8.4);
    QCOMPARE(d.chargingCur, 1.5);
    QCOMPARE(d.endChargingCur, 0.2);
    QCOMPARE(d.dischargingVol, 5.4);
    QCOMPARE(d.dischargingCur, 1.25);
    // The other slot is untouched.
    QCOMPARE(recs[9].diySteps[1 - slot].chargingVol, 0.0);
}

void TestProtocol::decodeWorkRecordFields()
{
    auto recs = records();
    // Main function 1, record 0003 and sub function 2, then R and T. T holds three-digit hours and
    // two-digit minutes, so 00159 is 1 h 59 min. P follows, then the digits that set recLast.
    QString buf = reply(QStringLiteral("116100032R0041.5T00159P01.2501"));
    QCOMPARE(decodeReply(buf, recs.get()), 11);
    const CmdInfo &r = recs[11];
    QCOMPARE(r.cmd, 6);
    QCOMPARE(int(r.recMainFunc), 1);
    QCOMPARE(r.recNo, quint16(3));
    QCOMPARE(int(r.recSubFunc), 2);
    QCOMPARE(r.recRes, 41.5);
    QCOMPARE(r.recHour, quint16(1));
    QCOMPARE(r.recMinute, quint16(59));
    QCOMPARE(r.recCap, 1.25);
    QCOMPARE(r.recLast, true);
}

void TestProtocol::decodeStampFields()
{
    auto recs = records();
    QString buf = reply(QStringLiteral("128S1733990400"));
    QCOMPARE(decodeReply(buf, recs.get()), 12);
    QCOMPARE(recs[12].cmd, 8);
    QCOMPARE(recs[12].startTime, 1733990400u);

    // Digit 9 adds a W field, the working time, after the stamp.
    buf = reply(QStringLiteral("129S1733990000W0000003600"));
    QCOMPARE(decodeReply(buf, recs.get()), 12);
    QCOMPARE(recs[12].cmd, 9);
    QCOMPARE(recs[12].startTime, 1733990000u);
    QCOMPARE(recs[12].workTime, 3600u);
}

void TestProtocol::decodeAdjustFields_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("state");
    QTest::addColumn<double>("vol");
    QTest::addColumn<double>("cur");
    QTest::newRow("measurement") << "0331010V8.123C02.50" << 0 << 1 << 8.123 << 2.5;
    QTest::newRow("save ack") << "03305" << 5 << 0 << 0.0 << 0.0;
    QTest::newRow("quit ack") << "03306" << 6 << 0 << 0.0 << 0.0;
    // Only the save (5) and quit (6) acknowledgements are stored in adjustItem. Item 4 leaves it
    // at the fresh record's 0.
    QTest::newRow("other item not stored") << "03304" << 0 << 0 << 0.0 << 0.0;
}

void TestProtocol::decodeAdjustFields()
{
    QFETCH(QString, body);
    QFETCH(int, item);
    QFETCH(int, state);
    QFETCH(double, vol);
    QFETCH(double, cur);
    auto recs = records();
    QString buf = reply(body);
    QCOMPARE(decodeReply(buf, recs.get()), 3);
    QCOMPARE(recs[3].cmd, 3);
    QCOMPARE(recs[3].adjustItem, item);
    QCOMPARE(recs[3].state, state);
    QCOMPARE(recs[3].vol, vol);
    QCOMPARE(recs[3].cur, cur);
}

void TestProtocol::decodeNewChannel_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("ch");
    // ch changes only when END follows the new number; cmd and connectCnt are set in every row.
    QTest::newRow("acknowledged") << "05405END" << 5 << 5;
    QTest::newRow("no END: counter only") << "05405" << 5 << 77;
    QTest::newRow("END too early") << "054END" << 5 << 77;
}

void TestProtocol::decodeNewChannel()
{
    QFETCH(QString, body);
    QFETCH(int, channel);
    QFETCH(int, ch);
    auto recs = records();
    // 77 is a marker that shows whether the decoder overwrote ch.
    recs[channel].ch = 77;
    QString buf = reply(body);
    QCOMPARE(decodeReply(buf, recs.get()), channel);
    QCOMPARE(recs[channel].cmd, 4);
    QCOMPARE(recs[channel].connectCnt, quint16(50));
    QCOMPARE(int(recs[channel].ch), ch);
}

void TestProtocol::decodeRoundTripEchoes()
{
    // An echo is the command body under the reply digit: every value the
    // encoder writes must come back equal from the decoder.
    auto recs = records();
    CmdInfo c;
    c.ch = 42;
    c.cmd = 0;
    c.chargingVol = 12.35; c.chargingCur = 3.0; c.endChargingCur = 0.15;
    c.dischargingVol = 9.876; c.dischargingCur = 2.5; c.replenishVol = 10.5;
    QString line;
    encodeCommand(c, line);
    // The command line can be used directly as a reply buffer because both directions share
    // framing and the echo digit equals the command digit.
    QCOMPARE(decodeReply(line, recs.get()), 42);
    QCOMPARE(recs[42].chargingVol, c.chargingVol);
    QCOMPARE(recs[42].endChargingCur, c.endChargingCur);
    QCOMPARE(recs[42].dischargingVol, c.dischargingVol);
    QCOMPARE(recs[42].replenishVol, c.replenishVol);

    c.cmd = 5;
    DiyStepInfo &d = c.diySteps[0];
    // Cycle count and sleep are at the largest values their four and three digits hold.
    d.diyFunc = 6; d.cycleEnable = true; d.cycleTimes = 9999; d.sleepTime = 999; d.replenishEnable = false;
    d.replenishVol = 0; d.cycleOrder = 21; d.chargingVol = 16.8; d.chargingCur = 2.0; d.endChargingCur = 0.3;
    d.dischargingVol = 10.8; d.dischargingCur = 1.0;
    encodeCommand(c, line);
    QCOMPARE(decodeReply(line, recs.get()), 42);
    const DiyStepInfo &e = recs[42].diySteps[0];
    QCOMPARE(e.cycleTimes, d.cycleTimes);
    QCOMPARE(e.sleepTime, d.sleepTime);
    QCOMPARE(e.cycleOrder, d.cycleOrder);
    QCOMPARE(e.chargingVol, d.chargingVol);
    QCOMPARE(e.dischargingCur, d.dischargingCur);
}

void TestProtocol::failedFieldKeepsOldValue()
{
    auto recs = records();
    // Marker values that must survive fields which fail to convert.
    recs[5].vol = 7.777;
    recs[5].hour = 99;
    // Voltage "8.x12" and hours "0a2" do not convert; the rest is stored.
    QString buf = reply(QStringLiteral("05210400071V8.x12C01.50R0045.6T0a20307P0001.50002100123"));
    QCOMPARE(decodeReply(buf, recs.get()), 5);
    QCOMPARE(recs[5].vol, 7.777);
    QCOMPARE(recs[5].hour, 99);
    QCOMPARE(recs[5].cur, 1.5);
    QCOMPARE(recs[5].minute, 3);
    QCOMPARE(recs[5].cap, 1.5);

    // A number the field cannot hold is no number for it: record "-001"
    // keeps the old record number instead of wrapping to 65535.
    recs[11].recNo = 7;
    // The four record-number digits hold -001.
    buf = reply(QStringLiteral("1161-0012R0041.5T00159P01.2501"));
    QCOMPARE(decodeReply(buf, recs.get()), 11);
    QCOMPARE(recs[11].recNo, quint16(7));
    QCOMPARE(int(recs[11].recSubFunc), 2);
    // A stamp is read as a signed 32-bit number and kept as its bit pattern.
    buf = reply(QStringLiteral("128S-000000001"));
    QCOMPARE(decodeReply(buf, recs.get()), 12);
    QCOMPARE(recs[12].startTime, 4294967295u);
}

void TestProtocol::missingTag()
{
    auto recs = records();
    // Markers that show which fields the missing C leaves untouched.
    recs[5].cur = 9.0;
    recs[5].vol = 9.0;
    recs[5].res = 9.0;
    // No "C": voltage runs to the end of the payload and current starts at
    // position 0, so neither converts; resistance is unaffected.
    QString buf = reply(QStringLiteral("05210400071V8.31201.50R0045.6T0120307P0001.50002100123"));
    QCOMPARE(decodeReply(buf, recs.get()), 5);
    QCOMPARE(recs[5].vol, 9.0);
    QCOMPARE(recs[5].cur, 9.0);
    QCOMPARE(recs[5].res, 45.6);
    // The line is still accepted and counted even though two of its fields failed.
    QCOMPARE(recs[5].connectCnt, quint16(50));
}

void TestProtocol::rejected_data()
{
    QTest::addColumn<QString>("line");
    const QString good = frameBody(QStringLiteral("012"));
    // E7 is the right value, but check digits must be uppercase.
    QTest::newRow("lower-case check digits") << QStringLiteral("_08012e7\r\n");
    QTest::newRow("wrong check digits") << QStringLiteral("_08012E8\r\n");
    // The length field says 09 where the line needs 08.
    QTest::newRow("wrong length") << QStringLiteral("_09012E7\r\n");
    QTest::newRow("length 99") << QStringLiteral("_99012E7\r\n");
    QTest::newRow("no underscore") << QStringLiteral("X08012E7\r\n");
    QTest::newRow("non-numeric length") << QStringLiteral("_x8012E7\r\n");
    // The length 07 fits a line ending in LF alone, yet the line is still rejected: it must end
    // with CR LF.
    QTest::newRow("LF without CR") << QStringLiteral("_07012E7\n");
    // CR LF comes where the check digits should be.
    QTest::newRow("CR LF too early") << QStringLiteral("_0501\r\n");
    QTest::newRow("non-numeric channel") << frameBody(QStringLiteral("a12"));
    QTest::newRow("negative channel") << frameBody(QStringLiteral("-12"));
    QTest::newRow("non-numeric command") << frameBody(QStringLiteral("01x"));
    // The length field 02 leaves no room for a payload.
    QTest::newRow("empty payload") << QStringLiteral("_02\n");
    QTest::newRow("garbage") << QStringLiteral("\x01\x02\xff\r\n");
}

void TestProtocol::rejected()
{
    QFETCH(QString, line);
    auto recs = records();
    QString buf = line;
    QCOMPARE(decodeReply(buf, recs.get()), 0);
    QVERIFY(buf.isEmpty()); // the line is consumed
    // No record is touched, so each keeps the defaults cmd -1 and connectCnt 0.
    for (int i = 0; i < kRecordCount; ++i) {
        QCOMPARE(recs[i].cmd, -1);
        QCOMPARE(recs[i].connectCnt, quint16(0));
    }
}

void TestProtocol::partialLineKept()
{
    auto recs = records();
    const QString line = frameBody(QStringLiteral("012"));
    // Five characters of a ten-character line contain no line end. The call decodes nothing and
    // must leave the text in place so the rest can be appended.
    QString buf = line.left(5);
    QCOMPARE(decodeReply(buf, recs.get()), 0);
    QCOMPARE(buf, line.left(5));
    buf += line.mid(5);
    QCOMPARE(decodeReply(buf, recs.get()), 1);
    QCOMPARE(recs[1].cmd, 2);
    QCOMPARE(recs[1].connectCnt, quint16(50));
}

void TestProtocol::twoLinesOnePerCall()
{
    auto recs = records();
    QString buf = frameBody(QStringLiteral("012")) + frameBody(QStringLiteral("022"));
    // One line per call: the second line stays in the buffer and its record is not yet updated.
    QCOMPARE(decodeReply(buf, recs.get()), 1);
    QCOMPARE(recs[2].connectCnt, quint16(0));
    QCOMPARE(buf, frameBody(QStringLiteral("022")));
    QCOMPARE(decodeReply(buf, recs.get()), 2);
    QVERIFY(buf.isEmpty());
}

void TestProtocol::threeBadLinesDroppedPerCall()
{
    auto recs = records();
    const QString good = frameBody(QStringLiteral("012"));
    QString buf = QStringLiteral("bad1\nbad2\nbad3\nbad4\n") + good;
    // One call drops at most three bad lines. The fourth is left for the next call, which drops it
    // and then decodes the good line.
    QCOMPARE(decodeReply(buf, recs.get()), 0);
    QCOMPARE(buf, QStringLiteral("bad4\n") + good);
    QCOMPARE(decodeReply(buf, recs.get()), 1);
}

void TestProtocol::wrongLengthThenGoodLineSameCall()
{
    auto recs = records();
    QString buf = QStringLiteral("_99012E7\r\n") + frameBody(QStringLiteral("032"));
    // A line that fails the length check is dropped, and the good line after it is decoded in the
    // same call.
    QCOMPARE(decodeReply(buf, recs.get()), 3);
}

QTEST_GUILESS_MAIN(TestProtocol)
#include "tst_protocol.moc"
