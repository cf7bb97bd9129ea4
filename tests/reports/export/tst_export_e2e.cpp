// Runs recorded end to end: the real main window records a charge, a cycle
// and a balance that the tester simulator runs on a pseudo-terminal, then
// downloads the finished runs. The export of both is read back with a plain
// CSV reader and held against the databases, the data files and the tester.
#include "csvreader.h"
#include "exporttool.h"
#include "mainfunchandler.h"
#include "mainwindow.h"
#include "runexport.h"
#include "sqlitedatahandler.h"
#include "summaryexport.h"
#include "testersim.h"
#include "../../app/windowfixture.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {

struct Stored
{
    QString table;
    int phase = 0;
    int number = 0;
    QList<QVariantList> rows; // id, vol, cur, tim, cap; in id order
};

// Read with plain SQL, not through the store.
QList<Stored> readDatabase(const QString &base)
{
    QList<Stored> out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(QStringLiteral("w_zqvmdb/%1.db").arg(base));
        if (db.open()) {
            QStringList tables = db.tables(QSql::Tables);
            // "C001_CH001_01": the procedure number follows the phase letter.
            std::sort(tables.begin(), tables.end(), [](const QString &a, const QString &b) { return a.mid(1) < b.mid(1); });
            QSqlQuery q(db);
            for (const QString &t : tables) {
                Stored s;
                s.table = t;
                s.phase = t.startsWith(QLatin1Char('C')) ? 1 : 2;
                s.number = t.mid(1, 3).toInt();
                q.exec(QStringLiteral("select id, vol, cur, tim, cap from \"%1\" order by id").arg(t));
                while (q.next())
                    s.rows << QVariantList{q.value(0), q.value(1), q.value(2), q.value(3), q.value(4)};
                out << s;
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return out;
}

QString fixed(double v, int decimals)
{
    QString t = QString::number(v, 'f', decimals);
    return t.toDouble() == 0.0 ? QString::number(0.0, 'f', decimals) : t;
}

int runTime(const CmdInfo &r)
{
    return r.hour * 3600 + r.minute * 60 + r.second;
}

struct Job
{
    int ch;
    int func;
    QString funcName;
};

const QList<Job> kJobs{{1, FuncCharge, QStringLiteral("充电")},
                       {2, FuncCycle, QStringLiteral("循环")},
                       {3, FuncBalance, QStringLiteral("均衡")}};

} // namespace

class TestExportEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void runRowsEqualTheStoredRows_data();
    void runRowsEqualTheStoredRows();
    void summariesEqualTheDataFiles_data();
    void summariesEqualTheDataFiles();

private:
    void startRun(int ch, int func);

    std::unique_ptr<WorkDir> wd;
    std::unique_ptr<TesterSim> sim;
    std::unique_ptr<MainWindow> win;
    QDateTime base;
    qint64 elapsed = 0;
};

void TestExportEndToEnd::startRun(int ch, int func)
{
    CmdInfo &s = win->sendRecords()[ch];
    QTRY_COMPARE_WITH_TIMEOUT(s.cmd, 2, 60000); // read-back done
    // Short procedures: the cycle discharges to 8.0 V and tops up to 8.2 V;
    // the balance (its voltage in the charge field) discharges to 8.2 V.
    s.chargingVol = func == FuncBalance ? 8.2 : 8.4;
    s.chargingCur = 1.5;
    s.endChargingCur = 0.2;
    s.dischargingVol = func == FuncCycle ? 8.0 : 5.4;
    s.dischargingCur = 1.5;
    s.replenishVol = func == FuncCycle ? 8.2 : 0.0;
    s.func = func;
    s.selected = true;
    s.cmd = 0;
    QTRY_COMPARE_WITH_TIMEOUT(s.cmd, 2, 60000); // echo agreed
}

