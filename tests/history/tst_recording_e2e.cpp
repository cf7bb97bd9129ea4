// The real main window records what the tester simulator reports on a
// pseudo-terminal; the databases are read back and checked against it.
#include "mainfunchandler.h"
#include "mainwindow.h"
#include "sqlitedatahandler.h"
#include "testersim.h"
#include "../app/windowfixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// What the simulator reports for a channel at one moment.
struct Snap
{
    int state = 0;
    int phase = 0;
    int seconds = 0;
    double vol = 0.0;
    double cur = 0.0;
    double cap = 0.0;
};

// This reads one moment of a simulated channel. The values are rounded to the precision used on
// the line, so they match what the recorder was sent.
Snap snap(const SimChannel *c)
{
    Snap s;
    s.state = c->state();
    s.phase = c->phase();
    s.seconds = c->runSeconds();
    // As they travel on the line.
    s.vol = QString::number(c->reportedVoltage(), 'f', 3).toDouble();
    s.cur = QString::number(c->reportedCurrent(), 'f', 2).toDouble();
    s.cap = QString::number(c->displayCapAh(), 'f', 3).toDouble();
    return s;
}

// The reply's run time in seconds, for comparison with the simulator's runSeconds.
int runTime(const CmdInfo &r)
{
    return r.hour * 3600 + r.minute * 60 + r.second;
}

// This is the same row format as in the recorder tests: id|procedure|vol|cur|tim|cap, with each
// number rounded to three decimals.
QString rowText(quint32 id, int proc, double vol, double cur, quint64 tim, double cap)
{
    auto n = [](double v) { return QVariant(QString::number(v, 'f', 3).toDouble()).toString(); };
    return QStringLiteral("%1|%2|%3|%4|%5|%6").arg(id).arg(proc).arg(n(vol), n(cur)).arg(tim).arg(n(cap));
}

using Tables = QList<QPair<QString, QStringList>>; // in creation order

Tables readDatabase(const QString &base)
{
    Tables out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(QStringLiteral("w_zqvmdb/%1.db").arg(base));
        if (db.open()) {
            QSqlQuery q(db);
            // Tables are compared by position with expectedTables, so the order of this list
            // counts.
            for (const QString &t : db.tables(QSql::Tables)) {
                QStringList rows;
                q.exec(QStringLiteral("select id, procedure, vol, cur, tim, cap from \"%1\" order by id").arg(t));
                while (q.next())
                    rows << QStringLiteral("%1|%2|%3|%4|%5|%6")
                                .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                     q.value(3).toString(), q.value(4).toString(), q.value(5).toString());
                out << qMakePair(t, rows);
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return out;
}

// The tables a run must leave when a reply arrived at every 5 s of device
// time: a new table on every change between charging and discharging.
Tables expectedTables(const QVector<Snap> &snaps, int ch, int func)
{
    Tables out;
    int phase = 0;
    quint16 proc = 0;
    quint32 lastId = 0;
    quint64 lastTim = 0;
    for (const Snap &s : snaps) {
        // The first snap that is not running adds the end row to the last table. It has id lastId
        // + 1 and the last sample's tim, and it stops the walk.
        if (s.state != 1) {
            out.last().second << rowText(lastId + 1, 1, s.vol, s.cur, lastTim, s.cap);
            break;
        }
        // A change into phase 1 or 2 opens a table with the next procedure count. Phase 3 keeps
        // the current table open.
        if ((s.phase == 1 || s.phase == 2) && s.phase != phase) {
            phase = s.phase;
            ++proc;
            out << qMakePair(SqliteDataHandler::tableName(phase, proc, quint16(ch), func),
                             QStringList{rowText(0, proc, s.vol, 0, 0, 0)});
            // These two values are reset so that a phase change with no later sample does not
            // reuse the previous table's id and time.
            lastId = 0;
            lastTim = 0;
        }
        // A snap at 0 s or with zero voltage stores no sample. Otherwise the id is seconds / 5;
        // for example, 35 s gives id 7.
        if (s.seconds > 0 && s.vol != 0.0) {
            lastId = quint32(s.seconds / 5);
            lastTim = quint64(s.seconds);
            out.last().second << rowText(lastId, 1, s.vol, s.cur, lastTim, s.cap);
        }
    }
    return out;
}

} // namespace

class TestRecordingEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void runsLeaveTheRowsTheTesterReported_data();
    void runsLeaveTheRowsTheTesterReported();
    void fastClockKeepsTheRowsOnTheGrid();

private:
    void startSim(const SimConfig &cfg);
    void connectWindow();
    void startRun(int ch, int func);

    std::unique_ptr<WorkDir> wd;
    std::unique_ptr<TesterSim> sim;
    std::unique_ptr<MainWindow> win;
};

