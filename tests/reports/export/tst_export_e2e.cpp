// Runs recorded end to end: the real main window records a charge, a
// discharge, a cycle, a balance and a DIY program that the tester simulator
// runs on a pseudo-terminal, then downloads the finished runs. The exports
// are read back with a plain CSV reader and held against the databases, the
// data files and the tester, at three simulator speeds: the faster the
// tester against the polling, the more time passes between the last sample
// of a step and the reply that ends it.
#include "csvreader.h"
#include "exporttool.h"
#include "mainfunchandler.h"
#include "mainwindow.h"
#include "runexport.h"
#include "sqlitedatahandler.h"
#include "summaryexport.h"
#include "testersim.h"
#include "../../app/windowfixture.h"

#include <QJsonDocument>
#include <QJsonObject>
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
    QString english;
    double soc;
};

const QList<Job> kJobs{{1, FuncCharge, QStringLiteral("充电"), QStringLiteral("charge"), 0.98},
                       {2, FuncDischarge, QStringLiteral("放电"), QStringLiteral("discharge"), 0.97},
                       {3, FuncCycle, QStringLiteral("循环"), QStringLiteral("cycle"), 0.98},
                       {4, FuncBalance, QStringLiteral("均衡"), QStringLiteral("balance"), 0.96},
                       {5, FuncDiy1, QString(), QStringLiteral("DIY1"), 0.98}};

// Device seconds the window lets pass between two looks at the tester: at
// speed 1 it sees every second, at 30 and 120 only every few.
int stepFor(int speed)
{
    return speed == 1 ? 1 : speed == 30 ? 4 : 17;
}

} // namespace

class TestExportEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanupTestCase();
    void runsKeepEveryReading_data();
    void runsKeepEveryReading();
    void summariesEqualTheDataFiles_data();
    void summariesEqualTheDataFiles();

private:
    void record(int speed);
    void startRun(const Job &j);
    void tearDown();

    int recordedSpeed = 0;
    std::unique_ptr<WorkDir> wd;
    std::unique_ptr<TesterSim> sim;
    std::unique_ptr<MainWindow> win;
    QDateTime base;
    qint64 elapsed = 0;
};

void TestExportEndToEnd::init()
{
    if (qEnvironmentVariableIsEmpty("VOLTARYX_DEBUG"))
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
}

void TestExportEndToEnd::startRun(const Job &j)
{
    CmdInfo &s = win->sendRecords()[j.ch];
    QTRY_COMPARE_WITH_TIMEOUT(s.cmd, 2, 60000); // read-back done
    // Short procedures near the top of the cell: charges end at 0.4 A,
    // discharges stop at 8.15 V (the cycle's at 8.2 V, then it tops up to
    // 8.35 V), the balance (its level in the charge field) comes down to
    // 8.2 V, and the DIY program charges, rests a minute and discharges.
    s.chargingVol = j.func == FuncBalance ? 8.2 : 8.4;
    s.chargingCur = 1.5;
    s.endChargingCur = 0.4;
    s.dischargingVol = j.func == FuncCycle ? 8.2 : 8.15;
    s.dischargingCur = 1.5;
    s.replenishVol = j.func == FuncCycle ? 8.35 : 0.0;
    s.func = j.func;
    s.selected = true;
    if (j.func == FuncDiy1) {
        DiyStepInfo d = SimChannel::defaultDiyBlock(FuncDiy1);
        d.endChargingCur = 0.4;
        d.dischargingVol = 8.2;
        s.diySteps[0] = d;
        s.cmd = 5;
    } else {
        s.cmd = 0;
    }
    QTRY_COMPARE_WITH_TIMEOUT(s.cmd, 2, 60000); // echo agreed
}

void TestExportEndToEnd::tearDown()
{
    win.reset();
    if (sim)
        sim->shutdown();
    sim.reset();
    for (const QString &c : QSqlDatabase::connectionNames())
        QSqlDatabase::removeDatabase(c);
    wd.reset();
    recordedSpeed = 0;
}

