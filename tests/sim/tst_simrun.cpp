/*
 * Drives simulated cells through whole runs over the serial wire, with each test moving simulated
 * time forward itself between polls. Each test opens a fresh four-channel simulator in init and
 * closes it in cleanup, so no run state carries from one test to the next. The helpers wrap the
 * wire commands used here: parameters (0), run control (1), status (2), and the download of work
 * time (9) followed by records (6). Each exchange decodes the reply into recs, indexed by channel,
 * and returns the channel that answered, which the tests compare against the channel asked. One
 * test swaps the fixture's port for the program's serial worker, and another runs a second
 * simulator in real time.
 */
#include "simfixture.h"
#include "workerlink.h"

#include "protocol.h"
#include "testersim.h"

#include <QElapsedTimer>
#include <QtTest>

// Runs of the simulated cells, watched over the wire in test-driven time.
class TestSimRun : public SimFixture
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void chargeGoesConstantCurrentThenVoltageAndStopsAtFinishCurrent();
    void balanceEndsAtTheBalanceVoltage_data();
    void balanceEndsAtTheBalanceVoltage();
    void diyRunWaitsBetweenProceduresAndStoresEach();
    void repeatedRunControlIsHarmless();
    void runSequenceThroughSerialWorker();
    void realTimeRunsAtSpeedFactor();

private:
    int status(int ch);
    QVector<CmdInfo> download(int ch);
    void setParams(int ch, double cv, double cc, double ec, double dv, double dc);
    int run(int ch, int func, int state = 1);
};

void TestSimRun::init()
{
    SimConfig cfg;
    cfg.channels = 4;
    // A fixed seed makes each run start from the same simulated cells, so the exact checks below
    // repeat.
    cfg.seed = 11;
    QString why;
    QVERIFY2(openSim(cfg, &why), qPrintable(why));
}

void TestSimRun::cleanup()
{
    closeSim();
}

int TestSimRun::status(int ch)
{
    // Command 2 is the status poll; the reply refreshes recs[ch] and the return value is the
    // channel that answered.
    return port.exchange(command(ch, 2), recs);
}

void TestSimRun::setParams(int ch, double cv, double cc, double ec, double dv, double dc)
{
    // Command 0 carries the run parameters; a reply from any other channel marks the test failed.
    CmdInfo c = command(ch, 0);
    c.chargingVol = cv;
    c.chargingCur = cc;
    c.endChargingCur = ec;
    c.dischargingVol = dv;
    c.dischargingCur = dc;
    QCOMPARE(port.exchange(c, recs), ch);
}

int TestSimRun::run(int ch, int func, int state)
{
    // Command 1 is run control: state 1 starts func and state 0 stops the run.
    CmdInfo c = command(ch, 1);
    c.state = state;
    c.func = func;
    return port.exchange(c, recs);
}

// Work time, then the records one by one until the one flagged last.
QVector<CmdInfo> TestSimRun::download(int ch)
{
    // An empty result stands for any failure, so a caller's size check fails instead of seeing a
    // partial list.
    QVector<CmdInfo> out;
    // Command 9 asks for the work time, which comes before the records are fetched.
    if (port.exchange(command(ch, 9), recs) != ch)
        return out;
    // Records are numbered from 1, and at most 99 are fetched; a missing reply or a reply for
    // another record number discards everything gathered so far.
    for (int no = 1; no < 100; ++no) {
        CmdInfo ask = command(ch, 6);
        ask.recNo = quint16(no);
        if (port.exchange(ask, recs) != ch || recs[ch].recNo != no)
            return {};
        out << recs[ch];
        if (recs[ch].recLast)
            break;
    }
    return out;
}

void TestSimRun::balanceEndsAtTheBalanceVoltage_data()
{
    // Starting state of charge: 0.1 puts the cell below the balance voltage and 0.95 puts it
    // above, so both directions are covered.
    QTest::addColumn<double>("soc");
    QTest::newRow("charging up") << 0.1;
    QTest::newRow("discharging down") << 0.95;
}

