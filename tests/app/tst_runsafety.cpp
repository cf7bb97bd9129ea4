// No operator action, reconnection or link fault costs a finished run: the
// real main window and query window against the tester simulator on a
// pseudo-terminal, with the simulator holding a download midway.
#include "form_dev.h"
#include "mainfunchandler.h"
#include "fileoperate.h"
#include "mainwindow.h"
#include "queryform.h"
#include "testersim.h"
#include "windowfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

// Waits for the writer thread with settle() first, then reads the whole file as UTF-8; a file that
// cannot be opened comes back as an empty string, the same as an empty file.
QString fileText(const QString &path)
{
    // What the writer thread has still to write counts as written.
    FileOperate::settle();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(f.readAll());
}

QString dataPath(int ch)
{
    // The channel number is zero-padded to three digits, so channel 7 maps to
    // ./w_data/zqdata007.txt.
    return QStringLiteral("./w_data/zqdata%1.txt").arg(ch, 3, 10, QLatin1Char('0'));
}

QString directorySection(int ch)
{
    // Splits zqdata000.txt on '+'. A file that starts with '+' leaves section 0 empty, so section
    // ch is channel ch's run header: in "+CH001,…+CH002,…", section 1 is "CH001,…".
    return fileText(QStringLiteral("./w_data/zqdata000.txt")).section(QLatin1Char('+'), ch, ch);
}

} // namespace

// Each test slot starts its own simulator and main window on a pseudo-terminal; wire collects
// every line the simulator receives, so a test can check what the application sent to the tester.
class TestRunSafety : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function and each data row, so every case gets its own WorkDir and an
    // empty wire.
    void init();
    // Tears down in the reverse order of setup: window, then simulator, then work directory. sim
    // may still be null if a test failed before startSim.
    void cleanup();
    void downloadSurvives_data();
    void downloadSurvives();
    void startBeforeOldRunStored();
    void stopAllWhileDownloadsRun();

private:
    // With the manual clock, simulated time moves only through advance(). The fixed seed makes
    // runs repeat, and the PID in the port name keeps test processes that run side by side off
    // each other's port.
    void startSim(int channels);
    void makeWindow(int channels);
    void connectWindow();
    // A DIY run of `cycles` charge and discharge pairs (two records each),
    // started as the panel and START do; header gets its run header.
    void startDiyRun(int ch, int cycles, QString &header);
    void finishRun(int ch);
    void waitForHeld();
    // The run under `header` is in the channel's data file once, whole, with
    // nothing stray above it, and its header is closed.
    void checkStoredOnce(int ch, const QString &header, int records);
    // Each start time shows in the query window as the n-th newest run.
    void checkQueryWindow(int ch, const QStringList &startTimes);

    void click(const char *name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    void clickTile(int ch) { QTest::mouseClick(win->tile(ch), Qt::LeftButton); }
    QPushButton *button(const char *name) const { return win->findChild<QPushButton *>(QLatin1String(name)); }
    QString info() const { return win->findChild<QLabel *>(QStringLiteral("label_mainInfo"))->text(); }
    // Run-control lines for channel ch that reached the tester.
    int stopLines(int ch) const;

    std::unique_ptr<WorkDir> wd;
    std::unique_ptr<TesterSim> sim;
    std::unique_ptr<MainWindow> win;
    QList<QByteArray> wire;
};

void TestRunSafety::init()
{
    if (qEnvironmentVariableIsEmpty("VOLTARYX_DEBUG"))
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    wd.reset(new WorkDir);
    wire.clear();
}

void TestRunSafety::cleanup()
{
    win.reset();
    if (sim)
        sim->shutdown();
    sim.reset();
    wd.reset();
}

void TestRunSafety::startSim(int channels)
{
    SimConfig c;
    c.channels = channels;
    c.manualClock = true;
    c.seed = 5;
    c.portName = QStringLiteral("tst-safety-%1").arg(QCoreApplication::applicationPid());
    sim.reset(new TesterSim(c));
    // Every line the simulator receives is kept in arrival order; stopLines and wire.size() read
    // this list.
    connect(sim.get(), &TesterSim::lineReceived, this, [this](const QByteArray &l) { wire << l; });
    QString error;
    QVERIFY2(sim->start(&error), qPrintable(error));
}

void TestRunSafety::makeWindow(int channels)
{
    wd->writeConfig(channels, 30);
    win.reset(new MainWindow);
    win->show();
}

void TestRunSafety::connectWindow()
{
    connectToPort(win.get(), sim->portPath());
    // A failed check inside connectToPort returns only from that helper, so this stops here
    // instead of waiting a minute per channel on a dead port.
    if (QTest::currentTestFailed())
        return;
    // Channels are numbered from 1, so sendRecords() is indexed by channel number; each channel
    // gets its own 60 s wait.
    for (int ch = 1; ch <= win->channelCount(); ++ch)
        QTRY_VERIFY_WITH_TIMEOUT(win->sendRecords()[ch].cmd != 7, 60000); // read-back done
}

