/*
 * Checks the simulator's replies against the program's own encoder and decoder over a real
 * pseudo-terminal, one command type at a time and field by field. init opens an eight-channel
 * simulator with cells in channels 1 to 7 only, leaving channel 8 empty, and cleanup closes it, so
 * each test starts with fresh counters and channel state. Most tests go through exchange, which
 * encodes the command, sends it, decodes the reply into recs and returns the answering channel, or
 * 0 when nothing comes back. Others write raw bytes and read back the raw reply, so the exact text
 * can be compared.
 */
#include "simfixture.h"

#include "protocol.h"
#include "testersim.h"
#include "virtualports.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

#include <unistd.h>

// The simulator against the program's own encoder and decoder, over a
// real pseudo-terminal: every command type, field by field.
class TestSimWire : public SimFixture
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void publishesPortWhereProgramLooks();
    void parameterEcho_data();
    void parameterEcho();
    void statusFollowsRunControl();
    void downloadOfFinishedRun_data();
    void downloadOfFinishedRun();
    void heldRecordAnsweredAfterRelease();
    void diyWrittenReadsBackEqual_data();
    void diyWrittenReadsBackEqual();
    void diyDefaultsBeforeAnyWrite();
    void calibrationTraffic();
    void renumberedChannelAnswersOnlyToNewNumber();
    void clockLineEchoedWholeInOneWrite();
    void badLinesGetNoAnswer_data();
    void badLinesGetNoAnswer();
    void emptyChannelReportsZero();

private:
    // Rounds through fixed-point text to the decimals the wire carries, so 7.4567 at 3 decimals
    // gives 7.457, and reply fields can be compared exactly.
    static double r(double v, int decimals) { return QString::number(v, 'f', decimals).toDouble(); }
    // Frames a hand-written body the same way the encoder does, so the test lines reach the
    // simulator with valid framing.
    static QByteArray line(const char *body) { return frameBody(QString::fromLatin1(body)).toLatin1(); }
    CmdInfo params(int ch, double cv, double cc, double ec, double dv, double dc, double rv) const;
    int startFunc(int ch, int func, int state = 1);
    // Looks a cell up by its current channel number; slot, used in the renumbering test, follows
    // one position instead.
    SimChannel &chan(int address) { return *sim->device().channel(address); }
};

void TestSimWire::init()
{
    SimConfig cfg;
    cfg.channels = 8;
    cfg.allCells = false;
    // Channel 8 has no cell, which the empty-channel test relies on.
    cfg.cells = {1, 2, 3, 4, 5, 6, 7};
    cfg.seed = 7;
    QString why;
    QVERIFY2(openSim(cfg, &why), qPrintable(why));
}

void TestSimWire::cleanup()
{
    closeSim();
}

CmdInfo TestSimWire::params(int ch, double cv, double cc, double ec, double dv, double dc, double rv) const
{
    CmdInfo c = command(ch, 0);
    c.chargingVol = cv;
    c.chargingCur = cc;
    c.endChargingCur = ec;
    c.dischargingVol = dv;
    c.dischargingCur = dc;
    c.replenishVol = rv;
    return c;
}

int TestSimWire::startFunc(int ch, int func, int state)
{
    CmdInfo c = command(ch, 1);
    c.state = state;
    c.func = func;
    return port.exchange(c, recs);
}

void TestSimWire::publishesPortWhereProgramLooks()
{
    // The default folder is the one the program's port list reads.
    SimConfig cfg;
    cfg.manualClock = true;
    // The process id in the name keeps separate test processes from sharing one link.
    cfg.portName = QStringLiteral("tst-simwire-%1").arg(::getpid());
    QString link;
    {
        TesterSim own(cfg);
        QVERIFY(own.start());
        link = own.portPath();
        // The link lives in the virtual port folder and points at the pseudo-terminal's slave
        // side.
        QCOMPARE(QFileInfo(link).absolutePath(), QFileInfo(virtualPortDir()).absoluteFilePath());
        QVERIFY(listVirtualPorts().contains(link));
        QCOMPARE(QFileInfo(link).symLinkTarget(), own.slavePath());
        SimPort p;
        QVERIFY(p.open(link));
        // With the default channel count, channel 32 answers, channel 33 does not, and 0 means no
        // reply came.
        QCOMPARE(p.exchange(command(32, 2), recs), 32);
        QVERIFY(p.exchange(command(33, 2), recs, 200) == 0);
    }
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(!listVirtualPorts().contains(link));
}

