// The curve window follows what the real main window records from the
// tester simulator: a cycle on one channel and a charge on another.
#include "formdatacurve.h"
#include "historyreader.h"
#include "mainfunchandler.h"
#include "mainwindow.h"
#include "mychartview.h"
#include "mylineseries.h"
#include "sqlitedatahandler.h"
#include "testersim.h"
#include "../app/windowfixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {

// Run seconds of every row of a table, in id order, read on a connection
// of the test's own.
QVector<double> tableTimes(const QString &base, const QString &table)
{
    // Stays empty when the file will not open or the query fails, so a table that is not there
    // compares as one with no rows.
    QVector<double> out;
    {
        // The connection has its own name, check, so it never shares a handle with the
        // application's connections. The inner block ends the QSqlDatabase and QSqlQuery objects
        // before removeDatabase runs, as Qt expects of a connection being removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(QStringLiteral("w_zqvmdb/%1.db").arg(base));
        if (db.open()) {
            QSqlQuery q(db);
            // The table name goes in double quotes as an SQL identifier. Rows come in id order
            // because checkChannel compares them with the drawn series element by element.
            q.exec(QStringLiteral("select tim from \"%1\" order by id").arg(table));
            while (q.next())
                out << q.value(0).toDouble();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return out;
}

// Turns each x back into whole run seconds. The comparison in checkChannel needs x times 60 to
// equal the stored tim, so a point at x 0.5 gives qRound(30.0) = 30.
QVector<double> seriesTimes(const QVector<QPointF> &points)
{
    QVector<double> out;
    for (const QPointF &p : points)
        out << qRound(p.x() * 60.0);
    return out;
}

// Comma-joined values for the failure message of checkChannel.
QString describe(const QVector<double> &v)
{
    QStringList l;
    for (double d : v)
        l << QString::number(d);
    return l.join(QLatin1Char(','));
}

} // namespace

// Drives a real MainWindow against a TesterSim on its own port and checks the curve window against
// the rows the recorder writes.
class TestCurveEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void liveCurvesFollowTheRecorder();

private:
    void startRun(int ch, int func);
    void checkChannel(FormDataCurve *w, int ch);

    // cleanup resets these in reverse: the window, then the simulator, then the work folder.
    std::unique_ptr<WorkDir> wd;
    std::unique_ptr<TesterSim> sim;
    std::unique_ptr<MainWindow> win;
};

void TestCurveEndToEnd::init()
{
    // Debug logging is silenced unless VOLTARYX_DEBUG is set, in which case the filter rules are
    // left as they are.
    if (qEnvironmentVariableIsEmpty("VOLTARYX_DEBUG"))
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    wd.reset(new WorkDir);
    // sqlChannelInfoList is global and read by the window, so each entry is set back to a default
    // SqlChannelInfo before every test.
    for (SqlChannelInfo &p : sqlChannelInfoList)
        p = SqlChannelInfo();
}

void TestCurveEndToEnd::cleanup()
{
    // The window goes first, then the simulator is shut down, then every database connection left
    // is released and removed, so the work folder is removed last.
    win.reset();
    if (sim)
        sim->shutdown();
    sim.reset();
    HistoryReader::releaseConnections();
    for (const QString &c : QSqlDatabase::connectionNames())
        QSqlDatabase::removeDatabase(c);
    wd.reset();
}

// Waits for the channel's send record to read cmd 2, writes the run parameters, then sets cmd to 0
// and waits for 2 again. Cycle and charge differ only in discharge voltage, 8.0 or 5.4, and
// replenish voltage, 8.2 or 0.0.
void TestCurveEndToEnd::startRun(int ch, int func)
{
    CmdInfo &s = win->sendRecords()[ch];
    QTRY_COMPARE_WITH_TIMEOUT(s.cmd, 2, 60000);
    s.chargingVol = 8.4;
    s.chargingCur = 1.5;
    s.endChargingCur = 0.2;
    s.dischargingVol = func == FuncCycle ? 8.0 : 5.4;
    s.dischargingCur = 1.5;
    s.replenishVol = func == FuncCycle ? 8.2 : 0.0;
    s.func = func;
    s.selected = true;
    s.cmd = 0;
    QTRY_COMPARE_WITH_TIMEOUT(s.cmd, 2, 60000);
}

