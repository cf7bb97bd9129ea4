// The real main window, the real serial worker and the tester simulator on
// a pseudo-terminal.
#include "form_dev.h"
#include "mainfunchandler.h"
#include "fileoperate.h"
#include "mainwindow.h"
#include "testersim.h"
#include "windowfixture.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// With the manual clock, simulated time passes only through advance(). The fixed seed repeats the
// same fault pattern on each run, and the process id keeps parallel runs off each other's port.
SimConfig simConfig(int channels)
{
    SimConfig c;
    c.channels = channels;
    c.manualClock = true;
    c.seed = 7;
    c.portName = QStringLiteral("tst-e2e-%1").arg(QCoreApplication::applicationPid());
    return c;
}

QString label(QWidget *w, const char *name)
{
    return w->findChild<QLabel *>(QLatin1String(name))->text();
}

QString fileText(const QString &path)
{
    // What the writer thread has still to write counts as written.
    FileOperate::settle();
    // A missing or unreadable file reads as empty text, so the checks on it fail instead of
    // crashing.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(f.readAll());
}

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pollsReadsBackAndRunsACharge();
    void restartedProgramKeepsTheTestersStartStamp();
    void dropsAndCorruptionOnlyDelay();
    void silentChannelGoesOfflineThenFallsBack();
    void unplugClosesLinkAndClearsTiles();
    void renumberingBeyondTheConfiguredCountIsConfirmed();

private:
    void startSim(const SimConfig &cfg);
    void connectWindow();
    void startCharge(int ch);
    void runUntilStopped(int ch);

    std::unique_ptr<WorkDir> wd;
    std::unique_ptr<TesterSim> sim;
    std::unique_ptr<MainWindow> win;
};

void TestEndToEnd::init()
{
    // Debug output stays off unless VOLTARYX_DEBUG is set, which keeps the test log short.
    if (qEnvironmentVariableIsEmpty("VOLTARYX_DEBUG"))
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    wd.reset(new WorkDir);
}

void TestEndToEnd::cleanup()
{
    // Torn down in reverse order of creation: the window, then the simulator, then the working
    // folder.
    win.reset();
    if (sim)
        sim->shutdown();
    sim.reset();
    wd.reset();
}

void TestEndToEnd::startSim(const SimConfig &cfg)
{
    sim.reset(new TesterSim(cfg));
    QString error;
    QVERIFY2(sim->start(&error), qPrintable(error));
}

void TestEndToEnd::connectWindow()
{
    connectToPort(win.get(), sim->portPath());
}

// A start queued in the send records, as the set-up panel and START do.
void TestEndToEnd::startCharge(int ch)
{
    // A reference into the window's records, so the fields are changed in place and the window's
    // polling picks them up.
    CmdInfo &s = win->sendRecords()[ch];
    QTRY_COMPARE_WITH_TIMEOUT(s.cmd, 2, 60000); // read-back done
    s.chargingVol = 8.4;
    s.chargingCur = 1.5;
    s.endChargingCur = 0.2;
    s.dischargingVol = 5.4;
    s.dischargingCur = 1.5;
    s.func = 1;
    s.selected = true;
    // Setting cmd to 0 queues the new parameters. The wait below passes once the window has set
    // cmd back to 2.
    s.cmd = 0;
    QTRY_COMPARE_WITH_TIMEOUT(s.cmd, 2, 60000); // echo agreed
    QVERIFY(!win->engine()->startSelectedChannels(win->sendRecords(), win->replyRecords(), win->channelCount()));
}

void TestEndToEnd::runUntilStopped(int ch)
{
    SimChannel *c = sim->device().slot(ch);
    // Each step moves the simulated clock by 30 and waits 1 ms so the window can poll. After at
    // most 2000 steps the channel must have stopped.
    for (int i = 0; i < 2000 && c->state() == 1; ++i) {
        sim->advance(30);
        QTest::qWait(1);
    }
    QCOMPARE(c->state(), 0);
}

