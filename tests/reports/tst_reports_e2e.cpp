// The query and report windows opened from the real main window, over
// data files written by real downloads from the tester simulator.
#include "filedialogs.h"
#include "formmakepdf.h"
#include "mainfunchandler.h"
#include "mainwindow.h"
#include "queryform.h"
#include "reportfixture.h"
#include "testersim.h"
#include "windowfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

// The simulator gets the given channel count, a manual clock the test advances itself, and seed
// 11. Its port name carries the process id, so test processes running side by side get distinct
// names.
SimConfig simConfig(int channels)
{
    SimConfig c;
    c.channels = channels;
    c.manualClock = true;
    c.seed = 11;
    c.portName = QStringLiteral("tst-reports-%1").arg(QCoreApplication::applicationPid());
    return c;
}

// Builds the expected run-time cell from a simulated record. Leftover seconds are dropped, hours
// are padded to 3 characters and minutes to 2 digits: 18420 seconds give 307 minutes, "  5h07".
QString runTimeText(const SimWorkRecord &r)
{
    const int minutes = r.seconds / 60;
    return QStringLiteral("%1h%2").arg(minutes / 60, 3).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

class TestReportsEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void buttonsOpenOneWindowEachAndReleaseIt();
    void downloadedRunsInQueryAndReport();
    void largestDataFileTakesNewRuns();

private:
    void startSim(const SimConfig &cfg);
    void startRun(int ch, int func);
    void runUntilStopped(int ch);
    void click(QWidget *w, const char *name) { QTest::mouseClick(w->findChild<QPushButton *>(QLatin1String(name)), Qt::LeftButton); }

    // cleanup releases these in reverse order: window, then simulator, then wd.
    std::unique_ptr<WorkDir> wd;
    std::unique_ptr<TesterSim> sim;
    std::unique_ptr<MainWindow> win;
};

void TestReportsEndToEnd::init()
{
    // Debug output is turned off unless VOLTARYX_DEBUG is set to a non-empty value.
    if (qEnvironmentVariableIsEmpty("VOLTARYX_DEBUG"))
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    wd.reset(new WorkDir);
}

void TestReportsEndToEnd::cleanup()
{
    // saveFileHook() returns a reference to a hook that outlives the test. Clearing it stops one
    // test's save path from answering a later test's dialog.
    FileDialogs::saveFileHook() = nullptr;
    // The main window goes first, before the simulator is shut down and before the WorkDir is
    // released.
    win.reset();
    if (sim)
        sim->shutdown();
    sim.reset();
    wd.reset();
}

void TestReportsEndToEnd::startSim(const SimConfig &cfg)
{
    sim.reset(new TesterSim(cfg));
    QString error;
    // If the start fails, QVERIFY2 records the simulator's own error text but returns only from
    // this helper. Callers check currentTestFailed after connecting.
    QVERIFY2(sim->start(&error), qPrintable(error));
}

// The set-up and START of the console, written into the send record.
void TestReportsEndToEnd::startRun(int ch, int func)
{
    // s is a reference, so the edits below change the window's own send record.
    CmdInfo &s = win->sendRecords()[ch];
    QTRY_COMPARE_WITH_TIMEOUT(s.cmd, 2, 60000);
    QSignalSpy started(win->engine(), &MainFuncHandler::sendStartChannel);
    s.chargingVol = 8.4;
    s.chargingCur = 1.5;
    s.endChargingCur = 0.2;
    s.dischargingVol = 5.4;
    s.dischargingCur = 1.5;
    s.func = func;
    s.selected = true;
    // Setting cmd to 0 with the new values, then waiting for it to return to 2, comes before
    // startSelectedChannels is called.
    s.cmd = 0;
    QTRY_COMPARE_WITH_TIMEOUT(s.cmd, 2, 60000);
    // The start call is expected to return false, after which sendStartChannel must fire exactly
    // once.
    QVERIFY(!win->engine()->startSelectedChannels(win->sendRecords(), win->replyRecords(), win->channelCount()));
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 60000);
    QVERIFY(win->engine()->isRunOpen(ch));
    // The simulated clock runs far ahead of the housekeeping tick: let one
    // tick see the channel running before its run can end.
    QTRY_COMPARE_WITH_TIMEOUT(int(win->replyRecords()[ch].state), 1, 60000);
    win->sysTimeHandler();
}