// Either way the cell rests at the balance voltage, within what the finish
// current drops across the resistance.
void TestSimRun::balanceEndsAtTheBalanceVoltage()
{
    QFETCH(double, soc);
    const int ch = 2;
    // Direct handle on the simulated cell, used to set its charge and later to read the resistance
    // that the tolerance needs.
    SimChannel &c = *sim->device().channel(ch);
    c.setSoc(soc);
    // The balance voltage travels in the charge voltage field.
    setParams(ch, 7.2, 1.5, 0.1, 5.4, 1.5);
    // The run balances to 7.2 V and ends at the 0.1 A finish current set just above.
    QCOMPARE(run(ch, FuncBalance), ch);
    bool held = false;
    // Up to 2000 polls 10 simulated seconds apart, so 20000 s, before the loop gives up.
    for (int i = 0; i < 2000; ++i) {
        sim->advance(10);
        QCOMPARE(status(ch), ch);
        if (recs[ch].state == 0)
            break;
        // held notes that the reported voltage reached 7.2 V exactly at least once while the run
        // was still going.
        held = held || recs[ch].vol == 7.2;
    }
    QCOMPARE(recs[ch].state, 0);
    QVERIFY(held);
    // The tolerance is the finish current times the resistance in ohms, plus 1 mV for rounding: at
    // 60 mΩ it is 0.1 × 0.060 + 0.001 = 0.007 V.
    QVERIFY2(qAbs(recs[ch].vol - 7.2) <= 0.1 * c.reportedResistance() / 1000.0 + 0.001,
             qPrintable(QString::number(recs[ch].vol, 'f', 3)));
}

void TestSimRun::chargeGoesConstantCurrentThenVoltageAndStopsAtFinishCurrent()
{
    const int ch = 1;
    SimChannel &c = *sim->device().channel(ch);
    // Starting at 0.6 leaves room to charge without filling the cell; net0 is the baseline for the
    // charge the cell actually received.
    c.setSoc(0.6);
    const double net0 = c.netChargeAh();
    setParams(ch, 8.4, 1.5, 0.2, 5.4, 1.5);
    QCOMPARE(run(ch, FuncCharge), ch);

    struct Sample { int state, phase; double vol, cur, cap; };
    QVector<Sample> seen;
    // Polls 10 simulated seconds apart; the same step is used below to integrate the polled
    // current.
    const int every = 10;
    for (int i = 0; i < 2000; ++i) {
        sim->advance(every);
        QCOMPARE(status(ch), ch);
        const CmdInfo &r = recs[ch];
        seen << Sample{r.state, r.phase, r.vol, r.cur, r.cap};
        if (r.state == 0)
            break;
    }
    // The last sample is the stopped one; it is checked and then dropped, so the loop below sees
    // only running samples.
    QVERIFY(seen.size() > 10);
    QCOMPARE(seen.last().state, 0);
    QCOMPARE(seen.last().phase, 0);
    QCOMPARE(seen.last().cur, 0.0);
    seen.removeLast();

    int cc = 0;
    int cv = 0;
    double charged = 0.0;
    double lastCur = 1.5;
    for (const Sample &s : seen) {
        QCOMPARE(s.state, 1);
        QCOMPARE(s.phase, 1);
        // Constant current means the full 1.5 A while below 8.4 V; every other sample must sit at
        // 8.4 V with a current that never rises.
        if (s.cur == 1.5 && s.vol < 8.4) {
            QCOMPARE(cv, 0); // no constant current after constant voltage
            ++cc;
        } else {
            QCOMPARE(s.vol, 8.4);
            QVERIFY(s.cur <= lastCur);
            ++cv;
        }
        lastCur = s.cur;
        // Rectangle integration of the polled current: 1.5 A for 10 s adds 1.5 × 10 / 3600 ≈
        // 0.00417 Ah.
        charged += s.cur * every / 3600.0;
    }
    QVERIFY2(cc > 10 && cv > 10, qPrintable(QStringLiteral("cc %1 cv %2").arg(cc).arg(cv)));
    // It stops at the finish current, not because the cell is full.
    QVERIFY(lastCur > 0.2 && lastCur < 0.26);
    // The run ends with no error status and with the cell below full charge.
    QCOMPARE(c.statusCode(), int(StatusOk));
    QVERIFY(c.soc() < 1.0);

    const QVector<CmdInfo> stored = download(ch);
    // A plain charge stores one record, with subfunction 1.
    QCOMPARE(stored.size(), 1);
    QCOMPARE(int(stored.first().recSubFunc), 1);
    // The work time on the wire must equal the seconds the cell kept for its last run.
    QCOMPARE(recs[ch].workTime, quint32(c.lastRun().seconds));
    double sum = 0.0;
    for (const CmdInfo &r : stored)
        sum += r.recCap;
    const double delivered = c.netChargeAh() - net0;
    // The record total, the polled integral and the cell's own net charge must agree within 1% of
    // each other.
    QVERIFY2(qAbs(sum - charged) <= 0.01 * charged,
             qPrintable(QStringLiteral("records %1 AH, polled %2 AH").arg(sum).arg(charged)));
    QVERIFY2(qAbs(sum - delivered) <= 0.01 * delivered,
             qPrintable(QStringLiteral("records %1 AH, delivered %2 AH").arg(sum).arg(delivered)));
}