void TestEndToEnd::pollsReadsBackAndRunsACharge()
{
    // Four channels polled every 30 ms, the interval checked below.
    wd->writeConfig(4, 30);
    startSim(simConfig(4));
    sim->device().slot(2)->setSoc(0.85);
    win.reset(new MainWindow);
    win->show();
    QSignalSpy sent(win.get(), &MainWindow::sendCmd);
    QSignalSpy diy(win->engine(), &MainFuncHandler::sendGetDiyDataResult);
    connectWindow();
    QCOMPARE(win->pollTimer()->interval(), 30);

    // Every channel in turn.
    QTRY_VERIFY(sent.count() >= 8);
    for (int i = 0; i < 8; ++i)
        QCOMPARE(sent.at(i).at(0).toString().mid(3, 2).toInt(), i % 4 + 1);

    // The read-back of DIY 4, 5, 6 completes on every channel and agrees.
    QTRY_COMPARE_WITH_TIMEOUT(diy.count(), 12, 60000);
    QSet<QString> seen;
    for (const QList<QVariant> &r : diy) {
        QVERIFY(r.at(2).toBool());
        seen << QStringLiteral("%1/%2").arg(r.at(0).toUInt()).arg(r.at(1).toUInt());
    }
    QCOMPARE(seen.size(), 12);
    for (int ch = 1; ch <= 4; ++ch)
        QTRY_COMPARE(win->sendRecords()[ch].cmd, 2);

    // Tiles show what the tester reports.
    QTRY_VERIFY(win->tile(3)->voltage() > 5.0);
    Form_Dev *t3 = win->tile(3);
    // Below 10 V the tile shows three decimals, so the label must equal the simulator's voltage
    // formatted that way.
    QTRY_COMPARE(label(t3, "label_vol"), QString::number(sim->device().slot(3)->reportedVoltage(), 'f', 3));
    QCOMPARE(label(t3, "label_state"), QStringLiteral("stop"));
    QCOMPARE(t3->findChild<QLabel *>(QStringLiteral("label_channel"))->styleSheet(),
             QStringLiteral("QLabel{background-color: rgb(85,170,0)}"));

    // A start: parameters, run control, time stamp, run header.
    QSignalSpy started(win->engine(), &MainFuncHandler::sendStartChannel);
    win->tile(2)->setSelected(true);
    startCharge(2);
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 60000);
    QCOMPARE(started.at(0).at(0).toUInt(), 2u);
    // A started channel loses its selection, both in the record and on the tile.
    QVERIFY(!win->sendRecords()[2].selected);
    QVERIFY(!win->tile(2)->isSelected());
    QVERIFY(win->engine()->isRunOpen(2));
    QCOMPARE(sim->device().slot(2)->state(), 1);
    // At the start, the run header goes into zqdata000 with the start parameters in fixed widths.
    QVERIFY(fileText(QStringLiteral("./w_data/zqdata000.txt")).contains(QStringLiteral("+CH002,MAX100CUR001,08.400,01.50,05.400,01.50,充电,")));
    QTRY_COMPARE(label(win->tile(2), "label_state"), QStringLiteral("charge"));
    QCOMPARE(label(win->tile(2), "label_func"), QStringLiteral("charge"));

    // The tester ends the run; the window downloads it.
    runUntilStopped(2);
    const SimRun run = sim->device().slot(2)->lastRun();
    QVERIFY(run.records.size() >= 1);
    QTRY_VERIFY_WITH_TIMEOUT(!win->engine()->isRunOpen(2), 60000);
    QTRY_COMPARE(win->sendRecords()[2].cmd, 2);

    // The expected end time is the tester's start stamp plus the run length, not the PC's clock.
    const QString end = QDateTime::fromSecsSinceEpoch(qint64(run.startStamp) + run.seconds).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QString entries;
    // Each expected entry is "/01,subFunc,HHHMM,res,cap,". A record of 3725 s is 62 minutes, which
    // gives "00102"; a resistance of 12.5 gives "012.50".
    for (int i = run.records.size() - 1; i >= 0; --i) { // newest download first
        const SimWorkRecord &r = run.records[i];
        const int minutes = r.seconds / 60;
        entries += QStringLiteral("/%1,%2,%3%4,%5,%6,")
                       .arg(1, 2, 10, QLatin1Char('0'))
                       .arg(r.subFunc)
                       .arg(minutes / 60, 3, 10, QLatin1Char('0'))
                       .arg(minutes % 60, 2, 10, QLatin1Char('0'))
                       .arg(r.resMilliOhm, 6, 'f', 2, QLatin1Char('0'))
                       .arg(r.capAh, 6, 'f', 2, QLatin1Char('0'));
    }
    const QString data = fileText(QStringLiteral("./w_data/zqdata002.txt"));
    QVERIFY2(data.startsWith(QStringLiteral("+CH002,MAX100CUR001,08.400,01.50,05.400,01.50,充电,")), qPrintable(data));
    // The header's start is the PC's clock when the stamp was confirmed,
    // a moment after the stamp was made.
    const qint64 headerStart = QDateTime::fromString(data.section(QLatin1Char(','), 7, 7), QStringLiteral("yyyy-MM-dd hh:mm:ss")).toSecsSinceEpoch();
    // Fields 7 and 8 of the comma-separated header are the start and end times.
    QVERIFY(headerStart >= qint64(run.startStamp) && headerStart <= qint64(run.startStamp) + 3);
    QCOMPARE(data.section(QLatin1Char(','), 8, 8), end);
    // Everything from the first '/' on must equal the expected entries, newest first.
    QCOMPARE(data.mid(data.indexOf(QLatin1Char('/'))), entries);
    // The text between the second and third '+' of zqdata000 must be exactly CH002.
    QCOMPARE(fileText(QStringLiteral("./w_data/zqdata000.txt")).section(QLatin1Char('+'), 2, 2), QStringLiteral("CH002"));

    // When VOLTARYX_SCREENSHOTS names a folder, a picture of the window is saved there.
    if (!qEnvironmentVariableIsEmpty("VOLTARYX_SCREENSHOTS"))
        win->grab().save(qEnvironmentVariable("VOLTARYX_SCREENSHOTS") + QStringLiteral("/e2e-4ch.png"));
}