// Records the three runs once; the test functions check the exports.
void TestExportEndToEnd::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("VOLTARYX_DEBUG"))
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    wd.reset(new WorkDir);
    wd->writeConfig(3, 30);
    SimConfig cfg;
    cfg.channels = 3;
    cfg.manualClock = true;
    cfg.seed = 5;
    cfg.portName = QStringLiteral("tst-export-e2e-%1").arg(QCoreApplication::applicationPid());
    sim.reset(new TesterSim(cfg));
    QString error;
    QVERIFY2(sim->start(&error), qPrintable(error));
    for (const Job &j : kJobs)
        sim->device().slot(j.ch)->setSoc(0.97);
    win.reset(new MainWindow);
    // The balance samples by the computer's clock: let it follow the tester's.
    base = QDateTime::currentDateTime();
    win->historyStore().setClock([this] { return base.addSecs(elapsed); });
    connectToPort(win.get(), sim->portPath());
    QVERIFY(!QTest::currentTestFailed());

    for (const Job &j : kJobs) {
        startRun(j.ch, j.func);
        QVERIFY(!QTest::currentTestFailed());
    }
    QVERIFY(!win->engine()->startSelectedChannels(win->sendRecords(), win->replyRecords(), win->channelCount()));
    for (const Job &j : kJobs)
        QTRY_COMPARE_WITH_TIMEOUT(sqlChannelInfoList[j.ch].workState, 1, 60000);

    // Device time moves in steps of 5 s; the window sees each step on every
    // channel before the next one.
    auto running = [this] {
        for (const Job &j : kJobs)
            if (sim->device().slot(j.ch)->state() == 1)
                return true;
        return false;
    };
    for (int i = 0; i < 3000 && running(); ++i) {
        elapsed += 5;
        sim->advance(5);
        for (const Job &j : kJobs) {
            const SimChannel *c = sim->device().slot(j.ch);
            const CmdInfo &r = win->replyRecords()[j.ch];
            QTRY_VERIFY_WITH_TIMEOUT(r.state == c->state() && (c->state() != 1 || runTime(r) == c->runSeconds()), 10000);
        }
    }
    QVERIFY(!running());
    for (const Job &j : kJobs) {
        QTRY_COMPARE_WITH_TIMEOUT(sqlChannelInfoList[j.ch].workState, 0, 10000);
        // The finished run is downloaded into the channel's data file.
        const QString path = QStringLiteral("w_data/zqdata%1.txt").arg(j.ch, 3, 10, QLatin1Char('0'));
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QString text;
                return FileOperate::readText(text, path) && MainFuncHandler::parseHistory(text).size() == 1;
            }(),
            60000);
    }
    // Both exports, from the program's working folder.
    QString out;
    QString err;
    QTextStream o(&out);
    QTextStream e(&err);
    QCOMPARE(runExportTool({QStringLiteral("."), QStringLiteral("-o"), QStringLiteral("bdf")}, o, e, false), 0);
    QCOMPARE(runExportTool({QStringLiteral("--summary"), QStringLiteral("."), QStringLiteral("-o"), QStringLiteral("runs")}, o, e, false), 0);
    QVERIFY2(err.isEmpty(), qPrintable(err));
    QCOMPARE(QDir(QStringLiteral("bdf")).entryList(QDir::Files).size(), 3);
    QCOMPARE(QDir(QStringLiteral("runs")).entryList(QDir::Files).size(), 3);
}

void TestExportEndToEnd::cleanupTestCase()
{
    win.reset();
    if (sim)
        sim->shutdown();
    sim.reset();
    for (const QString &c : QSqlDatabase::connectionNames())
        QSqlDatabase::removeDatabase(c);
    wd.reset();
}

void TestExportEndToEnd::runRowsEqualTheStoredRows_data()
{
    QTest::addColumn<int>("job");
    QTest::addColumn<int>("procedures");
    QTest::newRow("charge") << 0 << 1;
    QTest::newRow("cycle") << 1 << 3;
    QTest::newRow("balance") << 2 << 1;
}