void TestSimRun::diyRunWaitsBetweenProceduresAndStoresEach()
{
    const int ch = 2;
    SimChannel &c = *sim->device().channel(ch);
    c.setSoc(0.5);
    // Starts from the DIY1 defaults, then sets two cycles, a wait value of 1, a replenish charge
    // to 7.6 V and 3 A currents.
    DiyStepInfo d = SimChannel::defaultDiyBlock(FuncDiy1);
    d.cycleTimes = 2;
    d.sleepTime = 1;
    d.replenishEnable = true;
    d.replenishVol = 7.6;
    d.chargingCur = 3.0;
    d.endChargingCur = 0.3;
    d.dischargingVol = 6.0;
    d.dischargingCur = 3.0;
    // Command 5 writes the DIY block carried in diySteps[0].
    CmdInfo w = command(ch, 5);
    w.diySteps[0] = d;
    QCOMPARE(port.exchange(w, recs), ch);
    QCOMPARE(run(ch, FuncDiy1), ch);
    QCOMPARE(recs[ch].func, int(FuncDiy1));

    // Each phase as the wire shows it, and how long each wait lasted.
    QVector<int> phases;
    QVector<int> waits;
    // waited counts simulated seconds spent in phase 3; it is saved and reset when the phase
    // changes.
    int waited = 0;
    int lastPhase = -1;
    // Steps one second at a time, up to 40000 s, until the cell itself reports stopped; status is
    // asked only when the phase changes, so each change is also checked on the wire.
    for (int t = 0; t < 40000 && c.state() != 0; ++t) {
        sim->advance(1);
        if (c.phase() == 3)
            ++waited;
        if (c.phase() != lastPhase) {
            QCOMPARE(status(ch), ch);
            QCOMPARE(recs[ch].phase, c.phase());
            // The last change, to stopped, is not added to phases.
            if (c.state() != 0) {
                QCOMPARE(recs[ch].state, 1);
                phases << c.phase();
            }
            if (lastPhase == 3) {
                waits << waited;
                waited = 0;
            }
            lastPhase = c.phase();
        }
    }
    QCOMPARE(c.state(), 0);
    // Phase 1 charges, 2 discharges and 3 waits: two charge–discharge cycles with a wait after
    // each procedure, then the replenish charge.
    QCOMPARE(phases, (QVector<int>{1, 3, 2, 3, 1, 3, 2, 3, 1}));
    // A wait value of 1 gives 60 simulated seconds for each of the four waits.
    QCOMPARE(waits, (QVector<int>{60, 60, 60, 60}));
    QCOMPARE(status(ch), ch);
    QCOMPARE(recs[ch].state, 0);
    QCOMPARE(recs[ch].phase, 0);
    // The replenish charge leaves the cell's open-circuit voltage within 0.05 V of 7.6 V.
    QVERIFY(qAbs(packOcv(c.soc()) - 7.6) < 0.05);

    const QVector<CmdInfo> stored = download(ch);
    // Five records, one for each procedure in the order they ran; only the fifth is flagged last.
    QCOMPARE(stored.size(), 5);
    const int subs[5] = {1, 2, 1, 2, 1};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(int(stored[i].recMainFunc), int(FuncDiy1));
        QCOMPARE(int(stored[i].recSubFunc), subs[i]);
        QCOMPARE(stored[i].recLast, i == 4);
        QVERIFY(stored[i].recCap > 0.1);
    }
    // A full discharge from 8.4 V gives close to the cell's capacity.
    QVERIFY(stored[1].recCap > 0.8 * c.capacityAh() && stored[1].recCap <= c.capacityAh());
}

