/*
 * Runs fault-injection tests against an eight-channel simulator with zero byte time and short
 * delay, silence and unplug lengths. exchangeBatches writes status requests (code 2) in batches
 * that cycle over the channels, reads until the line goes quiet, decodes the replies and checks
 * each against that channel's reported values. The rate tests compare fault counters with the
 * configured rate, and decoded counts with the replies a fault loses. The unplug tests reopen the
 * published link, first through SimPort and then through the serial worker behind WorkerLink.
 */
#include "simfixture.h"
#include "workerlink.h"

#include "protocol.h"
#include "testersim.h"

#include <QtTest>

// Line faults at their configured rates over a few thousand exchanges; the
// program's decoder must come through every one of them.
class TestSimFaults : public SimFixture
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void faultAppearsAtItsRate_data();
    void faultAppearsAtItsRate();
    void mixedFaultsDecoderSurvives();
    void silenceIgnoresCommandsForItsLength();
    void unplugComesBackOnSameLink();
    void serialWorkerReconnectsAfterUnplug();

private:
    // Sends status requests in batches and decodes what comes back; every
    // decoded reply must carry the right channel's values.
    int exchangeBatches(int total, int batch, int *noiseLines = nullptr);
    static constexpr int kChannels = 8;
};

void TestSimFaults::init()
{
    SimConfig cfg;
    cfg.channels = kChannels;
    cfg.seed = 3;
    cfg.byteTimeMs = 0.0; // thousands of exchanges in seconds
    cfg.delayMs = 20;
    cfg.splitGapMs = 2;
    cfg.silenceSeconds = 0.1;
    cfg.unplugSeconds = 0.05;
    QString why;
    QVERIFY2(openSim(cfg, &why), qPrintable(why));
}

void TestSimFaults::cleanup()
{
    closeSim();
}

int TestSimFaults::exchangeBatches(int total, int batch, int *noiseLines)
{
    int decoded = 0;
    QByteArray all;
    QString buffer;
    for (int sent = 0; sent < total; sent += batch) {
        QByteArray lines;
        for (int j = 0; j < batch; ++j) {
            QString line;
            // Channels cycle from 1 to 8: request index 8 wraps back to channel 1.
            encodeCommand(command(1 + (sent + j) % kChannels, 2), line);
            lines += line.toLatin1();
        }
        if (!port.write(lines))
            return -1;
        // Replies still on their way are read with the next batch.
        const bool last = sent + batch >= total;
        // Between batches, 20 ms of quiet ends the read; after the last batch it waits for 500 ms
        // of quiet, up to 10 s, to collect delayed replies.
        const QByteArray got = port.readUntilIdle(last ? 500 : 20, last ? 10000 : 5000);
        all += got;
        buffer += QString::fromLatin1(got);
        while (buffer.contains(QLatin1Char('\n'))) {
            // Setting every record's code to -1 shows which record this decode filled, so a stale
            // code 2 cannot pass the check.
            for (CmdInfo &r : recs)
                r.cmd = -1;
            const int ch = decodeReply(buffer, recs.data());
            // A result of 0 is not counted as decoded.
            if (ch == 0)
                continue;
            ++decoded;
            SimChannel *c = sim->device().channel(ch);
            // Expected values are rounded to 3 decimals for voltage and 2 for resistance, so a
            // decoded value must match exactly.
            if (!c || recs[ch].cmd != 2
                || recs[ch].vol != QString::number(c->reportedVoltage(), 'f', 3).toDouble()
                || recs[ch].res != QString::number(c->reportedResistance(), 'f', 2).toDouble()) {
                qWarning() << "wrong reply decoded for channel" << ch;
                return -1;
            }
        }
    }
    if (noiseLines) {
        *noiseLines = 0;
        // Any non-empty line not starting with '_' counts as noise; under the garbage fault, each
        // hit should add exactly one.
        for (const QByteArray &l : all.split('\n')) {
            if (!l.isEmpty() && !l.startsWith('_'))
                ++*noiseLines;
        }
    }
    return decoded;
}

void TestSimFaults::faultAppearsAtItsRate_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<double>("rate");
    QTest::addColumn<bool>("loses");
    QTest::newRow("drop") << int(SimFault::Drop) << 0.1 << true;
    QTest::newRow("corrupt") << int(SimFault::Corrupt) << 0.1 << true;
    QTest::newRow("split") << int(SimFault::Split) << 0.2 << false;
    QTest::newRow("garbage") << int(SimFault::Garbage) << 0.1 << false;
    QTest::newRow("delay") << int(SimFault::Delay) << 0.05 << false;
}

void TestSimFaults::faultAppearsAtItsRate()
{
    QFETCH(int, fault);
    QFETCH(double, rate);
    QFETCH(bool, loses);
    SimFaultRates rates;
    // Indexing by fault relies on the order drop, corrupt, split, garbage, delay matching
    // SimFault's values 0 to 4.
    double *field[] = {&rates.drop, &rates.corrupt, &rates.split, &rates.garbage, &rates.delay};
    *field[fault] = rate;
    sim->setFaultRates(rates);

    const int total = 2000;
    int noise = 0;
    const int decoded = exchangeBatches(total, 100, &noise);
    QCOMPARE(sim->acceptedCount(), quint64(total));
    const quint64 hits = sim->faultCount(SimFault(fault));
    const double seen = double(hits) / total;
    // With 2000 requests, a rate of 0.1 expects about 200 hits; the ±0.025 band accepts 150 to
    // 250.
    QVERIFY2(qAbs(seen - rate) < 0.025, qPrintable(QStringLiteral("rate %1, seen %2").arg(rate).arg(seen)));
    for (int f = 0; f < kSimFaultCount; ++f) {
        if (f != fault)
            QCOMPARE(sim->faultCount(SimFault(f)), quint64(0));
    }
    // Drop and corrupt each lose one reply per hit; split, garbage and delay lose none.
    QCOMPARE(decoded, int(total - (loses ? hits : 0)));
    if (SimFault(fault) == SimFault::Garbage)
        QCOMPARE(noise, int(hits));
    else if (!loses)
        QCOMPARE(noise, 0);
}