void TestEndToEnd::restartedProgramKeepsTheTestersStartStamp()
{
    wd->writeConfig(2, 30);
    startSim(simConfig(2));
    sim->device().slot(1)->setSoc(0.85);
    win.reset(new MainWindow);
    connectWindow();
    startCharge(1);
    QTRY_VERIFY_WITH_TIMEOUT(win->engine()->isRunOpen(1), 60000);
    const quint32 stamp = sim->device().slot(1)->reportedRun().startStamp;
    // A stamp this large is a real clock time, not zero or a counter.
    QVERIFY(stamp > 1600000000u);

    // The program goes away; the run ends meanwhile; the program comes back.
    win.reset();
    runUntilStopped(1);
    win.reset(new MainWindow);
    // A new window has no start time until it has read the tester.
    QCOMPARE(win->sendRecords()[1].startTime, 0u);
    connectWindow();
    QTRY_VERIFY_WITH_TIMEOUT(!win->engine()->isRunOpen(1), 60000);

    const SimRun run = sim->device().slot(1)->lastRun();
    const QString data = fileText(QStringLiteral("./w_data/zqdata001.txt"));
    const QString end = QDateTime::fromSecsSinceEpoch(qint64(stamp) + run.seconds).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QCOMPARE(data.section(QLatin1Char(','), 8, 8), end);
    // No date made from a zero stamp may appear in the file.
    QVERIFY(!data.contains(QStringLiteral("1970-")));
    // The copy of the housekeeping tick keeps the tester's stamp.
    QCOMPARE(win->sendRecords()[1].startTime, stamp);
    // Runs the housekeeping tick by hand instead of waiting for its timer.
    win->sysTimeHandler();
    QCOMPARE(win->replyRecords()[1].startTime, stamp);
    QVERIFY(label(win->tile(1), "label_startTime").startsWith(QStringLiteral("start:")));
}

void TestEndToEnd::dropsAndCorruptionOnlyDelay()
{
    wd->writeConfig(2, 30);
    SimConfig cfg = simConfig(2);
    // One frame in five is lost and one in five is corrupted; the longer timeouts leave time for
    // the repeats.
    cfg.rates.drop = 0.2;
    cfg.rates.corrupt = 0.2;
    startSim(cfg);
    sim->device().slot(2)->setSoc(0.85);
    win.reset(new MainWindow);
    QSignalSpy started(win->engine(), &MainFuncHandler::sendStartChannel);
    connectWindow();
    startCharge(2);
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 90000);
    runUntilStopped(2);
    QTRY_VERIFY_WITH_TIMEOUT(!win->engine()->isRunOpen(2), 90000);
    QVERIFY(sim->faultCount(SimFault::Drop) > 0);
    QVERIFY(sim->faultCount(SimFault::Corrupt) > 0);
    const QString data = fileText(QStringLiteral("./w_data/zqdata002.txt"));
    // The file must hold as many '/' entries as the tester recorded for the run.
    QCOMPARE(data.count(QLatin1Char('/')), sim->device().slot(2)->lastRun().records.size());
}