void TestSimWire::parameterEcho_data()
{
    QTest::addColumn<double>("cv");
    QTest::addColumn<double>("cc");
    QTest::addColumn<double>("ec");
    QTest::addColumn<double>("dv");
    QTest::addColumn<double>("dc");
    QTest::addColumn<double>("rv");
    QTest::newRow("below 10 V") << 4.2 << 1.5 << 0.2 << 2.8 << 1.5 << 0.0;
    QTest::newRow("from 10 V, two decimals") << 12.6 << 10.0 << 0.55 << 10.0 << 2.25 << 11.5;
}

void TestSimWire::parameterEcho()
{
    QFETCH(double, cv);
    QFETCH(double, cc);
    QFETCH(double, ec);
    QFETCH(double, dv);
    QFETCH(double, dc);
    QFETCH(double, rv);
    // A stale 77 is planted first, so the check below proves that the reply resets cycleTimes to
    // 0.
    recs[5].cycleTimes = 77;
    QCOMPARE(port.exchange(params(5, cv, cc, ec, dv, dc, rv), recs), 5);
    const CmdInfo &rec = recs[5];
    QCOMPARE(rec.cmd, 0);
    QCOMPARE(rec.connectCnt, quint16(50));
    QCOMPARE(rec.chargingVol, cv);
    QCOMPARE(rec.chargingCur, cc);
    QCOMPARE(rec.endChargingCur, ec);
    QCOMPARE(rec.dischargingVol, dv);
    QCOMPARE(rec.dischargingCur, dc);
    QCOMPARE(rec.replenishVol, rv);
    QCOMPARE(rec.cycleTimes, quint16(0));
    // The values were stored by the channel itself, not only echoed.
    QCOMPARE(chan(5).params().chargingVol, cv);
    QCOMPARE(chan(5).params().replenishVol, rv);
}