// Records the five runs once per speed and exports them.
void TestExportEndToEnd::record(int speed)
{
    if (recordedSpeed == speed)
        return;
    tearDown();
    wd.reset(new WorkDir);
    wd->writeConfig(kJobs.size(), 30);
    SimConfig cfg;
    cfg.channels = kJobs.size();
    cfg.manualClock = true;
    cfg.seed = 5;
    cfg.portName = QStringLiteral("tst-export-e2e-%1").arg(QCoreApplication::applicationPid());
    sim.reset(new TesterSim(cfg));
    QString error;
    QVERIFY2(sim->start(&error), qPrintable(error));
    for (const Job &j : kJobs)
        sim->device().slot(j.ch)->setSoc(j.soc);
    win.reset(new MainWindow);
    // The balance samples by the computer's clock: let it follow the tester's.
    elapsed = 0;
    base = QDateTime::currentDateTime();
    win->historyStore().setClock([this] { return base.addSecs(elapsed); });
    connectToPort(win.get(), sim->portPath());
    QVERIFY(!QTest::currentTestFailed());

    for (const Job &j : kJobs) {
        startRun(j);
        QVERIFY(!QTest::currentTestFailed());
    }
    QVERIFY(!win->engine()->startSelectedChannels(win->sendRecords(), win->replyRecords(), win->channelCount()));
    for (const Job &j : kJobs)
        QTRY_COMPARE_WITH_TIMEOUT(sqlChannelInfoList[j.ch].workState, 1, 60000);

    // Device time moves in steps; the window sees each step on every
    // channel before the next one.
    auto running = [this] {
        for (const Job &j : kJobs)
            if (sim->device().slot(j.ch)->state() == 1)
                return true;
        return false;
    };
    const int step = stepFor(speed);
    for (int i = 0; i < 20000 / step && running(); ++i) {
        elapsed += step;
        sim->advance(step);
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
    QCOMPARE(QDir(QStringLiteral("bdf")).entryList(QDir::Files).size(), 3 * kJobs.size());
    QCOMPARE(QDir(QStringLiteral("runs")).entryList(QDir::Files).size(), kJobs.size());
    recordedSpeed = speed;
}

void TestExportEndToEnd::cleanupTestCase()
{
    tearDown();
}

void TestExportEndToEnd::runsKeepEveryReading_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("job");
    QTest::addColumn<int>("procedures");
    for (int speed : {1, 30, 120}) {
        const QList<int> procedures{1, 1, 3, 1, 2};
        for (int k = 0; k < kJobs.size(); ++k)
            QTest::addRow("%s at speed %d", qPrintable(kJobs[k].english), speed) << speed << k << procedures[k];
    }
}