void TestSimRun::repeatedRunControlIsHarmless()
{
    const int ch = 3;
    SimChannel &c = *sim->device().channel(ch);
    setParams(ch, 8.4, 1.0, 0.2, 5.4, 1.0);
    QCOMPARE(run(ch, FuncCharge), ch);
    sim->advance(100);
    // A start sent again after a lost reply must not restart the run.
    QCOMPARE(run(ch, FuncCharge), ch);
    // The second start came at 100 s; 20 s more gives 120 s, which shows the run clock was not
    // reset.
    sim->advance(20);
    // recs[ch] here still holds the reply to the second start.
    QCOMPARE(recs[ch].state, 1);
    QCOMPARE(status(ch), ch);
    QCOMPARE(recs[ch].minute * 60 + recs[ch].second, 120);

    QCOMPARE(run(ch, FuncCharge, 0), ch);
    // After the stop, lastRun holds the closed run: 120 s and one record.
    const SimRun first = c.lastRun();
    QCOMPARE(first.seconds, 120);
    QCOMPARE(first.records.size(), 1);
    sim->advance(50);
    // A second stop after 50 idle seconds leaves the stored run unchanged.
    QCOMPARE(run(ch, FuncCharge, 0), ch);
    QCOMPARE(c.lastRun().seconds, 120);
    QCOMPARE(c.lastRun().records.size(), 1);

    // Another function while one runs: the first run is closed and stored.
    QCOMPARE(run(ch, FuncDischarge), ch);
    sim->advance(30);
    QCOMPARE(run(ch, FuncCharge), ch);
    QCOMPARE(c.lastRun().func, int(FuncDischarge));
    QCOMPARE(c.lastRun().seconds, 30);
    QCOMPARE(recs[ch].func, int(FuncCharge));
    QCOMPARE(recs[ch].state, 1);
    // A function the tester does not have starts nothing.
    QCOMPARE(run(ch, FuncCharge, 0), ch);
    QCOMPARE(run(ch, 8), ch);
    // The stop just before leaves the channel idle, so state 0 here shows that function 8 started
    // nothing and is not a leftover run.
    QCOMPARE(recs[ch].state, 0);
}