void TestSimWire::statusFollowsRunControl()
{
    SimChannel &c = chan(3);
    // Before any run the status reply shows the channel idle, with nothing timed or charged.
    QCOMPARE(port.exchange(command(3, 2), recs), 3);
    CmdInfo rec = recs[3];
    QCOMPARE(rec.cmd, 2);
    QCOMPARE(rec.state, 0);
    QCOMPARE(rec.func, 0);
    QCOMPARE(rec.phase, 0);
    QCOMPARE(rec.statusNum, quint16(0));
    // Voltage travels with three decimals and resistance with two.
    QCOMPARE(rec.vol, r(c.reportedVoltage(), 3));
    QVERIFY(rec.vol > 5.4 && rec.vol < 8.4);
    QCOMPARE(rec.cur, 0.0);
    QCOMPARE(rec.res, r(c.reportedResistance(), 2));
    QVERIFY(rec.res >= 40.0 && rec.res <= 90.0);
    QCOMPARE(rec.hour + rec.minute + rec.second, 0);
    QCOMPARE(rec.cap, 0.0);
    QCOMPARE(rec.statusCode, quint16(0));
    QCOMPARE(rec.statusFlag, true);
    QCOMPARE(rec.statusMode, 1);
    QCOMPARE(rec.statusValue, 0.0);

    // A start is answered by a status reply, never under digit 1.
    QCOMPARE(port.exchange(params(3, 8.4, 1.5, 0.2, 5.4, 1.5, 0.0), recs), 3);
    // A low state of charge keeps the charge at full current for the 3725 s below.
    c.setSoc(0.2);
    QCOMPARE(startFunc(3, FuncCharge), 3);
    QCOMPARE(recs[3].cmd, 2);
    QCOMPARE(recs[3].state, 1);
    QCOMPARE(recs[3].func, 1);
    QCOMPARE(recs[3].phase, 1);

    // 3725 s is 1 h 2 min 5 s, and 3725 × 1.5 / 3600 = 1.5521 Ah, which travels as 1.552.
    sim->advance(3725);
    QCOMPARE(port.exchange(command(3, 2), recs), 3);
    rec = recs[3];
    QCOMPARE(rec.state, 1);
    QCOMPARE(rec.phase, 1);
    QCOMPARE(rec.statusNum, quint16(1));
    QCOMPARE(rec.cur, 1.5);
    QCOMPARE(rec.vol, r(c.reportedVoltage(), 3));
    QCOMPARE(rec.hour, 1);
    QCOMPARE(rec.minute, 2);
    QCOMPARE(rec.second, 5);
    QCOMPARE(rec.cap, r(3725 * 1.5 / 3600.0, 3));

    // Paused: no current, the run time stands still; the same start resumes.
    QCOMPARE(startFunc(3, FuncCharge, 2), 3);
    // State 2 pauses the run; after 100 s the current is 0 and the seconds are still at 5.
    QCOMPARE(recs[3].state, 2);
    sim->advance(100);
    QCOMPARE(port.exchange(command(3, 2), recs), 3);
    QCOMPARE(recs[3].cur, 0.0);
    QCOMPARE(recs[3].second, 5);
    QCOMPARE(startFunc(3, FuncCharge), 3);
    QCOMPARE(recs[3].state, 1);
    sim->advance(1);
    QCOMPARE(port.exchange(command(3, 2), recs), 3);
    // The resumed run adds one second: 5 becomes 6.
    QCOMPARE(recs[3].second, 6);

    // A stop ends the run with state 0 and a phase that is not waiting.
    QCOMPARE(startFunc(3, FuncCharge, 0), 3);
    QCOMPARE(recs[3].cmd, 2);
    QCOMPARE(recs[3].state, 0);
    QCOMPARE(recs[3].func, 1);
    QCOMPARE(recs[3].phase, 0);
    QCOMPARE(recs[3].cur, 0.0);
    // The stopped run is kept, so it can be downloaded.
    QVERIFY(c.hasFinishedRun());
}

void TestSimWire::downloadOfFinishedRun_data()
{
    // subFuncs lists one digit per expected record, in order; mainDigit is the function digit the
    // records must carry.
    QTest::addColumn<int>("func");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("mainDigit");
    QTest::addColumn<QString>("subFuncs");
    QTest::newRow("discharge stopped") << int(FuncDischarge) << 600 << 2 << "2";
    QTest::newRow("cycle to the end") << int(FuncCycle) << 40000 << 3 << "121";
    QTest::newRow("balance") << int(FuncBalance) << 40000 << 0 << "1";
}