void TestExportEndToEnd::runRowsEqualTheStoredRows()
{
    QFETCH(int, job);
    QFETCH(int, procedures);
    const Job j = kJobs[job];
    const QString dbName = sqlChannelInfoList[j.ch].databaseName;
    int func = 0;
    QDateTime start;
    quint16 channel = 0;
    QVERIFY(SqliteDataHandler::parseDatabaseName(dbName, func, start, channel));
    QCOMPARE(int(channel), j.ch);
    QCOMPARE(func, j.func);
    const QList<Stored> stored = readDatabase(dbName);
    QCOMPARE(stored.size(), procedures);

    bool ok = false;
    const QList<QStringList> csv = readCsv(QStringLiteral("bdf/") + RunExport::fileName(QStringLiteral("Voltaryx"), channel, start), &ok);
    QVERIFY(ok);
    QCOMPARE(csv.value(0), RunExport::header());

    // Expected: the run's start row and every sampled row, in procedure and
    // id order; the current signed by the procedure's direction.
    QStringList expected;
    int negative = 0;
    for (const Stored &s : stored) {
        for (const QVariantList &r : s.rows) {
            const quint32 id = r[0].toUInt();
            const quint64 tim = r[3].toULongLong();
            const bool start0 = id == 0 && s.number == 1;
            if (!start0 && !(id > 0 && id == tim / 5))
                continue;
            const double cur = (s.phase == 2 ? -1 : 1) * std::abs(r[2].toDouble());
            negative += cur < 0;
            expected << QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(tim)
                            .arg(start.toSecsSinceEpoch() + qint64(tim))
                            .arg(fixed(r[1].toDouble(), 3), fixed(cur, 3))
                            .arg(s.number)
                            .arg(fixed(r[4].toDouble(), 3));
        }
    }
    QStringList got;
    qint64 lastTime = -1;
    int lastStep = 0;
    QList<int> cycles;
    for (int i = 1; i < csv.size(); ++i) {
        const QStringList &f = csv[i];
        QCOMPARE(f.size(), csv[0].size());
        got << QStringList{f[0], f[1], f[2], f[3], f[4], f[6]}.join(QLatin1Char('|'));
        // Time never runs back; steps only go up.
        QVERIFY(f[0].toLongLong() >= lastTime);
        QVERIFY(f[4].toInt() >= lastStep);
        lastTime = f[0].toLongLong();
        if (f[4].toInt() != lastStep)
            cycles << f[5].toInt();
        lastStep = f[4].toInt();
        // Cumulative capacities never fall.
        if (i > 1) {
            QVERIFY(f[7].toDouble() >= csv[i - 1][7].toDouble());
            QVERIFY(f[8].toDouble() >= csv[i - 1][8].toDouble());
        }
    }
    QVERIFY(expected.size() > 10);
    QCOMPARE(got, expected);
    if (j.func == FuncCharge)
        QCOMPARE(negative, 0);
    else
        QVERIFY(negative > 10); // the cycle's discharge; the balance discharges to 8.2 V
    if (j.func == FuncCycle)
        QCOMPARE(cycles, (QList<int>{1, 1, 2})); // charge, discharge, then a new cycle's charge
    // What the run charged in all: the last rows of its charging procedures.
    double charged = 0.0;
    for (const Stored &s : stored)
        if (s.phase == 1)
            charged += s.rows.last()[4].toDouble();
    const QStringList &last = csv.last();
    if (stored.last().phase == 1)
        QVERIFY(qAbs(last[7].toDouble() - (charged - stored.last().rows.last()[4].toDouble() + last[6].toDouble())) < 1e-9 + 5e-4);
}

void TestExportEndToEnd::summariesEqualTheDataFiles_data()
{
    QTest::addColumn<int>("job");
    QTest::newRow("charge") << 0;
    QTest::newRow("cycle") << 1;
    QTest::newRow("balance") << 2;
}

void TestExportEndToEnd::summariesEqualTheDataFiles()
{
    QFETCH(int, job);
    const Job j = kJobs[job];
    const SimRun &run = sim->device().slot(j.ch)->lastRun();
    QVERIFY(!run.records.isEmpty());
    QString raw;
    QVERIFY(FileOperate::readText(raw, QStringLiteral("w_data/zqdata%1.txt").arg(j.ch, 3, 10, QLatin1Char('0'))));

    const QList<QStringList> csv = readCsv(QStringLiteral("runs/") + SummaryExport::fileName(QStringLiteral("Voltaryx"), j.ch));
    QCOMPARE(csv.value(0), SummaryExport::header());
    QCOMPARE(csv.size() - 1, run.records.size());
    for (int k = 0; k < run.records.size(); ++k) {
        const QStringList &f = csv[k + 1];
        const SimWorkRecord &rec = run.records[k];
        QCOMPARE(f[0], QString::number(j.ch));
        QCOMPARE(f[1], QStringLiteral("1"));
        QCOMPARE(f[2], j.funcName);
        // The run header's values and times as the data file holds them.
        for (int v = 3; v <= 6; ++v)
            QVERIFY2(raw.contains(QStringLiteral("%1").arg(f[v].toDouble(), v % 2 ? 6 : 5, 'f', v % 2 ? 3 : 2, QLatin1Char('0'))),
                     qPrintable(f[v]));
        QVERIFY(raw.contains(QStringLiteral(",%1,%2,").arg(f[7], f[8])));
        QVERIFY(QDateTime::fromString(f[7], QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid());
        // Each procedure as the tester stored it, in the order it ran.
        QCOMPARE(f[9], QString::number(k + 1));
        // The record carries the function in one digit: a balance reads 0.
        QCOMPARE(f[10], QString::number(j.func <= 9 ? j.func : 0));
        QCOMPARE(f[11], QString::number(rec.subFunc));
        QCOMPARE(f[12], QString::number(rec.seconds / 60));
        QVERIFY2(qAbs(f[13].toDouble() - rec.capAh) <= 0.0051, qPrintable(f[13]));
        QVERIFY2(qAbs(f[14].toDouble() - rec.resMilliOhm) <= 0.0051, qPrintable(f[14]));
    }
}

QTEST_MAIN(TestExportEndToEnd)
#include "tst_export_e2e.moc"