// The channel's curve holds exactly the rows of the table being recorded.
void TestCurveEndToEnd::checkChannel(FormDataCurve *w, int ch)
{
    // The lambda reads the series anew on every retry, so the comparison follows the points as
    // live drawing adds them.
    MyChartView *view = w->chartView();
    auto s = [view, ch] { return view->points(quint16(ch), CurveStore::Voltage); };
    const SqlChannelInfo &pub = sqlChannelInfoList[ch];
    // Retries for up to 20 s until the drawn seconds equal the stored tim column element by
    // element; on failure the message lists both.
    QTRY_VERIFY2_WITH_TIMEOUT(seriesTimes(s()) == tableTimes(pub.databaseName, pub.tableName),
                              qPrintable(QStringLiteral("channel %1 table %2: drawn %3, stored %4")
                                             .arg(ch).arg(pub.tableName, describe(seriesTimes(s())),
                                                  describe(tableTimes(pub.databaseName, pub.tableName)))),
                              20000);
}

void TestCurveEndToEnd::liveCurvesFollowTheRecorder()
{
    wd->writeConfig(3, 30);
    SimConfig cfg;
    cfg.channels = 3;
    // With a manual clock, device time moves only through sim->advance, so each loop step below is
    // 5 s of run time.
    cfg.manualClock = true;
    cfg.seed = 5;
    // The port name carries the process id, so concurrent runs of this test do not share a port.
    cfg.portName = QStringLiteral("tst-curve-e2e-%1").arg(QCoreApplication::applicationPid());
    sim.reset(new TesterSim(cfg));
    QString error;
    QVERIFY2(sim->start(&error), qPrintable(error));
    sim->device().slot(1)->setSoc(0.97);
    sim->device().slot(2)->setSoc(0.5);
    win.reset(new MainWindow);
    // connectToPort checks with QTest macros, which return only from the helper, so the test stops
    // here itself when one of them has failed.
    connectToPort(win.get(), sim->portPath());
    if (QTest::currentTestFailed())
        return;

    win->findChild<QPushButton *>("pushButton_dataCurve")->click();
    auto *w = win->findChild<FormDataCurve *>();
    QVERIFY(w);

    // Both channels are set up before the engine is asked to start the selected ones. The test
    // then waits for each channel's workState to read 1.
    startRun(1, FuncCycle);
    startRun(2, FuncCharge);
    QVERIFY(!win->engine()->startSelectedChannels(win->sendRecords(), win->replyRecords(), win->channelCount()));
    QTRY_COMPARE_WITH_TIMEOUT(sqlChannelInfoList[1].workState, 1, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(sqlChannelInfoList[2].workState, 1, 60000);

    // Device time in 5 s steps until the cycle has turned to its discharge
    // and drawn a while there; the curves keep up at every step.
    int afterTurn = 0;
    // At most 600 steps, 3000 s of device time. Once the cycle's procedureCount reaches 2, the
    // loop runs six more steps and stops.
    for (int i = 0; i < 600 && afterTurn < 6; ++i) {
        const int secs = sim->device().slot(2)->runSeconds() + 5;
        sim->advance(5);
        const CmdInfo &r = win->replyRecords()[2];
        // Waits until channel 2's reply shows a run time of at least secs, computed as hour*3600 +
        // minute*60 + second (0:02:05 gives 125), or until its state is no longer 1.
        QTRY_VERIFY_WITH_TIMEOUT(r.hour * 3600 + r.minute * 60 + r.second >= secs || r.state != 1, 20000);
        if (sqlChannelInfoList[1].procedureCount >= 2)
            ++afterTurn;
        // Curves are checked on every fifth step before the turn and on every step after it.
        if (i % 5 == 0 || afterTurn > 0) {
            checkChannel(w, 1);
            checkChannel(w, 2);
            if (QTest::currentTestFailed())
                return;
        }
    }
    QVERIFY2(afterTurn >= 6, "the cycle never turned to its discharge");
    // The recorder's current table for channel 1 is now its F002 table.
    QCOMPARE(sqlChannelInfoList[1].tableName.left(4), QStringLiteral("F002"));
    QVERIFY(w->chartView()->pointCount(2) > 10);
    QVERIFY(w->chartView()->pointCount(1) >= 2);
    // Drawn after the turn: the discharge curve starts at its own zero.
    QCOMPARE(w->chartView()->points(1, CurveStore::Voltage).at(0).x(), 0.0);
    QTRY_VERIFY(!w->channelBox(1)->isHidden());
    // Channel 3 was never started, and its box stays hidden.
    QVERIFY(w->channelBox(3)->isHidden());
    // A picture for a look by eye: VOLTARYX_SHOTS=<folder>.
    const QString shots = qEnvironmentVariable("VOLTARYX_SHOTS");
    if (!shots.isEmpty())
        w->grab().save(shots + QStringLiteral("/curve-live.png"));

    // The live procedure list: previous shows the cycle's charge while the
    // channel is held off live drawing; next returns to the newest procedure.
    const QString cycleBase = sqlChannelInfoList[1].databaseName;
    // checkPlotEndInfo refreshes the window's copy of the recorder's names before previous is
    // pressed.
    w->checkPlotEndInfo();
    w->findChild<QPushButton *>("pushButton_previous")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w->isPlotting(), 20000);
    QCOMPARE(w->procedureList().size(), 2);
    // There is one list entry for channel 1 holding both procedure tables. Previous selects index
    // 0, the charge table, and locks channel 1 only.
    QCOMPARE(w->procedureList()[0].tableNames, (QStringList{"C001_CH001_03", "F002_CH001_03"}));
    QCOMPARE(w->processNum(), 0);
    QVERIFY(w->isChannelLocked(1));
    QVERIFY(!w->isChannelLocked(2));
    QCOMPARE(seriesTimes(w->chartView()->points(1, CurveStore::Voltage)), tableTimes(cycleBase, QStringLiteral("C001_CH001_03")));
    if (!shots.isEmpty())
        w->grab().save(shots + QStringLiteral("/curve-previous.png"));
    // Next returns to index 1 and unlocks channel 1, and the curves again match the tables being
    // recorded.
    w->findChild<QPushButton *>("pushButton_next")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w->isPlotting(), 20000);
    QCOMPARE(w->processNum(), 1);
    QVERIFY(!w->isChannelLocked(1));
    checkChannel(w, 1);
    checkChannel(w, 2);

    // Unchecking hides the three series.
    w->channelBox(2)->click();
    // Only channel 2's voltage, current and capacity series are hidden; channel 1 keeps showing.
    QTRY_VERIFY(!w->chartView()->voltageSeries(2)->isVisible());
    QVERIFY(!w->chartView()->currentSeries(2)->isVisible());
    QVERIFY(!w->chartView()->capacitySeries(2)->isVisible());
    QVERIFY(w->chartView()->voltageSeries(1)->isVisible());

    // Clearing the chart leaves every recorded row where it was.
    const QString base1 = sqlChannelInfoList[1].databaseName;
    // Delete empties channel 1's drawn points at once, while its table keeps every row and both
    // run files remain.
    const QString table1 = sqlChannelInfoList[1].tableName;
    const QVector<double> stored = tableTimes(base1, table1);
    w->findChild<QPushButton *>("pushButton_delete")->click();
    QCOMPARE(w->chartView()->pointCount(1), 0);
    QCOMPARE(tableTimes(base1, table1), stored);
    QCOMPARE(QDir(QStringLiteral("w_zqvmdb")).entryList({QStringLiteral("*.db")}).size(), 2);

    // Closing releases the window; the next one starts live again.
    QPointer<FormDataCurve> old = w;
    w->findChild<QPushButton *>("pushButton_close")->click();
    QTRY_VERIFY(old.isNull());
    win->findChild<QPushButton *>("pushButton_dataCurve")->click();
    w = win->findChild<FormDataCurve *>();
    // The window created by the next click is live, not in history mode, and one more 5 s step is
    // drawn as the table grows.
    QVERIFY(w && !w->isHistoryMode());
    sim->advance(5);
    checkChannel(w, 1);
    QVERIFY(w->chartView()->pointCount(1) >= 2);
}

QTEST_MAIN(TestCurveEndToEnd)
#include "tst_curve_e2e.moc"