void TestSimWire::downloadOfFinishedRun()
{
    QFETCH(int, func);
    QFETCH(int, seconds);
    QFETCH(int, mainDigit);
    QFETCH(QString, subFuncs);
    const int ch = 2;
    SimChannel &c = chan(ch);
    c.setSoc(0.5);
    QCOMPARE(port.exchange(params(ch, 8.4, 1.5, 0.2, 5.4, 1.5, 7.6), recs), ch);
    // Balance reads its target from the charge voltage field, so a second set of parameters puts
    // 8.0 V there.
    if (func == FuncBalance)
        QCOMPARE(port.exchange(params(ch, 8.0, 1.5, 0.2, 5.4, 1.5, 0.0), recs), ch);
    QCOMPARE(startFunc(ch, func), ch);
    // Command 8 stamps the start time, and the reply echoes it unchanged.
    CmdInfo stamp = command(ch, 8);
    stamp.startTime = 1700000000u;
    QCOMPARE(port.exchange(stamp, recs), ch);
    QCOMPARE(recs[ch].cmd, 8);
    QCOMPARE(recs[ch].startTime, 1700000000u);

    // 600 s interrupts a discharge, and 40000 s lets a cycle or a balance finish by itself; only a
    // run still going gets the stop.
    sim->advance(seconds);
    if (c.state() != 0)
        QCOMPARE(startFunc(ch, func, 0), ch);
    QCOMPARE(port.exchange(command(ch, 2), recs), ch);
    QCOMPARE(recs[ch].state, 0);
    QVERIFY(recs[ch].phase != 3);
    const int worked = c.lastRun().seconds;

    QCOMPARE(port.exchange(command(ch, 9), recs), ch);
    QCOMPARE(recs[ch].cmd, 9);
    QCOMPARE(recs[ch].startTime, 1700000000u);
    QCOMPARE(recs[ch].workTime, quint32(worked));

    // Each record on the wire is compared with the run the cell stored, rounded to the wire's
    // decimals.
    const QVector<SimWorkRecord> &stored = c.lastRun().records;
    QCOMPARE(stored.size(), subFuncs.size());
    for (int no = 1; no <= stored.size(); ++no) {
        CmdInfo ask = command(ch, 6);
        ask.recNo = quint16(no);
        QCOMPARE(port.exchange(ask, recs), ch);
        const CmdInfo &rec = recs[ch];
        const SimWorkRecord &want = stored.at(no - 1);
        QCOMPARE(rec.cmd, 6);
        QCOMPARE(int(rec.recMainFunc), mainDigit);
        QCOMPARE(rec.recNo, quint16(no));
        QCOMPARE(int(rec.recSubFunc), subFuncs.at(no - 1).digitValue());
        QCOMPARE(rec.recRes, r(want.resMilliOhm, 2));
        // Seconds split into hours and minutes: 3725 s gives hour 1 and minute 2.
        QCOMPARE(int(rec.recHour), want.seconds / 3600);
        QCOMPARE(int(rec.recMinute), want.seconds / 60 % 60);
        QCOMPARE(rec.recCap, r(want.capAh, 3));
        QCOMPARE(rec.recLast, no == stored.size());
    }
    // 600 s at 1.5 A is 600 × 1.5 / 3600 = 0.25 Ah.
    if (func == FuncDischarge)
        QCOMPARE(recs[ch].recCap, 0.25);
    CmdInfo beyond = command(ch, 6);
    beyond.recNo = quint16(stored.size() + 1);
    // The record number one past the last gets no reply.
    QCOMPARE(port.exchange(beyond, recs, 200), 0);
}

// A held record is taken but not answered, the others are, and the held one
// is answered once released: a test can stop a download at any record.
void TestSimWire::heldRecordAnsweredAfterRelease()
{
    const int ch = 3;
    SimChannel &c = chan(ch);
    c.setSoc(0.5);
    QCOMPARE(port.exchange(params(ch, 8.4, 1.5, 0.2, 5.4, 1.5, 0.0), recs), ch);
    QCOMPARE(startFunc(ch, FuncCycle), ch);
    // 40000 s lets the cycle finish, which leaves at least two records.
    sim->advance(40000);
    QCOMPARE(c.state(), 0);
    QVERIFY(c.lastRun().records.size() >= 2);

    // The spy catches each request the simulator holds back, together with its channel.
    QSignalSpy held(sim.get(), &TesterSim::requestHeld);
    sim->device().holdRecord(ch, 2);
    CmdInfo ask = command(ch, 6);
    ask.recNo = 1;
    QCOMPARE(port.exchange(ask, recs), ch);
    ask.recNo = 2;
    // The held record gets no reply within 300 ms, but it is counted and signalled once.
    QCOMPARE(port.exchange(ask, recs, 300), 0);
    QCOMPARE(held.count(), 1);
    QCOMPARE(held.at(0).at(0).toInt(), ch);
    QCOMPARE(sim->device().heldRequests(), quint64(1));
    // Status polls still go through while the record is held.
    QCOMPARE(port.exchange(command(ch, 2), recs), ch);

    sim->device().releaseRecords();
    // After the release, asking for record 2 again gets its reply.
    QCOMPARE(port.exchange(ask, recs), ch);
    QCOMPARE(recs[ch].recNo, quint16(2));

    // Record 0 holds them all.
    sim->device().holdRecord(ch, 0);
    ask.recNo = 1;
    QCOMPARE(port.exchange(ask, recs, 300), 0);
    QCOMPARE(held.count(), 2);
}