void TestRecordingEndToEnd::init()
{
    if (qEnvironmentVariableIsEmpty("VOLTARYX_DEBUG"))
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    wd.reset(new WorkDir);
    // The globals are reset because sqlChannelInfoList keeps its state between tests.
    for (SqlChannelInfo &p : sqlChannelInfoList)
        p = SqlChannelInfo();
}

void TestRecordingEndToEnd::cleanup()
{
    // The window is destroyed before the simulator is shut down and before the connections and the
    // work folder are removed.
    win.reset();
    if (sim)
        sim->shutdown();
    sim.reset();
    for (const QString &c : QSqlDatabase::connectionNames())
        QSqlDatabase::removeDatabase(c);
    wd.reset();
}

void TestRecordingEndToEnd::startSim(const SimConfig &cfg)
{
    sim.reset(new TesterSim(cfg));
    QString error;
    QVERIFY2(sim->start(&error), qPrintable(error));
}

void TestRecordingEndToEnd::connectWindow()
{
    connectToPort(win.get(), sim->portPath());
}

// A start queued in the send records, as the set-up panel and START do.
void TestRecordingEndToEnd::startRun(int ch, int func)
{
    CmdInfo &s = win->sendRecords()[ch];
    // Setting cmd to 0 below waits for cmd to reach 2 again. Only then is the start issued, so the
    // values set here are in place first.
    QTRY_COMPARE_WITH_TIMEOUT(s.cmd, 2, 60000); // read-back done
    s.chargingVol = 8.4;
    s.chargingCur = 1.5;
    s.endChargingCur = 0.2;
    // Short procedures: the cycle discharges to 8.0 V and tops up to 8.2 V.
    s.dischargingVol = func == FuncCycle ? 8.0 : 5.4;
    s.dischargingCur = 1.5;
    s.replenishVol = func == FuncCycle ? 8.2 : 0.0;
    s.func = func;
    s.selected = true;
    s.cmd = 0;
    QTRY_COMPARE_WITH_TIMEOUT(s.cmd, 2, 60000); // echo agreed
    // The test expects startSelectedChannels to return false for this start.
    QVERIFY(!win->engine()->startSelectedChannels(win->sendRecords(), win->replyRecords(), win->channelCount()));
}

void TestRecordingEndToEnd::runsLeaveTheRowsTheTesterReported_data()
{
    QTest::addColumn<int>("func");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<int>("tables");
    QTest::newRow("charge") << int(FuncCharge) << QStringLiteral("C") << 1;
    QTest::newRow("cycle") << int(FuncCycle) << QStringLiteral("A") << 3;
}

void TestRecordingEndToEnd::runsLeaveTheRowsTheTesterReported()
{
    QFETCH(int, func);
    QFETCH(QString, letter);
    QFETCH(int, tables);
    const int ch = 1;
    wd->writeConfig(1, 30);
    SimConfig cfg;
    cfg.channels = 1;
    // The simulator's time moves only through advance, so each 5 s step can be checked before the
    // next one.
    cfg.manualClock = true;
    cfg.seed = 7;
    // The process id in the port name keeps runs of this test on one machine from sharing a port.
    cfg.portName = QStringLiteral("tst-rec-e2e-%1").arg(QCoreApplication::applicationPid());
    startSim(cfg);
    SimChannel *c = sim->device().slot(ch);
    c->setSoc(0.97);
    win.reset(new MainWindow);
    connectWindow();

    // The clock is taken on both sides of the start, with one second of margin. The time in the
    // database name must fall in between.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    startRun(ch, func);
    QTRY_COMPARE_WITH_TIMEOUT(sqlChannelInfoList[ch].workState, 1, 60000);
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    QVector<Snap> snaps{snap(c)};
    QCOMPARE(snaps[0].state, 1);

    // Device time moves in steps of 5 s; each step is seen by the window
    // before the next one.
    for (int i = 0; i < 2000 && c->state() == 1; ++i) {
        sim->advance(5);
        const Snap s = snap(c);
        snaps << s;
        const CmdInfo &r = win->replyRecords()[ch];
        // Each step waits until the window's reply shows the simulator's state and, while running,
        // its time. This keeps every 5 s sample in order.
        QTRY_VERIFY2_WITH_TIMEOUT(r.state == s.state && (s.state != 1 || runTime(r) == s.seconds),
                                  qPrintable(QStringLiteral("step %1: reply state %2 time %3 phase %4, tester state %5 time %6 phase %7, cmd %8")
                                                 .arg(i).arg(r.state).arg(runTime(r)).arg(r.phase).arg(s.state).arg(s.seconds).arg(s.phase)
                                                 .arg(win->sendRecords()[ch].cmd) + (win->isPortOpen() ? QString() : QStringLiteral(", port closed"))),
                                  10000);
    }
    QCOMPARE(c->state(), 0);
    QTRY_COMPARE(sqlChannelInfoList[ch].workState, 0);

    const SqlChannelInfo &pub = sqlChannelInfoList[ch];
    // The name is the letter, then 14 digits for the start time, then _CH1_, then func as two
    // digits.
    const QRegularExpression name(QStringLiteral("^%1(\\d{14})_CH1_%2$").arg(letter).arg(func, 2, 10, QLatin1Char('0')));
    const QRegularExpressionMatch m = name.match(pub.databaseName);
    QVERIFY2(m.hasMatch(), qPrintable(pub.databaseName));
    const QDateTime start = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMddhhmmss"));
    QVERIFY(start >= before && start <= after);
    // The folder holds exactly one database, so a run never splits into several files.
    QCOMPARE(QDir(QStringLiteral("w_zqvmdb")).entryList({QStringLiteral("*.db")}, QDir::Files),
             QStringList{pub.databaseName + QStringLiteral(".db")});

    const Tables expected = expectedTables(snaps, ch, func);
    const Tables got = readDatabase(pub.databaseName);
    QCOMPARE(expected.size(), tables);
    QCOMPARE(got.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(got[i].first, expected[i].first);
        QCOMPARE(got[i].second, expected[i].second);
    }
    QCOMPARE(pub.tableName, expected.last().first);
    // The first table must have real content: row 0 plus more than nine samples.
    QVERIFY(expected.first().second.size() > 10);
}