void TestRunSafety::startDiyRun(int ch, int cycles, QString &header)
{
    // s is a reference, so the edits below change the window's own record for the channel.
    CmdInfo &s = win->sendRecords()[ch];
    QTRY_COMPARE_WITH_TIMEOUT(s.cmd, 2, 60000);
    // Copies step 0, edits the copy and writes it back whole, so its other fields keep their
    // values.
    DiyStepInfo d = s.diySteps[0];
    d.diyFunc = 4;
    d.cycleEnable = true;
    d.cycleTimes = quint16(cycles);
    d.sleepTime = 0;
    d.replenishEnable = false;
    d.replenishVol = 0.0;
    d.cycleOrder = 12;
    d.chargingVol = 8.4;
    d.chargingCur = 1.5;
    d.endChargingCur = 0.2;
    d.dischargingVol = 5.4;
    d.dischargingCur = 1.5;
    s.diySteps[0] = d;
    s.func = 4;
    s.selected = true;
    s.cmd = 5;
    // Setting cmd to 5 hands the step to the window; the wait ends once the window has set cmd
    // back to 2.
    QTRY_COMPARE_WITH_TIMEOUT(s.cmd, 2, 60000); // the tester has the DIY data
    // The engine sees the records of every channel; s.selected set above is what includes channel
    // ch.
    QVERIFY(!win->engine()->startSelectedChannels(win->sendRecords(), win->replyRecords(), win->channelCount()));
    QTRY_VERIFY_WITH_TIMEOUT(win->engine()->isRunOpen(ch), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(s.cmd, 2, 60000);
    // Read only after the run is open, so the directory section already holds this run's header.
    header = directorySection(ch);
}

void TestRunSafety::finishRun(int ch)
{
    SimChannel *c = sim->device().slot(ch);
    // Each step advances simulated time by 30, up to 4000 steps, and qWait(1) lets serial traffic
    // flow between steps; if the channel is still not idle after that, the QCOMPARE below fails.
    for (int i = 0; i < 4000 && c->state() != 0; ++i) {
        sim->advance(30);
        QTest::qWait(1);
    }
    QCOMPARE(c->state(), 0);
}

void TestRunSafety::waitForHeld()
{
    // Returns once the application's download has asked for the record the simulator holds back.
    QTRY_VERIFY_WITH_TIMEOUT(sim->device().heldRequests() > 0, 60000);
}

int TestRunSafety::stopLines(int ch) const
{
    // For channel 1 the key is "01" + "10" = "0110", and for channel 50 it is "5010"; only the
    // four bytes from offset 3 of each wire line are compared.
    const QByteArray head = QByteArray::number(ch).rightJustified(2, '0') + "10";
    int n = 0;
    for (const QByteArray &l : wire)
        n += l.mid(3, 4) == head ? 1 : 0;
    return n;
}

void TestRunSafety::checkStoredOnce(int ch, const QString &header, int records)
{
    // The engine must close the run before the file is read; otherwise the file could be checked
    // while half written.
    QTRY_VERIFY_WITH_TIMEOUT(!win->engine()->isRunOpen(ch), 60000);
    const QString data = fileText(dataPath(ch));
    // A leading '+' means no text sits before the first run header.
    QVERIFY2(data.startsWith(QLatin1Char('+')), qPrintable(data.left(200)));
    // The trailing comma makes the header match only as a whole field, and count() == 1 rejects a
    // run stored twice.
    const QString tag = QLatin1Char('+') + header + QLatin1Char(',');
    QCOMPARE(data.count(tag), 1);
    const int at = data.indexOf(tag);
    const int next = data.indexOf(QLatin1Char('+'), at + 1);
    // The run's slice runs from its header to the next '+', or to the end of the file; the check
    // expects one '/' per record, so a two-cycle DIY run shows four.
    const QString record = data.mid(at, next < 0 ? -1 : next - at);
    QCOMPARE(record.count(QLatin1Char('/')), records);
    // No leftover-* file may remain in w_data.
    QVERIFY(QDir(QStringLiteral("w_data")).entryList({QStringLiteral("*.leftover-*")}).isEmpty());
}

void TestRunSafety::checkQueryWindow(int ch, const QStringList &startTimes)
{
    click("pushButton_dataQuery");
    auto *query = win->findChild<QueryForm *>();
    QVERIFY(query);
    QCOMPARE(int(query->runGroups()), startTimes.size());
    auto *table = query->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    const int count = win->channelCount();
    // Goto n shows (n + 1) × count rows, and channel ch of the n-th newest run sits at row n ×
    // count + ch − 1. With 2 channels, ch 1 and n 1, that is 4 rows and row 2. Column 7 must equal
    // field 7 of the run header.
    for (int n = 1; n <= startTimes.size(); ++n) {
        query->findChild<QLineEdit *>(QStringLiteral("lineEdit_queryGoto"))->setText(QString::number(n));
        QTest::mouseClick(query->findChild<QPushButton *>(QStringLiteral("pushButton_queryGoto")), Qt::LeftButton);
        QCOMPARE(table->rowCount(), (n + 1) * count);
        QCOMPARE(table->item(n * count + ch - 1, 7)->text(), startTimes.at(n - 1));
    }
    query->close();
    // The query window must really be destroyed, so a later findChild cannot pick up this stale
    // one.
    QTRY_VERIFY(!win->findChild<QueryForm *>());
}

// STOP during a download at its first, a middle and its last record, and
// a disconnection and connection in the middle of one: the run is stored
// once, whole, under its own header.
void TestRunSafety::downloadSurvives_data()
{
    // held is the record number the simulator withholds from the download; a two-cycle run has 4
    // records, so 1, 2–3 and 4 cover its first, middle and last.
    QTest::addColumn<bool>("reconnect");
    QTest::addColumn<int>("held");
    QTest::newRow("STOP at the first record") << false << 1;
    QTest::newRow("STOP at a middle record") << false << 2;
    QTest::newRow("STOP at the last record") << false << 4;
    QTest::newRow("reconnection at the first record") << true << 1;
    QTest::newRow("reconnection at a middle record") << true << 3;
}

void TestRunSafety::downloadSurvives()
{
    QFETCH(bool, reconnect);
    QFETCH(int, held);
    startSim(2);
    sim->device().slot(1)->setSoc(0.5);
    makeWindow(2);
    connectWindow();
    QString header;
    startDiyRun(1, 2, header);
    QVERIFY(!header.isEmpty());
    sim->device().holdRecord(1, held);
    finishRun(1);
    // Two cycles of one charge and one discharge record give the 4 expected records.
    QCOMPARE(sim->device().slot(1)->lastRun().records.size(), 4);
    waitForHeld();

    if (reconnect) {
        click("pushButton_disconnect");
        QTRY_VERIFY(!win->isPortOpen());
        // Released while disconnected, so the download has to resume over the new connection.
        sim->device().releaseRecords();
        connectToPort(win.get(), sim->portPath());
    } else {
        clickTile(1);
        QVERIFY(win->sendRecords()[1].selected);
        // Cleared just before STOP, so wire.size() and stopLines count only traffic sent after the
        // click.
        wire.clear();
        click("pushButton_stop");
        QVERIFY2(info().contains(QStringLiteral("channel 1: its run has ended and is being downloaded")),
                 qPrintable(info()));
        // Waits for more than 20 lines so that traffic after STOP has reached the tester before it
        // is checked that none was a run-control line for channel 1.
        QTRY_VERIFY(wire.size() > 20);
        QCOMPARE(stopLines(1), 0);
        // Released only after the STOP checks, so STOP was pressed while the download was held.
        sim->device().releaseRecords();
    }
    checkStoredOnce(1, header, 4);
    QCOMPARE(sim->device().slot(1)->state(), 0);
    checkQueryWindow(1, {header.section(QLatin1Char(','), 7)});
}

// START on a channel whose run is not stored yet is refused with a reason;
// once the run is stored, the next run starts and both are kept.
void TestRunSafety::startBeforeOldRunStored()
{
    startSim(2);
    sim->device().slot(1)->setSoc(0.5);
    makeWindow(2);
    connectWindow();
    QString first;
    startDiyRun(1, 1, first);
    QVERIFY(!first.isEmpty());
    // A one-cycle run has 2 records, so holding record 2 stops the download at its last record.
    sim->device().holdRecord(1, 2);
    finishRun(1);
    waitForHeld();

    click("pushButton_selectProfessionFunc");
    clickTile(1);
    QTRY_VERIFY_WITH_TIMEOUT(win->findChild<QLineEdit *>(QStringLiteral("lineEdit_chargingCur"))->isEnabled(), 60000);
    click("pushButton_setBatteryData");
    QVERIFY2(info().contains(QStringLiteral("channel 1: its last run is not stored yet")), qPrintable(info()));
    QTRY_VERIFY_WITH_TIMEOUT(button("pushButton_start")->isEnabled(), 10000);
    // Cleared so the next check proves that START itself, not the earlier refusal, wrote the
    // message.
    win->findChild<QLabel *>(QStringLiteral("label_mainInfo"))->clear();
    click("pushButton_start");
    QVERIFY2(info().contains(QStringLiteral("channel 1: its last run is not stored yet")), qPrintable(info()));
    // Half a second to send anything; the tester channel must stay idle and the directory header
    // unchanged, so no second run was opened.
    QTest::qWait(500);
    QCOMPARE(sim->device().slot(1)->state(), 0);
    QCOMPARE(directorySection(1), first);
    if (!qEnvironmentVariableIsEmpty("VOLTARYX_SCREENSHOTS"))
        win->grab().save(qEnvironmentVariable("VOLTARYX_SCREENSHOTS") + QStringLiteral("/runsafety-start-refused.png"));

    sim->device().releaseRecords();
    checkStoredOnce(1, first, 2);

    // Stored: the same operator steps start the next run.
    QVERIFY(win->tile(1)->isSelected());
    click("pushButton_setBatteryData");
    QTRY_COMPARE_WITH_TIMEOUT(win->sendRecords()[1].cmd, 2, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(button("pushButton_start")->isEnabled(), 10000);
    click("pushButton_start");
    QTRY_VERIFY_WITH_TIMEOUT(win->engine()->isRunOpen(1), 60000);
    const QString second = directorySection(1);
    QVERIFY(second.startsWith(QStringLiteral("CH001,MAX100CUR002,")));
    QTRY_COMPARE_WITH_TIMEOUT(win->sendRecords()[1].cmd, 2, 60000);
    finishRun(1);
    // Nothing is held now, so the expected record count comes from the simulator's own last run.
    checkStoredOnce(1, second, sim->device().slot(1)->lastRun().records.size());
    QCOMPARE(fileText(dataPath(1)).count(QLatin1Char('+') + first + QLatin1Char(',')), 1);
    // Newest first: the second run is goto 1 and the first run is goto 2.
    checkQueryWindow(1, {second.section(QLatin1Char(','), 7), first.section(QLatin1Char(','), 7)});
}

// STOP on all 99 channels while three downloads run, one held midway.
void TestRunSafety::stopAllWhileDownloadsRun()
{
    const QList<int> ended = {7, 50, 99};
    startSim(99);
    QStringList sections;
    // Channels without an ended run get a bare "CHnnn" section.
    for (int ch = 1; ch <= 99; ++ch)
        sections << QStringLiteral("CH%1").arg(ch, 3, 10, QLatin1Char('0'));
    for (int ch : ended) {
        SimChannel *c = sim->device().slot(ch);
        c->setSoc(0.5);
        // The run is started on the simulator directly, not through the window, which is built
        // later.
        QVERIFY(c->start(FuncCycle));
        finishRun(ch);
        c->setStartStamp(1797130800u + quint32(ch));
        // The seconds field is ch % 60, so the three start times differ: 7 gives "07", 50 gives
        // "50" and 99 gives "39".
        sections[ch - 1] = QStringLiteral("CH%1,MAX100CUR001,08.400,01.50,05.400,01.50,循环,2026-12-13 05:00:%2")
                               .arg(ch, 3, 10, QLatin1Char('0'))
                               .arg(ch % 60, 2, 10, QLatin1Char('0'));
    }
    QDir().mkpath(QStringLiteral("w_data"));
    {
        QFile f(QStringLiteral("w_data/zqdata000.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Written before the window exists, in the '+'-led layout that directorySection reads.
        f.write((QLatin1Char('+') + sections.join(QLatin1Char('+'))).toUtf8());
    }
    // Channel 50 is held at its second record; channels 7 and 99 can download freely.
    sim->device().holdRecord(50, 2);
    makeWindow(99);
    // Connects without connectWindow, so no per-channel read-back wait runs before the hold is
    // reached.
    connectToPort(win.get(), sim->portPath());
    waitForHeld();

    click("pushButton_selectProfessionFunc");
    click("pushButton_multipleSelectProfession");
    click("pushButton_multipleSelectProfession");
    for (int ch = 1; ch <= 99; ++ch)
        QVERIFY(win->sendRecords()[ch].selected);
    click("pushButton_stop");
    QVERIFY2(info().contains(QStringLiteral("its run has ended and is being downloaded")), qPrintable(info()));
    QCOMPARE(win->sendRecords()[50].cmd, 6);

    sim->device().releaseRecords();
    for (int ch : ended) {
        // Each ended channel is checked against its own section and its own record count from the
        // simulator.
        checkStoredOnce(ch, sections[ch - 1], sim->device().slot(ch)->lastRun().records.size());
        QCOMPARE(sim->device().slot(ch)->state(), 0);
    }
    // Channel 50, the held one, must show exactly one run in the query window.
    checkQueryWindow(50, {sections[49].section(QLatin1Char(','), 7)});
}

QTEST_MAIN(TestRunSafety)
#include "tst_runsafety.moc"