void TestSimWire::diyWrittenReadsBackEqual_data()
{
    QTest::addColumn<int>("func");
    QTest::addColumn<int>("cycles");
    QTest::addColumn<int>("sleep");
    QTest::addColumn<double>("replenish");
    QTest::addColumn<int>("order");
    QTest::addColumn<double>("cv");
    QTest::addColumn<double>("cc");
    QTest::addColumn<double>("ec");
    QTest::addColumn<double>("dv");
    QTest::addColumn<double>("dc");
    QTest::newRow("DIY1 defaults") << 4 << 1 << 1 << 0.0 << 12 << 8.4 << 1.5 << 0.2 << 5.4 << 1.5;
    QTest::newRow("DIY2 two-decimal voltages") << 5 << 3 << 0 << 0.0 << 21 << 11.2 << 2.0 << 0.1 << 10.0 << 1.25;
    QTest::newRow("DIY3 replenish, many cycles") << 6 << 9999 << 999 << 7.65 << 21 << 16.8 << 10.5 << 0.35
                                                 << 10.8 << 12.0;
    QTest::newRow("no cycling") << 4 << 0 << 5 << 9.999 << 12 << 9.999 << 0.05 << 0.01 << 0.5 << 0.05;
}

void TestSimWire::diyWrittenReadsBackEqual()
{
    QFETCH(int, func);
    QFETCH(int, cycles);
    QFETCH(int, sleep);
    QFETCH(double, replenish);
    QFETCH(int, order);
    QFETCH(double, cv);
    QFETCH(double, cc);
    QFETCH(double, ec);
    QFETCH(double, dv);
    QFETCH(double, dc);
    DiyStepInfo d;
    d.diyFunc = quint8(func);
    // The enable flags follow the data row: 0 cycles turns cycling off, and a replenish voltage of
    // 0 turns replenish off.
    d.cycleEnable = cycles != 0;
    d.cycleTimes = quint16(cycles);
    d.sleepTime = quint16(sleep);
    d.replenishEnable = replenish > 0.0;
    d.replenishVol = replenish;
    d.cycleOrder = quint8(order);
    d.chargingVol = cv;
    d.chargingCur = cc;
    d.endChargingCur = ec;
    d.dischargingVol = dv;
    d.dischargingCur = dc;

    CmdInfo write = command(4, 5);
    write.diySteps[0] = d;
    QString sent;
    // The line is encoded and written raw, so the echo can be compared byte for byte.
    encodeCommand(write, sent);
    QVERIFY(port.write(sent.toLatin1()));
    // The echo is the command's own line, byte for byte.
    const QByteArray echo = port.readUntilIdle(100);
    QCOMPARE(echo, sent.toLatin1());

    CmdInfo read = command(4, 7);
    read.diySteps[1].diyFunc = quint8(func);
    QVERIFY(port.send(read));
    const QByteArray back = port.readUntilIdle(100);
    // Removes the 3 leading and 4 trailing characters that framing adds around a body; the
    // 23-character clock body, for example, frames to 30 bytes.
    QString body = sent.mid(3, sent.size() - 7);
    // The body starts with two channel digits, so index 2 is the command digit; the expected
    // read-back is the written line made into a command 7 and framed again.
    body[2] = QLatin1Char('7');
    QCOMPARE(back, frameBody(body).toLatin1());

    // Both replies share one buffer; each decodeReply call decodes one of them, and both DIY slots
    // are checked below.
    QString buffer = QString::fromLatin1(echo + back);
    QCOMPARE(decodeReply(buffer, recs.data()), 4);
    QCOMPARE(decodeReply(buffer, recs.data()), 4);
    for (const DiyStepInfo &got : {recs[4].diySteps[0], recs[4].diySteps[1]}) {
        QCOMPARE(int(got.diyFunc), func);
        QCOMPARE(got.cycleEnable, d.cycleEnable);
        QCOMPARE(got.cycleTimes, d.cycleTimes);
        QCOMPARE(got.sleepTime, d.sleepTime);
        QCOMPARE(got.replenishEnable, d.replenishEnable);
        QCOMPARE(got.replenishVol, replenish);
        QCOMPARE(int(got.cycleOrder), order);
        QCOMPARE(got.chargingVol, cv);
        QCOMPARE(got.chargingCur, cc);
        QCOMPARE(got.endChargingCur, ec);
        QCOMPARE(got.dischargingVol, dv);
        QCOMPARE(got.dischargingCur, dc);
    }
    QCOMPARE(recs[4].cmd, 7);
    // The other functions of the channel are untouched.
    const int other = func == FuncDiy1 ? FuncDiy2 : FuncDiy1;
    // Only the DIY function written changed; another function still reads as its default.
    QCOMPARE(chan(4).diyBlock(other).chargingVol, SimChannel::defaultDiyBlock(other).chargingVol);
}