void TestExportEndToEnd::runsKeepEveryReading()
{
    QFETCH(int, speed);
    QFETCH(int, job);
    QFETCH(int, procedures);
    record(speed);
    QVERIFY(!QTest::currentTestFailed());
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

    // Every stored row, in procedure and id order, each in its own step; the
    // current signed by the procedure's direction; a row stored without a
    // time of its own at the latest time before it.
    QStringList expected;
    QStringList stepEnds;
    quint64 last = 0;
    double charged = 0.0;
    double discharged = 0.0;
    for (const Stored &s : stored) {
        for (const QVariantList &r : s.rows) {
            last = std::max(last, r[3].toULongLong());
            const double cur = (s.phase == 2 ? -1 : 1) * std::abs(r[2].toDouble());
            expected << QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(last)
                            .arg(start.toSecsSinceEpoch() + qint64(last))
                            .arg(fixed(r[1].toDouble(), 3), fixed(cur, 3))
                            .arg(s.number)
                            .arg(fixed(r[4].toDouble(), 3));
        }
        // The step's last row holds the tester's end values.
        stepEnds << QStringLiteral("%1|%2|%3").arg(s.number).arg(fixed(s.rows.last()[1].toDouble(), 3), fixed(s.rows.last()[4].toDouble(), 3));
        (s.phase == 1 ? charged : discharged) += s.rows.last()[4].toDouble();
    }
    QStringList got;
    QStringList gotEnds;
    for (int i = 1; i < csv.size(); ++i) {
        const QStringList &f = csv[i];
        QCOMPARE(f.size(), csv[0].size());
        got << QStringList{f[0], f[1], f[2], f[3], f[4], f[6]}.join(QLatin1Char('|'));
        if (i + 1 == csv.size() || csv[i + 1][4] != f[4])
            gotEnds << QStringList{f[4], f[2], f[6]}.join(QLatin1Char('|'));
        if (i > 1) {
            const QStringList &p = csv[i - 1];
            // Time never runs back; cumulative capacities never fall, and
            // each grows only while current flows its way.
            QVERIFY(f[0].toLongLong() >= p[0].toLongLong());
            QVERIFY(f[4].toInt() >= p[4].toInt());
            QVERIFY(f[7].toDouble() >= p[7].toDouble());
            QVERIFY(f[8].toDouble() >= p[8].toDouble());
            if (f[7] != p[7])
                QVERIFY2(f[3].toDouble() >= 0.0 && f[4] == p[4], qPrintable(f.join(QLatin1Char(','))));
            if (f[8] != p[8])
                QVERIFY2(f[3].toDouble() <= 0.0 && f[4] == p[4], qPrintable(f.join(QLatin1Char(','))));
        }
    }
    QVERIFY(expected.size() >= 3);
    QCOMPARE(got, expected);
    QCOMPARE(gotEnds, stepEnds);
    // The run's totals equal the stored ones exactly.
    QCOMPARE(csv.last()[7], fixed(charged, 3));
    QCOMPARE(csv.last()[8], fixed(discharged, 3));

    // Every cycle-summary row agrees with the run's rows.
    const QList<QStringList> cycles = readCsv(QStringLiteral("bdf/") + RunExport::cyclesFileName(QStringLiteral("Voltaryx"), channel, start));
    QCOMPARE(cycles.value(0), RunExport::cycleHeader());
    QCOMPARE(cycles.size() - 1, csv.last()[5].toInt());
    double chargedBefore = 0.0;
    double dischargedBefore = 0.0;
    qint64 endBefore = 0;
    for (int c = 1; c < cycles.size(); ++c) {
        const QStringList &row = cycles[c];
        QCOMPARE(row[0], QString::number(c));
        QList<QStringList> rows;
        for (int i = 1; i < csv.size(); ++i)
            if (csv[i][5].toInt() == c)
                rows << csv[i];
        QVERIFY(!rows.isEmpty());
        const double ch = rows.last()[7].toDouble() - chargedBefore;
        const double dis = rows.last()[8].toDouble() - dischargedBefore;
        QCOMPARE(row[1], fixed(ch, 3));
        QCOMPARE(row[2], fixed(dis, 3));
        if (ch > 0.0)
            QVERIFY2(qAbs(row[3].toDouble() - 100.0 * row[2].toDouble() / row[1].toDouble()) < 0.01, qPrintable(row[3]));
        QCOMPARE(row[7].toLongLong(), rows.last()[0].toLongLong() - endBefore);
        // Energy from the rows' voltage and current, within their rounding.
        double wh[2] = {0.0, 0.0};
        for (int i = 1; i < rows.size(); ++i) {
            if (rows[i][4] != rows[i - 1][4])
                continue;
            const double dt = rows[i][0].toDouble() - rows[i - 1][0].toDouble();
            const double p = (rows[i][2].toDouble() * std::abs(rows[i][3].toDouble())
                              + rows[i - 1][2].toDouble() * std::abs(rows[i - 1][3].toDouble())) / 2.0;
            wh[rows[i][3].toDouble() < 0.0 || rows[i - 1][3].toDouble() < 0.0 ? 1 : 0] += p * dt / 3600.0;
        }
        QVERIFY2(qAbs(row[4].toDouble() - wh[0]) < 1e-3 + 1e-3 * wh[0], qPrintable(row[4] + QStringLiteral(" vs %1").arg(wh[0])));
        QVERIFY2(qAbs(row[5].toDouble() - wh[1]) < 1e-3 + 1e-3 * wh[1], qPrintable(row[5] + QStringLiteral(" vs %1").arg(wh[1])));
        const double mean = row[6].toDouble();
        QVERIFY(mean >= 5.0 && mean <= 8.5);
        chargedBefore = rows.last()[7].toDouble();
        dischargedBefore = rows.last()[8].toDouble();
        endBefore = rows.last()[0].toLongLong();
    }

    // The metadata names the run the tester stored.
    QFile meta(QStringLiteral("bdf/") + RunExport::metadataFileName(QStringLiteral("Voltaryx"), channel, start));
    QVERIFY(meta.open(QIODevice::ReadOnly));
    const QJsonObject m = QJsonDocument::fromJson(meta.readAll()).object();
    QCOMPARE(m.value("channel").toInt(), j.ch);
    QCOMPARE(m.value("run").toInt(), 1);
    QCOMPARE(m.value("function").toObject().value("name").toString(), j.english);
    if (!j.funcName.isEmpty())
        QCOMPARE(m.value("function").toObject().value("storedName").toString(), j.funcName);
    const QJsonObject set = m.value("setValues").toObject();
    QCOMPARE(set.value("chargeVoltage / V").toDouble(), j.func == FuncBalance ? 8.2 : j.func == FuncDiy1 ? 8.4 : 8.4);
    if (j.func == FuncDiy1)
        QCOMPARE(m.value("diySetupAtExport").toObject().value("cycleCount").toInt(), 1);
}