void TestReportsEndToEnd::runUntilStopped(int ch)
{
    SimChannel *c = sim->device().slot(ch);
    // Advances the simulated clock by 30 at a time while the channel is running, for at most 4000
    // steps. qWait(1) lets the window's event loop run between steps.
    for (int i = 0; i < 4000 && c->state() == 1; ++i) {
        sim->advance(30);
        QTest::qWait(1);
    }
    // If the step cap was reached, the channel is still running and this check fails.
    QCOMPARE(c->state(), 0);
    // Next the engine must close the run, and cmd must return to 2, which the next startRun waits
    // for.
    QTRY_VERIFY2_WITH_TIMEOUT(!win->engine()->isRunOpen(ch), qPrintable(QStringLiteral("run of channel %1 still open").arg(ch)), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(win->sendRecords()[ch].cmd, 2, 60000);
}

void TestReportsEndToEnd::buttonsOpenOneWindowEachAndReleaseIt()
{
    // Three channels, so each window is expected to show three rows.
    wd->writeConfig(3, 50);
    win.reset(new MainWindow);
    win->show();
    for (const char *button : {"pushButton_dataQuery", "pushButton_dataOutput"}) {
        const bool query = QByteArray(button) == "pushButton_dataQuery";
        // count is evaluated afresh at each call and counts the live children of the chosen window
        // type.
        auto count = [&] {
            return query ? win->findChildren<QueryForm *>().size() : win->findChildren<FormMakePDF *>().size();
        };
        click(win.get(), button);
        QCOMPARE(count(), 1);
        QPointer<QWidget> first = query ? static_cast<QWidget *>(win->findChild<QueryForm *>())
                                        : static_cast<QWidget *>(win->findChild<FormMakePDF *>());
        QVERIFY(first->isVisible());
        QCOMPARE(first->parentWidget(), win.get());
        QCOMPARE(first->findChild<QTableWidget *>(QStringLiteral("tableWidget"))->rowCount(), 3);
        // After hiding, a second click must show the same window again, not create a second one.
        first->hide();
        click(win.get(), button);
        QCOMPARE(count(), 1);
        QVERIFY(first->isVisible());

        // Closing deletes the window, so the QPointer turns null, and the next click creates a
        // fresh one.
        first->close();
        QTRY_VERIFY(first.isNull());
        QCOMPARE(count(), 0);
        click(win.get(), button);
        QCOMPARE(count(), 1);
        // The report is closed through its cancel button, and the query window through close();
        // both must leave no window behind.
        if (!query)
            click(win->findChild<FormMakePDF *>(), "pushButton_cancel");
        else
            win->findChild<QueryForm *>()->close();
        QTRY_COMPARE(count(), 0);
    }
}

void TestReportsEndToEnd::downloadedRunsInQueryAndReport()
{
    wd->writeConfig(3, 30);
    startSim(simConfig(3));
    win.reset(new MainWindow);
    win->show();
    connectToPort(win.get(), sim->portPath());
    // connectToPort records its failures with QtTest, so the test stops here rather than running
    // without a link.
    if (QTest::currentTestFailed())
        return;

    // Channel 1: a cycle (a charge and a discharge entry). Channel 2: two
    // charges. Channel 3: nothing.
    sim->device().slot(1)->setSoc(0.9);
    startRun(1, 3);
    sim->device().slot(2)->setSoc(0.8);
    startRun(2, 1);
    runUntilStopped(1);
    // Both channels run at the same time. runUntilStopped(2) keeps advancing the clock after
    // channel 1 has stopped.
    runUntilStopped(2);
    const SimRun cycle = sim->device().slot(1)->lastRun();
    const SimRun firstCharge = sim->device().slot(2)->lastRun();
    // Channel 2's second run starts only after its first has stopped, giving it two runs in its
    // data file.
    sim->device().slot(2)->setSoc(0.7);
    startRun(2, 1);
    runUntilStopped(2);
    const SimRun secondCharge = sim->device().slot(2)->lastRun();
    QCOMPARE(cycle.records.size(), 2);
    QCOMPARE(firstCharge.records.size(), 1);
    QCOMPARE(secondCharge.records.size(), 1);

    // Polling goes on while the windows are open.
    click(win.get(), "pushButton_dataQuery");
    auto *query = win->findChild<QueryForm *>();
    QVERIFY(query);
    QVERIFY(win->pollTimer()->isActive());
    QTableWidget *t = query->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    QCOMPARE(t->rowCount(), 3);
    // runGroups 2 comes from channel 2's two runs. Channels 1 and 2 each hold 2 entries.
    QCOMPARE(query->runGroups(), quint16(2));
    QCOMPARE(query->entryCount(1), 2u);
    QCOMPARE(query->entryCount(2), 2u);

    // The newest entry of the cycle is its discharge (downloaded last).
    const QString data1 = readText(QStringLiteral("w_data/zqdata001.txt"));
    // Counting comma fields from 0, field 0 is "+CH001", 1 is MAX100CUR, 2 to 5 are the set-up
    // values and 6 is the function. Fields 7 and 8 are therefore the start and stop time of the
    // file's first run.
    const QString start1 = data1.section(QLatin1Char(','), 7, 7);
    const QString end1 = data1.section(QLatin1Char(','), 8, 8);
    QCOMPARE(t->item(0, 1)->text(), QStringLiteral("cycle"));
    QCOMPARE(t->item(0, 2)->text(), QStringLiteral("   1-discharge"));
    QCOMPARE(t->item(0, 3)->text(), QStringLiteral("8.400"));
    QCOMPARE(t->item(0, 7)->text(), start1);
    QCOMPARE(t->item(0, 8)->text(), end1);
    // Row 0 shows the cycle's second record, its discharge.
    QCOMPARE(t->item(0, 9)->text(), runTimeText(cycle.records.at(1)));
    QCOMPARE(t->item(0, 10)->text(), QStringLiteral("%1").arg(cycle.records.at(1).capAh, 6, 'f', 2));
    QCOMPARE(t->item(0, 11)->text(), QStringLiteral("%1").arg(cycle.records.at(1).resMilliOhm, 6, 'f', 2));
    QCOMPARE(t->item(1, 1)->text(), QStringLiteral("charge"));
    QCOMPARE(t->item(1, 9)->text(), runTimeText(secondCharge.records.at(0)));
    // The charge row takes the red foreground.
    QCOMPARE(t->item(1, 1)->foreground().color(), QColor(255, 0, 0));
    QCOMPARE(t->item(2, 1)->text(), QString());

    // One entry back: the cycle's charge, and channel 2's first run.
    click(query, "pushButton_queryPrevious");
    QCOMPARE(query->findChild<QLabel *>(QStringLiteral("label_queryInfo"))->text(),
             QStringLiteral("current data is the previous[  2]times!"));
    QCOMPARE(t->item(0, 2)->text(), QStringLiteral("   1-charge"));
    QCOMPARE(t->item(0, 10)->text(), QStringLiteral("%1").arg(cycle.records.at(0).capAh, 6, 'f', 2));
    // Channel 2's newest run holds one entry, so one step back reaches its first charge.
    QCOMPARE(t->item(1, 9)->text(), runTimeText(firstCharge.records.at(0)));
    if (!qEnvironmentVariableIsEmpty("VOLTARYX_SCREENSHOTS"))
        query->grab().save(qEnvironmentVariable("VOLTARYX_SCREENSHOTS") + QStringLiteral("/queryform-sim.png"));
    query->close();
    // The query window must be gone before the report window opens.
    QTRY_VERIFY(win->findChildren<QueryForm *>().isEmpty());

    // The report: the newest entry of each channel, exported and read back.
    click(win.get(), "pushButton_dataOutput");
    auto *report = win->findChild<FormMakePDF *>();
    QVERIFY(report);
    QTableWidget *rt = report->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    // One row per channel. Row 0 shows channel 1's newest entry, the discharge, with the start
    // time read from the file.
    QCOMPARE(rt->rowCount(), 3);
    QCOMPARE(rt->item(0, 1)->text(), QStringLiteral("discharge"));
    QCOMPARE(rt->item(0, 2)->text(), start1);
    QCOMPARE(rt->item(1, 1)->text(), QStringLiteral("charge"));
    QCOMPARE(rt->item(1, 5)->text(), QStringLiteral("%1").arg(secondCharge.records.at(0).capAh, 6, 'f', 2));
    QVERIFY(win->pollTimer()->isActive());
    if (!qEnvironmentVariableIsEmpty("VOLTARYX_SCREENSHOTS"))
        report->grab().save(qEnvironmentVariable("VOLTARYX_SCREENSHOTS") + QStringLiteral("/formmakepdf-sim.png"));

    // The hook answers the save dialog with a path that has no suffix. The export is expected to
    // write path + ".pdf".
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("zq_pdf/sim-report"));
    FileDialogs::saveFileHook() = [path](const QString &, const QString &, const QString &) { return path; };
    click(report, "pushButton_outputPdf");
    QVERIFY(QFileInfo::exists(path + QStringLiteral(".pdf")));
    if (!havePoppler())
        QSKIP("pdftotext not installed");
    bool ok = false;
    const QString text = popplerRun(QStringLiteral("pdftotext"), {path + QStringLiteral(".pdf"), QStringLiteral("-")}, &ok);
    QVERIFY2(ok, qPrintable(text));
    // Whitespace is collapsed before splitting, so cells that pdftotext breaks across lines still
    // match word by word.
    const QStringList words = text.simplified().split(QLatin1Char(' '));
    const QList<QStringList> rows = report->reportRows();
    // Four rows: the header plus three channels. The header is skipped below and checked only
    // through "channal" and "Report".
    QCOMPARE(rows.size(), 4);
    QVERIFY(words.contains(QStringLiteral("channal")) && words.contains(QStringLiteral("Report")));
    for (const QStringList &row : rows.mid(1))
        for (const QString &cell : row)
            for (const QString &w : cell.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts))
                QVERIFY2(words.contains(w), qPrintable(w + QStringLiteral(" missing in:\n") + text));
    if (!qEnvironmentVariableIsEmpty("VOLTARYX_SCREENSHOTS")) {
        QFile::remove(qEnvironmentVariable("VOLTARYX_SCREENSHOTS") + QStringLiteral("/sim-report.pdf"));
        QFile::copy(path + QStringLiteral(".pdf"), qEnvironmentVariable("VOLTARYX_SCREENSHOTS") + QStringLiteral("/sim-report.pdf"));
    }
    // Cancel must release the report window.
    click(report, "pushButton_cancel");
    QTRY_VERIFY(win->findChildren<FormMakePDF *>().isEmpty());
}