void TestSimWire::diyDefaultsBeforeAnyWrite()
{
    // Default charge and discharge voltages for DIY1, DIY2 and DIY3, in that order.
    const double cv[3] = {8.4, 11.2, 16.8};
    const double dv[3] = {5.4, 7.2, 10.8};
    for (int f = FuncDiy1; f <= FuncDiy3; ++f) {
        // Channel 6 is never written in this test, so the read returns defaults.
        CmdInfo read = command(6, 7);
        read.diySteps[1].diyFunc = quint8(f);
        QCOMPARE(port.exchange(read, recs), 6);
        const DiyStepInfo &got = recs[6].diySteps[1];
        QCOMPARE(int(got.diyFunc), f);
        QCOMPARE(got.cycleEnable, true);
        QCOMPARE(got.cycleTimes, quint16(1));
        QCOMPARE(got.sleepTime, quint16(1));
        QCOMPARE(got.replenishEnable, false);
        QCOMPARE(got.replenishVol, 0.0);
        QCOMPARE(int(got.cycleOrder), 12);
        QCOMPARE(got.chargingVol, cv[f - FuncDiy1]);
        QCOMPARE(got.chargingCur, 1.5);
        QCOMPARE(got.endChargingCur, 0.2);
        QCOMPARE(got.dischargingVol, dv[f - FuncDiy1]);
        QCOMPARE(got.dischargingCur, 1.5);
    }
}