void TestSimFaults::mixedFaultsDecoderSurvives()
{
    SimFaultRates rates;
    rates.drop = rates.corrupt = rates.split = rates.garbage = rates.delay = 0.05;
    sim->setFaultRates(rates);
    const int total = 2000;
    const int decoded = exchangeBatches(total, 100);
    QCOMPARE(sim->acceptedCount(), quint64(total));
    for (SimFault f : {SimFault::Drop, SimFault::Corrupt, SimFault::Split, SimFault::Garbage, SimFault::Delay})
        QVERIFY(sim->faultCount(f) > 50 && sim->faultCount(f) < 150);
    QCOMPARE(quint64(decoded), total - sim->faultCount(SimFault::Drop) - sim->faultCount(SimFault::Corrupt));
}

void TestSimFaults::silenceIgnoresCommandsForItsLength()
{
    SimFaultRates rates;
    rates.silence = 0.02;
    sim->setFaultRates(rates);
    const int total = 1200;
    const int decoded = exchangeBatches(total, 20);
    const quint64 accepted = sim->acceptedCount();
    const quint64 silences = sim->faultCount(SimFault::Silence);
    // Commands that arrive during a silence are ignored rather than accepted, so accepted plus
    // ignored gives every request sent.
    QCOMPARE(accepted + sim->ignoredCount(), quint64(total));
    QVERIFY(sim->ignoredCount() > 0);
    const double seen = double(silences) / accepted;
    QVERIFY2(qAbs(seen - 0.02) < 0.015, qPrintable(QStringLiteral("seen %1").arg(seen)));
    // The command that starts a silence gets no reply, so decoded equals accepted minus silences.
    QCOMPARE(quint64(decoded), accepted - silences);

    // Once the silence is over the tester answers again.
    sim->setFaultRates(SimFaultRates());
    // 150 ms outlasts the 0.1 s silence set in init.
    QTest::qWait(150);
    QCOMPARE(port.exchange(command(1, 2), recs), 1);
}

void TestSimFaults::unplugComesBackOnSameLink()
{
    SimFaultRates rates;
    rates.unplug = 0.1;
    sim->setFaultRates(rates);
    const QString link = sim->portPath();
    QSet<QString> slaves{sim->slavePath()};
    int answered = 0;
    int reconnects = 0;
    for (int i = 0; i < 300; ++i) {
        // A reply missing after 300 ms is treated as an unplug and leads to a reconnect.
        if (port.exchange(command(1 + i % kChannels, 2), recs, 300) != 0) {
            ++answered;
            continue;
        }
        // First wait until the unplug is seen, by the simulator or as a hang-up on the port, then
        // wait for the replug.
        QTRY_VERIFY_WITH_TIMEOUT(!sim->isPlugged() || port.hungUp(), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(sim->isPlugged(), 2000);
        // The published link keeps its path but points at the new slave device, so reopening the
        // same path reaches it.
        QCOMPARE(QFileInfo(link).symLinkTarget(), sim->slavePath());
        slaves.insert(sim->slavePath());
        QVERIFY(port.open(link));
        ++reconnects;
    }
    const quint64 unplugs = sim->faultCount(SimFault::Unplug);
    QCOMPARE(quint64(reconnects), unplugs);
    // A command that unplugs the line is accepted but never answered.
    QCOMPARE(quint64(answered), sim->acceptedCount() - unplugs);
    const double seen = double(unplugs) / sim->acceptedCount();
    QVERIFY2(qAbs(seen - 0.1) < 0.05, qPrintable(QStringLiteral("seen %1").arg(seen)));
    QVERIFY(!slaves.isEmpty());
}

void TestSimFaults::serialWorkerReconnectsAfterUnplug()
{
    // The fixture's port is closed so the worker is the only reader on the line.
    port.close();
    WorkerLink link(recs);
    const auto poll = [&](int ch) { link.send(command(ch, 2)); };

    link.open(sim->portPath());
    QVERIFY(link.opened.waitFor(1));
    QVERIFY(link.opened.at(0).at(0).toBool());
    poll(2);
    QTRY_COMPARE_WITH_TIMEOUT(link.decoded, 2, 3000);

    SimFaultRates rates;
    rates.unplug = 1.0;
    sim->setFaultRates(rates);
    // With unplug at 1.0 the next accepted command unplugs; the rate is cleared right after so the
    // replugged line stays up.
    poll(3);
    QTRY_VERIFY_WITH_TIMEOUT(sim->faultCount(SimFault::Unplug) == 1, 3000);
    sim->setFaultRates(SimFaultRates());
    // The worker notices the vanished line and closes the port itself.
    QVERIFY(link.closed.waitFor(1, 5000));
    QVERIFY(link.closed.at(0).at(0).toBool());
    QTRY_VERIFY_WITH_TIMEOUT(sim->isPlugged(), 3000);

    // Reset so the later comparison with 4 reflects only the new connection.
    link.decoded = 0;
    link.open(sim->portPath());
    QVERIFY(link.opened.waitFor(2));
    QVERIFY(link.opened.at(1).at(0).toBool());
    poll(4);
    QTRY_COMPARE_WITH_TIMEOUT(link.decoded, 4, 3000);
}

QTEST_GUILESS_MAIN(TestSimFaults)
#include "tst_simfaults.moc"