// With the simulator on its own clock, replies land wherever they land: the
// rows still sit on the 5 s grid of device time and end with the end marker.
void TestRecordingEndToEnd::fastClockKeepsTheRowsOnTheGrid()
{
    const int ch = 2;
    wd->writeConfig(2, 30);
    SimConfig cfg;
    cfg.channels = 2;
    // The simulator runs on its own clock at speed 30, so replies are not synchronised with the
    // window.
    cfg.speed = 30.0;
    cfg.seed = 11;
    cfg.portName = QStringLiteral("tst-rec-fast-%1").arg(QCoreApplication::applicationPid());
    startSim(cfg);
    SimChannel *c = sim->device().slot(ch);
    c->setSoc(0.97);
    win.reset(new MainWindow);
    connectWindow();
    startRun(ch, FuncCharge);
    QTRY_COMPARE_WITH_TIMEOUT(sqlChannelInfoList[ch].workState, 1, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(c->state(), 0, 120000);
    const CmdInfo &r = win->replyRecords()[ch];
    QTRY_VERIFY2_WITH_TIMEOUT(sqlChannelInfoList[ch].workState == 0,
                              qPrintable(QStringLiteral("reply state %1 cnt %2 cmd %3%4")
                                             .arg(r.state).arg(r.connectCnt).arg(win->sendRecords()[ch].cmd)
                                             .arg(win->isPortOpen() ? QString() : QStringLiteral(", port closed"))),
                              10000);

    const Tables got = readDatabase(sqlChannelInfoList[ch].databaseName);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].first, QStringLiteral("C001_CH002_01"));
    const QStringList rows = got[0].second;
    // How many grid slots a reply hits depends on the machine's load; the
    // layout of the rows does not.
    QVERIFY2(rows.size() >= 3, qPrintable(QString::number(rows.size())));
    QVERIFY(rows.first().startsWith(QStringLiteral("0|1|")));
    qint64 lastId = 0;
    qint64 lastTim = 0;
    for (int i = 1; i < rows.size(); ++i) {
        const QStringList f = rows[i].split(QLatin1Char('|'));
        const qint64 id = f[0].toLongLong();
        const qint64 tim = f[4].toLongLong();
        QVERIFY(id > lastId);
        QCOMPARE(f[1], QStringLiteral("1"));
        if (i == rows.size() - 1) {
            // The end marker follows the last sample and keeps its time.
            QCOMPARE(id, lastId + 1);
            QCOMPARE(tim, lastTim);
        } else {
            // Every sample sits on the grid, with tim five times its id. Its voltage lies between
            // the discharge voltage of 5.4 V and the charge voltage of 8.4 V set in startRun.
            QCOMPARE(tim, id * 5);
            const double vol = f[2].toDouble();
            QVERIFY(vol > 5.4 && vol <= 8.4);
        }
        lastId = id;
        lastTim = tim;
    }
    // No stored time goes past the simulator's own last run time.
    QVERIFY(lastTim <= c->lastRun().seconds);
}

QTEST_MAIN(TestRecordingEndToEnd)
#include "tst_recording_e2e.moc"