void TestSimWire::calibrationTraffic()
{
    SimChannel &c = chan(1);
    // step sends command 3 with a calibration item, a run state, an action and a multiple.
    const auto step = [&](int item, int state, int action, int multiple) {
        CmdInfo a = command(1, 3);
        a.adjustItem = item;
        a.state = state;
        a.adjustAction = quint8(action);
        a.adjustMultiple = quint16(multiple);
        return port.exchange(a, recs);
    };
    QCOMPARE(step(-1, 0, 1, 0), 1);
    QCOMPARE(recs[1].cmd, 3);
    QCOMPARE(recs[1].state, 0);
    QCOMPARE(recs[1].func, 0);
    const double v0 = r(c.reportedVoltage(), 3);
    QCOMPARE(recs[1].vol, v0);
    QCOMPARE(recs[1].cur, 0.0);

    // Voltage item, x1000 up: the reading moves by 0.1 V.
    QCOMPARE(step(0, 0, 0, 4), 1);
    // The 0.0015 tolerance covers the three-decimal rounding of the voltage reading.
    QVERIFY(qAbs(recs[1].vol - (v0 + 0.1)) < 0.0015);

    // Run at maximum charge current, then nudge the charge reading.
    QCOMPARE(step(1, 1, 0, 0), 1);
    QCOMPARE(recs[1].state, 1);
    QCOMPARE(recs[1].func, 1);
    sim->advance(1);
    QCOMPARE(step(1, 1, 0, 3), 1);
    // Nudging the charge reading moves the reported current to 3.01 A.
    QCOMPARE(recs[1].cur, 3.01);
    QCOMPARE(step(3, 1, 1, 0), 1);
    QCOMPARE(recs[1].func, 2);

    // Items 5 and 6 are echoed in adjustItem; after item 6 with state 0, calibration is off and
    // the 0.1 V offset remains.
    QCOMPARE(step(5, 1, 1, 0), 1);
    QCOMPARE(recs[1].cmd, 3);
    QCOMPARE(recs[1].adjustItem, 5);
    QCOMPARE(step(6, 0, 1, 0), 1);
    QCOMPARE(recs[1].adjustItem, 6);
    QCOMPARE(c.calibrationState(), 0);
    QCOMPARE(c.volOffset(), 0.1);

    // Nudges not saved are gone after quitting.
    QCOMPARE(step(0, 0, 1, 4), 1);
    // A nudge down followed by quitting, with no item 5 in between, leaves the offset at 0.1 V.
    QCOMPARE(step(6, 0, 1, 0), 1);
    QCOMPARE(c.volOffset(), 0.1);
    QCOMPARE(port.exchange(command(1, 2), recs), 1);
    // The status poll reports the voltage with the kept offset applied.
    QCOMPARE(recs[1].vol, r(c.reportedVoltage(), 3));
}

void TestSimWire::renumberedChannelAnswersOnlyToNewNumber()
{
    // slot(3) keeps pointing at the same cell, so it can be checked after its number changes.
    SimChannel *slot3 = sim->device().slot(3);
    CmdInfo ren = command(3, 4);
    ren.newCh = 12;
    recs[12].ch = 12;
    // The reply to the renumbering comes from the new number, 12.
    QCOMPARE(port.exchange(ren, recs), 12);
    QCOMPARE(recs[12].cmd, 4);
    QCOMPARE(recs[12].connectCnt, quint16(50));
    QCOMPARE(recs[12].ch, quint16(12));
    QCOMPARE(slot3->address(), 12);

    // The old number no longer answers.
    QCOMPARE(port.exchange(command(3, 2), recs, 200), 0);
    QCOMPARE(port.exchange(command(12, 2), recs), 12);
    QCOMPARE(recs[12].vol, r(slot3->reportedVoltage(), 3));

    // Refused: number 0, a number in use, more than two digits.
    for (int to : {0, 4, 150}) {
        CmdInfo bad = command(12, 4);
        bad.newCh = quint16(to);
        QCOMPARE(port.exchange(bad, recs, 200), 0);
    }
    QCOMPARE(slot3->address(), 12);
    // Channel 4 still resolves to its own slot, so the refused request for 4 changed nothing.
    QCOMPARE(sim->device().channel(4), sim->device().slot(4));

    // The freed number can be given again; its own number is accepted.
    CmdInfo to3 = command(4, 4);
    to3.newCh = 3;
    QCOMPARE(port.exchange(to3, recs), 3);
    CmdInfo same = command(12, 4);
    same.newCh = 12;
    QCOMPARE(port.exchange(same, recs), 12);
    // Number 3 now answers, from the cell that was 4, and 4 is silent.
    QCOMPARE(port.exchange(command(3, 2), recs), 3);
    QCOMPARE(port.exchange(command(4, 2), recs, 200), 0);
}

void TestSimWire::clockLineEchoedWholeInOneWrite()
{
    const QByteArray clock = line("FFFY2026M03D05H07m08s09");
    // The 23-character body comes to 30 bytes once framed.
    QCOMPARE(clock.size(), 30);
    const quint64 writesBefore = sim->writeCount();
    QVERIFY(port.write(clock));
    QCOMPARE(port.readUntilIdle(100), clock);
    // Exactly one more write shows the echo went out whole, not split.
    QCOMPARE(sim->writeCount(), writesBefore + 1);
    QCOMPARE(sim->device().clock(), QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9)));
    // 61 simulated seconds move the clock by one minute and one second.
    sim->advance(61);
    QCOMPARE(sim->device().clock(), QDateTime(QDate(2026, 3, 5), QTime(7, 9, 10)));

    // A calendar day that does not exist gets no echo.
    QVERIFY(port.write(line("FFFY2026M02D30H07m08s09")));
    QCOMPARE(port.readUntilIdle(100), QByteArray());
}