// A data file near the largest the program writes (99 runs of the largest
// download) takes new runs whole, in place, and every run stays in the
// query window and the report.
void TestReportsEndToEnd::largestDataFileTakesNewRuns()
{
    // One entry of the synthetic file. Each run repeats it kLargestDownload times.
    const QString entry = QStringLiteral("/01,1,00130,045.50,001.25,");
    QString text;
    text.reserve(int(MainFuncHandler::kLargestDataFile));
    // Runs are written from 99 down to 1, newest first. The run number fills the MAX100CUR field
    // with three digits, and run % 60 becomes the start seconds, so run 2 starts at 08:00:02.
    for (int run = 99; run >= 1; --run)
        text += QStringLiteral("+CH001,MAX100CUR%1,08.400,01.50,05.400,01.50,充电,2026-01-01 08:00:%2,"
                               "2026-01-01 09:00:00,")
                    .arg(run, 3, 10, QLatin1Char('0'))
                    .arg(run % 60, 2, 10, QLatin1Char('0'))
            + entry.repeated(MainFuncHandler::kLargestDownload);
    QVERIFY(writeText(QStringLiteral("w_data/zqdata001.txt"), text));
    const qint64 before = QFileInfo(QStringLiteral("w_data/zqdata001.txt")).size();
    // Confirms the synthetic file really reaches the size of 99 of the largest downloads.
    QVERIFY(before > 99 * MainFuncHandler::kLargestDownload * MainFuncHandler::kLargestEntry);
    // Frees the large string before the main window starts.
    text.clear();

    wd->writeConfig(2, 30);
    startSim(simConfig(2));
    win.reset(new MainWindow);
    win->show();
    connectToPort(win.get(), sim->portPath());
    if (QTest::currentTestFailed())
        return;
    for (int run = 100; run <= 101; ++run) {
        sim->device().slot(1)->setSoc(0.6);
        startRun(1, 1);
        runUntilStopped(1);
        const QString data = readText(QStringLiteral("w_data/zqdata001.txt"));
        // After each run the new run leads the file. arg(run) needs no padding because 100 and 101
        // already have three digits.
        QVERIFY(data.startsWith(QStringLiteral("+CH001,MAX100CUR%1,").arg(run)));
        // The file holds 100 '+' markers after both runs: 99 + 1 after run 100, and still 100
        // after run 101, so the oldest run gave way.
        QCOMPARE(data.count(QLatin1Char('+')), 100);
        // The new run holds one '/'-led entry per simulated record.
        QCOMPARE(data.section(QLatin1Char('+'), 1, 1).count(QLatin1Char('/')),
                 sim->device().slot(1)->lastRun().records.size());
    }
    // Nothing split off or moved aside, no notice.
    QCOMPARE(QDir(QStringLiteral("w_data")).entryList({QStringLiteral("zqdata001.txt*")}),
             QStringList{QStringLiteral("zqdata001.txt")});
    QVERIFY(!win->findChild<QLabel *>(QStringLiteral("label_mainInfo"))->text().contains(QStringLiteral("w_data")));

    click(win.get(), "pushButton_dataQuery");
    auto *query = win->findChild<QueryForm *>();
    QVERIFY(query);
    // Channel 1 now holds 100 runs, and nothing over a limit is reported.
    QCOMPARE(query->runGroups(), quint16(100));
    QCOMPARE(query->findChild<QLabel *>(QStringLiteral("label_queryInfo"))->text(), QStringLiteral("updata success!"));
    // Goto 100 appends its block after the two channel rows, so row 2 is channel 1's oldest run.
    // Run 1 is gone, so that row is run 2.
    query->findChild<QLineEdit *>(QStringLiteral("lineEdit_queryGoto"))->setText(QStringLiteral("100"));
    click(query, "pushButton_queryGoto");
    QTableWidget *t = query->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    QCOMPARE(t->item(2, 7)->text(), QStringLiteral("2026-01-01 08:00:02")); // run 2, the oldest kept
    query->close();
    QTRY_VERIFY(win->findChildren<QueryForm *>().isEmpty());

    click(win.get(), "pushButton_dataOutput");
    auto *report = win->findChild<FormMakePDF *>();
    QVERIFY(report);
    // The report counts the same 100 runs.
    QCOMPARE(report->runGroups(), 100u);
    click(report, "pushButton_cancel");
    QTRY_VERIFY(win->findChildren<FormMakePDF *>().isEmpty());
}

QTEST_MAIN(TestReportsEndToEnd)
#include "tst_reports_e2e.moc"