void TestEndToEnd::silentChannelGoesOfflineThenFallsBack()
{
    // The window has two channels, the tester only one: channel 2 never answers.
    wd->writeConfig(2, 30);
    startSim(simConfig(1));
    win.reset(new MainWindow);
    struct Poll { int counter; int cmdDigit; };
    QVector<Poll> polls;
    // A direct connection records the counter at the moment of each send to channel 2. The command
    // digit is character 5 of the line.
    connect(win.get(), &MainWindow::sendCmd, this, [&](const QString &line) {
        if (line.mid(3, 2) == QLatin1String("02"))
            polls.append({win->replyRecords()[2].connectCnt, line.mid(5, 1).toInt()});
    }, Qt::DirectConnection);
    connectWindow();
    // With two channels taking turns, 252 polls of channel 2 take a while, hence the three-minute
    // limit.
    QTRY_VERIFY_WITH_TIMEOUT(polls.size() >= 252, 180000);
    // The counter was 50 at connect: the 50th poll takes it to 0.
    QCOMPARE(polls[49].counter, 1);
    QCOMPARE(polls[50].counter, 0);
    // Display is switched on so that the tick repaints the tile; a yellow channel label is the
    // offline look.
    win->tile(2)->setDisplayEnabled(true);
    win->sysTimeHandler();
    QCOMPARE(win->tile(2)->findChild<QLabel *>(QStringLiteral("label_channel"))->styleSheet(),
             QStringLiteral("QLabel{background-color: rgb(255,255,0)}"));
    // 200 polls without a live link abandon the read-back.
    QCOMPARE(polls[248].cmdDigit, 7);
    QCOMPARE(polls[249].cmdDigit, 2);
    QCOMPARE(polls[251].cmdDigit, 2);
    // Channel 1 kept answering throughout.
    QVERIFY(win->replyRecords()[1].connectCnt > 0);
}

void TestEndToEnd::unplugClosesLinkAndClearsTiles()
{
    wd->writeConfig(2, 30);
    startSim(simConfig(2));
    win.reset(new MainWindow);
    connectWindow();
    QTRY_VERIFY(win->tile(1)->voltage() > 0.0);

    // Shutting the simulator down closes its pseudo-terminal, which the window must treat as a
    // pulled cable.
    sim->shutdown(); // the cable is pulled
    QTRY_VERIFY(!win->isPortOpen());
    // The tile is cleared to empty values and its placeholder state text.
    QCOMPARE(label(win->tile(1), "label_vol"), QString());
    QCOMPARE(label(win->tile(1), "label_state"), QStringLiteral("state"));
    QVERIFY(win->findChild<QPushButton *>(QStringLiteral("pushButton_connect"))->isEnabled());
    QVERIFY(!win->pollTimer()->isActive());

    // Plugged in again: connecting works as before.
    QString error;
    // The simulator restarts on the same path, so connectWindow() finds it again.
    QVERIFY2(sim->start(&error), qPrintable(error));
    connectWindow();
    QTRY_VERIFY_WITH_TIMEOUT(win->tile(1)->voltage() > 0.0, 10000);
    QCOMPARE(label(win->tile(1), "label_state"), QStringLiteral("stop"));
}

// The new number's acknowledgement comes from a channel the window does
// not poll; it still confirms the renumbering.
void TestEndToEnd::renumberingBeyondTheConfiguredCountIsConfirmed()
{
    wd->writeConfig(2, 30);
    startSim(simConfig(2));
    win.reset(new MainWindow);
    connectWindow();
    QTRY_COMPARE_WITH_TIMEOUT(win->sendRecords()[2].cmd, 2, 60000); // read-back done
    // Renumbers channel 2 to 40; cmd 4 marks the renumbering as pending until it is acknowledged.
    win->handleSetChannel(2, 40);
    QCOMPARE(win->sendRecords()[2].cmd, 4);
    QTRY_COMPARE_WITH_TIMEOUT(win->sendRecords()[2].cmd, 2, 10000);
    // newCh is reset to 0 once the tester confirms.
    QCOMPARE(int(win->sendRecords()[2].newCh), 0);
    // The simulator now answers on 40 and no longer on 2.
    QVERIFY(sim->device().channel(40));
    QVERIFY(!sim->device().channel(2));
}

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