void TestSimWire::badLinesGetNoAnswer_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The raw rows break the framing itself; the rows built with line() are framed correctly and
    // fail on their content.
    QTest::newRow("wrong length") << QByteArray("_09012E7\r\n");
    QTest::newRow("wrong check digits") << QByteArray("_08012E8\r\n");
    QTest::newRow("lower-case check digits") << QByteArray("_08012e7\r\n");
    QTest::newRow("no CR") << QByteArray("_07012E7\n");
    QTest::newRow("no leading _") << QByteArray("#08012E7\r\n");
    QTest::newRow("noise") << QByteArray("hello tester\r\n");
    QTest::newRow("channel not in the rack") << line("092");
    QTest::newRow("channel 0") << line("002");
    QTest::newRow("channel not digits") << line("AB2");
    QTest::newRow("status with extra text") << line("0121");
    QTest::newRow("run state 3") << line("011301");
    QTest::newRow("short record number") << line("016001");
    QTest::newRow("record of a run never made") << line("0160001");
    QTest::newRow("DIY function 9") << line("0170009");
    QTest::newRow("short time stamp") << line("018S123");
    QTest::newRow("cycle order 11") << line("015410001001011.000 11V8.400C01.50E00.20v5.400c01.50");
    QTest::newRow("DIY voltage not as written") << line("015410001001000.000 12V8.40C01.50E00.20v5.400c01.50");
    QTest::newRow("negative current") << line("010V8.400C-1.50E00.20v5.400c01.50e0.000L0000");
    QTest::newRow("non-ASCII") << QByteArray("_09012\xC3\xA9\r\n");
}

void TestSimWire::badLinesGetNoAnswer()
{
    QFETCH(QByteArray, bytes);
    // Each bad line must add one rejection; acceptedCount stays 0 because every test starts a
    // fresh simulator and no good line has been sent yet.
    const quint64 refusedBefore = sim->rejectedCount();
    QVERIFY(port.write(bytes));
    QCOMPARE(port.readUntilIdle(150), QByteArray());
    QCOMPARE(sim->rejectedCount(), refusedBefore + 1);
    QCOMPARE(sim->acceptedCount(), quint64(0));
    // The next good line is answered as usual.
    QCOMPARE(port.exchange(command(1, 2), recs), 1);
}

void TestSimWire::emptyChannelReportsZero()
{
    // Channel 8 has no cell, so it reports zero readings and the no-cell status.
    QCOMPARE(port.exchange(command(8, 2), recs), 8);
    QCOMPARE(recs[8].vol, 0.0);
    QCOMPARE(recs[8].res, 0.0);
    QCOMPARE(recs[8].statusFlag, false);
    QCOMPARE(recs[8].statusCode, quint16(StatusNoCell));

    // A start is taken, and the run ends at once with one empty record.
    QCOMPARE(startFunc(8, FuncCharge), 8);
    QCOMPARE(recs[8].state, 1);
    // One simulated second is enough for the run to end.
    sim->advance(1);
    QCOMPARE(port.exchange(command(8, 2), recs), 8);
    QCOMPARE(recs[8].state, 0);
    QCOMPARE(recs[8].phase, 0);
    CmdInfo ask = command(8, 6);
    ask.recNo = 1;
    QCOMPARE(port.exchange(ask, recs), 8);
    QCOMPARE(recs[8].recCap, 0.0);
    QCOMPARE(recs[8].recLast, true);
}

QTEST_GUILESS_MAIN(TestSimWire)
#include "tst_simwire.moc"