// The program's own serial worker opens the published port and goes through
// DIY read-back, set-up, start, stamp, polling and download.
void TestSimRun::runSequenceThroughSerialWorker()
{
    // The fixture's port is closed so the worker is the only one on the line.
    port.close();
    WorkerLink link(recs);
    link.open(sim->portPath());
    // Waits for the opened signal and checks that its first argument reports success.
    QVERIFY(link.opened.waitFor(1));
    QVERIFY(link.opened.at(0).at(0).toBool());
    // ask sends through the worker and, like exchange, returns the channel that answered.
    const auto ask = [&](const CmdInfo &c) { return link.ask(c); };
    const int ch = 4;
    // Command 7 reads back the DIY block of each DIY function in turn.
    for (int f = FuncDiy1; f <= FuncDiy3; ++f) {
        CmdInfo c = command(ch, 7);
        c.diySteps[1].diyFunc = quint8(f);
        QCOMPARE(ask(c), ch);
        QCOMPARE(int(recs[ch].diySteps[1].diyFunc), f);
    }
    sim->device().channel(ch)->setSoc(0.9);
    CmdInfo p = command(ch, 0);
    p.chargingVol = 8.4;
    p.chargingCur = 2.0;
    p.endChargingCur = 0.5;
    p.dischargingVol = 7.0;
    p.dischargingCur = 2.0;
    QCOMPARE(ask(p), ch);
    QCOMPARE(recs[ch].endChargingCur, 0.5);
    CmdInfo start = command(ch, 1);
    start.state = 1;
    start.func = FuncDischarge;
    QCOMPARE(ask(start), ch);
    // A start is answered with a status reply, command 2.
    QCOMPARE(recs[ch].cmd, 2);
    QCOMPARE(recs[ch].state, 1);
    QCOMPARE(recs[ch].func, int(FuncDischarge));
    CmdInfo stamp = command(ch, 8);
    stamp.startTime = 1767225600u;
    QCOMPARE(ask(stamp), ch);
    QCOMPARE(recs[ch].startTime, 1767225600u);

    // Polls every 60 simulated seconds, at most 200 times (12000 s), while the discharge from 0.9
    // runs down to 7.0 V at 2 A.
    for (int i = 0; i < 200 && recs[ch].state != 0; ++i) {
        sim->advance(60);
        QCOMPARE(ask(command(ch, 2)), ch);
    }
    QCOMPARE(recs[ch].state, 0);
    QVERIFY(recs[ch].phase != 3);
    QCOMPARE(ask(command(ch, 9)), ch);
    QCOMPARE(recs[ch].startTime, 1767225600u);
    QVERIFY(recs[ch].workTime > 0);
    CmdInfo rec = command(ch, 6);
    rec.recNo = 1;
    QCOMPARE(ask(rec), ch);
    QCOMPARE(recs[ch].recLast, true);
    // A single discharge record, subfunction 2, flagged last.
    QCOMPARE(int(recs[ch].recSubFunc), 2);
    QVERIFY(recs[ch].recCap > 0.0);
}

void TestSimRun::realTimeRunsAtSpeedFactor()
{
    SimConfig cfg;
    cfg.channels = 1;
    // Speed 1000 means 1000 simulated seconds for each real second.
    cfg.speed = 1000.0;
    // A separate port folder keeps this simulator apart from the fixture's own.
    cfg.portDir = dir->filePath(QStringLiteral("ports2"));
    TesterSim fast(cfg);
    QElapsedTimer t;
    t.start();
    QVERIFY(fast.start());
    // qWait keeps the event loop running, so the simulator's timers can fire meanwhile.
    QTest::qWait(500);
    const double real = t.nsecsElapsed() / 1e9;
    const qint64 simulated = fast.device().simSeconds();
    // For 0.5 s of real time, the simulated time must lie between 250 and 501 seconds; the lower
    // bound allows 0.25 s for start-up.
    QVERIFY2(simulated >= qint64((real - 0.25) * 1000.0) && simulated <= qint64(real * 1000.0) + 1,
             qPrintable(QStringLiteral("%1 s simulated in %2 s").arg(simulated).arg(real)));
}

QTEST_GUILESS_MAIN(TestSimRun)
#include "tst_simrun.moc"