void TestExportEndToEnd::summariesEqualTheDataFiles_data()
{
    QTest::addColumn<int>("job");
    for (int k = 0; k < kJobs.size(); ++k)
        QTest::newRow(qPrintable(kJobs[k].english)) << k;
}

void TestExportEndToEnd::summariesEqualTheDataFiles()
{
    QFETCH(int, job);
    record(recordedSpeed == 0 ? 30 : recordedSpeed);
    QVERIFY(!QTest::currentTestFailed());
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
        if (!j.funcName.isEmpty())
            QCOMPARE(f[2], j.funcName);
        QCOMPARE(f[3], j.english);
        // The run header's values and times as the data file holds them.
        for (int v = 4; v <= 7; ++v)
            QVERIFY2(raw.contains(QStringLiteral("%1").arg(f[v].toDouble(), v % 2 ? 5 : 6, 'f', v % 2 ? 2 : 3, QLatin1Char('0'))),
                     qPrintable(f[v]));
        QVERIFY(raw.contains(QStringLiteral(",%1,%2,").arg(f[8], f[9])));
        QVERIFY(QDateTime::fromString(f[8], QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid());
        // Each procedure as the tester stored it, in the order it ran.
        QCOMPARE(f[10], QString::number(k + 1));
        // The record carries the function in one digit: a balance reads 0.
        QCOMPARE(f[11], QString::number(j.func <= 9 ? j.func : 0));
        QCOMPARE(f[12], QString::number(rec.subFunc));
        QCOMPARE(f[13], rec.subFunc == 1 ? QStringLiteral("charge") : QStringLiteral("discharge"));
        QCOMPARE(f[14], QString::number(rec.seconds / 60));
        QVERIFY2(qAbs(f[15].toDouble() - rec.capAh) <= 0.0051, qPrintable(f[15]));
        QVERIFY2(qAbs(f[16].toDouble() - rec.resMilliOhm) <= 0.0051, qPrintable(f[16]));
    }
}

QTEST_MAIN(TestExportEndToEnd)
#include "tst_export_e2e.moc"
