// voltaryx-export on databases and data files built with the store and the
// engine in a temporary working folder; the CSV is read back with a plain
// reader.
#include "csvreader.h"
#include "exporttool.h"
#include "runexport.h"
#include "sqlitedatahandler.h"
#include "summaryexport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

struct Row
{
    quint32 id;
    quint16 procedure;
    double vol;
    double cur;
    quint64 tim;
    double cap;
};

// A table as the recorder leaves it.
void writeTable(const QString &base, const QString &table, const QList<Row> &rows)
{
    QVERIFY(SqliteDataHandler::openDatabase(base, base));
    SqliteDataHandler::createTable(base, table);
    for (const Row &r : rows) {
        SaveData d;
        d.id = r.id;
        d.name = QStringLiteral("T562");
        d.procedure = r.procedure;
        d.vol = r.vol;
        d.cur = r.cur;
        d.tim = r.tim;
        d.cap = r.cap;
        QVERIFY(SqliteDataHandler::insertData(base, table, d));
    }
    SqliteDataHandler::removeConnection(base);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Run
{
    int code = -1;
    QString out;
    QString err;
};

Run tool(const QStringList &args)
{
    Run r;
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    r.code = runExportTool(args, out, err, false);
    return r;
}

const QString kCycleDb = QStringLiteral("A20240309140530_CH5_03");

// A cycle of channel 5: charge, discharge, top-up charge, each procedure
// ending on its marker row.
void writeCycleRun()
{
    writeTable(kCycleDb, QStringLiteral("C001_CH005_03"),
               {{0, 1, 7.9, 0, 0, 0}, {1, 1, 8.0, 1.5, 5, 0.002}, {2, 1, 8.1, 1.5, 10, 0.004}, {3, 1, 8.05, 0, 10, 0.005}});
    writeTable(kCycleDb, QStringLiteral("F002_CH005_03"),
               {{0, 2, 8.0, 0, 0, 0}, {4, 1, 7.9, 1.5, 20, 0.002}, {5, 1, 7.8, 1.5, 25, 0.004}, {6, 1, 7.85, 0, 25, 0.006}});
    writeTable(kCycleDb, QStringLiteral("C003_CH005_03"),
               {{0, 3, 7.9, 0, 0, 0}, {7, 1, 8.0, 1.0, 35, 0.001}, {8, 1, 8.0, 0.5, 35, 0.0016}});
}

} // namespace

class TestExport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cycleRunFollowsTheFormat();
    void balanceRunKeepsItsSign();
    void badDatabases_data();
    void badDatabases();
    void existingOutputNeedsForce();
    void folderStandsForItsDatabases();
    void summaryFollowsTheDataFile();
    void badDataFiles_data();
    void badDataFiles();
    void commandLine_data();
    void commandLine();

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString old;
};

void TestExport::init()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    old = QDir::currentPath();
    dir.reset(new QTemporaryDir);
    QVERIFY(QDir::setCurrent(dir->path()));
}

void TestExport::cleanup()
{
    QDir::setCurrent(old);
    dir.reset();
}

void TestExport::cycleRunFollowsTheFormat()
{
    writeCycleRun();
    const Run r = tool({QStringLiteral("w_zqvmdb/%1.db").arg(kCycleDb), QStringLiteral("-o"), QStringLiteral("out")});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    QVERIFY(r.out.contains(QStringLiteral("(11 rows)")));

    bool ok = false;
    const QList<QStringList> rows = readCsv(QStringLiteral("out/Voltaryx__CH005__20240309_140530.bdf.csv"), &ok);
    QVERIFY(ok);
    QCOMPARE(rows.value(0), RunExport::header());
    QCOMPARE(rows.value(0),
             (QStringList{"Test Time / s", "Unix Time / s", "Voltage / V", "Current / A", "Step Count / 1",
                          "Cycle Count / 1", "Step Capacity / Ah", "Charging Capacity / Ah", "Discharging Capacity / Ah"}));
    const qint64 t0 = QDateTime(QDate(2024, 3, 9), QTime(14, 5, 30)).toSecsSinceEpoch();
    auto line = [t0](int t, const char *rest) { return QStringLiteral("%1,%2,%3").arg(t).arg(t0 + t).arg(QLatin1String(rest)); };
    // Every stored row, in its own step. The end-of-step and work-end rows
    // (stored with the previous sample's time) keep that time; a later
    // step's row 0 (stored with time 0) takes the latest time before it.
    // Charging current positive, discharging negative; the two capacities
    // accumulate over the run, a step adding its final capacity on its own
    // last row, never on the next step's first.
    const QStringList expected{
        line(0, "7.900,0.000,1,1,0.000,0.000,0.000"),
        line(5, "8.000,1.500,1,1,0.002,0.002,0.000"),
        line(10, "8.100,1.500,1,1,0.004,0.004,0.000"),
        line(10, "8.050,0.000,1,1,0.005,0.005,0.000"),
        line(10, "8.000,0.000,2,1,0.000,0.005,0.000"),
        line(20, "7.900,-1.500,2,1,0.002,0.005,0.002"),
        line(25, "7.800,-1.500,2,1,0.004,0.005,0.004"),
        line(25, "7.850,0.000,2,1,0.006,0.005,0.006"),
        line(25, "7.900,0.000,3,2,0.000,0.005,0.006"),
        line(35, "8.000,1.000,3,2,0.001,0.006,0.006"),
        line(35, "8.000,0.500,3,2,0.002,0.007,0.006"),
    };
    QStringList got;
    for (int i = 1; i < rows.size(); ++i) {
        QCOMPARE(rows[i].size(), rows[0].size());
        got << rows[i].join(QLatin1Char(','));
    }
    QCOMPARE(got, expected);

    // One summary row per cycle: capacities from each step's last row,
    // energies and mean voltage by the trapezoid over the rows.
    const QList<QStringList> cycles = readCsv(QStringLiteral("out/Voltaryx__CH005__20240309_140530.cycles.csv"));
    QCOMPARE(cycles.value(0),
             (QStringList{"Cycle Count / 1", "Charging Capacity / Ah", "Discharging Capacity / Ah", "Coulombic Efficiency / %",
                          "Charging Energy / Wh", "Discharging Energy / Wh", "Mean Voltage / V", "Cycle Duration / s"}));
    QCOMPARE(cycles.mid(1), (QList<QStringList>{{"1", "0.005", "0.006", "120.00", "0.0251", "0.0328", "7.950", "25"},
                                                {"2", "0.002", "0.000", "0.00", "0.0111", "0.0000", "7.950", "10"}}));

    // The metadata: what the run was and how the files were made.
    QFile meta(QStringLiteral("out/Voltaryx__CH005__20240309_140530.metadata.json"));
    QVERIFY(meta.open(QIODevice::ReadOnly));
    QJsonParseError perr;
    const QJsonObject m = QJsonDocument::fromJson(meta.readAll(), &perr).object();
    QCOMPARE(perr.error, QJsonParseError::NoError);
    QCOMPARE(m.value("tester").toObject().value("model").toString(), QStringLiteral("QB-RN47KT2W90"));
    QCOMPARE(m.value("channel").toInt(), 5);
    QCOMPARE(m.value("function").toObject().value("name").toString(), QStringLiteral("cycle"));
    QCOMPARE(m.value("function").toObject().value("code").toInt(), 3);
    QCOMPARE(QDateTime::fromString(m.value("start").toString(), Qt::ISODate).toSecsSinceEpoch(), t0);
    QCOMPARE(QDateTime::fromString(m.value("recordedUntil").toString(), Qt::ISODate).toSecsSinceEpoch(), t0 + 35);
    QCOMPARE(m.value("rows").toInt(), 11);
    QCOMPARE(m.value("cycles").toInt(), 2);
    QVERIFY(!m.value("program").toObject().value("version").toString().isEmpty());
    QCOMPARE(m.value("export").toObject().value("source").toString(), kCycleDb + QStringLiteral(".db"));
    QVERIFY(m.value("export").toObject().value("command").toString().startsWith(QStringLiteral("voltaryx-export w_zqvmdb/")));
    QVERIFY(m.value("run").isNull()); // no channel data file beside it

    // Nothing else in the output folder: no temporary file left behind.
    QCOMPARE(QDir(QStringLiteral("out")).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"Voltaryx__CH005__20240309_140530.bdf.csv", "Voltaryx__CH005__20240309_140530.cycles.csv",
                          "Voltaryx__CH005__20240309_140530.metadata.json"}));
}

// A balance is one procedure, sampled by the computer's clock: its times are
// not on the 5 s grid of device time.
void TestExport::balanceRunKeepsItsSign()
{
    const QString base = QStringLiteral("B20240102030405_CH12_10");
    writeTable(base, QStringLiteral("F001_CH012_10"),
               {{0, 1, 8.3, 0, 0, 0}, {1, 1, 8.25, 0.8, 6, 0.001}, {2, 1, 8.2, 0.4, 12, 0.002}, {3, 1, 8.2, 0.1, 12, 0.0021}});
    const Run r = tool({QStringLiteral("--institution"), QStringLiteral("Lab-7"), QStringLiteral("w_zqvmdb/%1.db").arg(base)});
    QCOMPARE(r.code, 0);
    const QList<QStringList> rows = readCsv(QStringLiteral("Lab-7__CH012__20240102_030405.bdf.csv"));
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows[1][0], QStringLiteral("0"));
    QCOMPARE(rows[2].mid(0, 1) + rows[2].mid(2), (QStringList{"6", "8.250", "-0.800", "1", "1", "0.001", "0.000", "0.001"}));
    QCOMPARE(rows[3][3], QStringLiteral("-0.400"));
    // The work-end row: the final capacity, at the last stored time.
    QCOMPARE(rows[4].mid(0, 1) + rows[4].mid(2), (QStringList{"12", "8.200", "-0.100", "1", "1", "0.002", "0.000", "0.002"}));
}

void TestExport::badDatabases_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content"); // "" = built by the test
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "w_zqvmdb/C20240309140530_CH5_01.db" << QByteArray("-") << "no such file";
    QTest::newRow("not sqlite") << "w_zqvmdb/C20240309140530_CH5_01.db"
                                << QByteArray("MAX_CHANNEL-032;SPEED-00050 this is no database, just text\n").repeated(40)
                                << "not an SQLite database";
    QTest::newRow("no history tables") << "w_zqvmdb/C20240309140530_CH5_01.db" << QByteArray("other") << "holds no history tables";
    QTest::newRow("table of another layout") << "w_zqvmdb/C20240309140530_CH5_01.db" << QByteArray("layout") << "not a history table";
    QTest::newRow("empty table") << "w_zqvmdb/C20240309140530_CH5_01.db" << QByteArray("empty") << "holds no rows";
    QTest::newRow("not a run's name") << "w_zqvmdb/run.db" << QByteArray("empty") << "not the name of a recorded run";
}

void TestExport::badDatabases()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QDir().mkpath(QStringLiteral("w_zqvmdb"));
    const QString base = QFileInfo(file).completeBaseName();
    if (content == "other" || content == "layout" || content == "empty") {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("build"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery q(db);
            if (content == "other")
                QVERIFY(q.exec(QStringLiteral("create table notes (id int, text varchar(20))")));
            else if (content == "layout")
                QVERIFY(q.exec(QStringLiteral("create table C001_CH005_01 (id int, volts double)")));
            else
                QVERIFY(q.exec(SqliteDataHandler::createStatement(QStringLiteral("C001_CH005_01"))));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("build"));
    } else if (content != "-") {
        writeFile(file, content);
    }
    const QByteArray before = readFile(file);

    const Run r = tool({file, QStringLiteral("--output"), QStringLiteral("out")});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY2(r.err.contains(QDir::toNativeSeparators(file)), qPrintable(r.err));
    QCOMPARE(QDir(QStringLiteral("out")).entryList(QDir::Files | QDir::Hidden), QStringList());
    // A reader never creates or changes the input.
    QCOMPARE(QFile::exists(file), content != "-");
    QCOMPARE(readFile(file), before);
}

void TestExport::existingOutputNeedsForce()
{
    writeCycleRun();
    const QString db = QStringLiteral("w_zqvmdb/%1.db").arg(kCycleDb);
    const QString target = QStringLiteral("Voltaryx__CH005__20240309_140530.bdf.csv");
    writeFile(target, "kept\n");
    Run r = tool({db});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("exists; --force replaces it")), qPrintable(r.err));
    QCOMPARE(readFile(target), QByteArray("kept\n"));

    r = tool({QStringLiteral("--force"), db});
    QCOMPARE(r.code, 0);
    QCOMPARE(readCsv(target).size(), 12);
}

// The working folder, the history folder and a file each name the run; a
// bad database among good ones is refused alone.
void TestExport::folderStandsForItsDatabases()
{
    writeCycleRun();
    writeFile(QStringLiteral("w_zqvmdb/F20240309150000_CH6_02.db"), QByteArray(2048, 'x'));
    Run r = tool({QStringLiteral("."), QStringLiteral("-o"), QStringLiteral("a")});
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains(QStringLiteral("F20240309150000_CH6_02.db: not an SQLite database")));
    QCOMPARE(QDir(QStringLiteral("a")).entryList(QDir::Files),
             (QStringList{"Voltaryx__CH005__20240309_140530.bdf.csv", "Voltaryx__CH005__20240309_140530.cycles.csv",
                          "Voltaryx__CH005__20240309_140530.metadata.json"}));

    r = tool({QStringLiteral("a")});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("holds no history databases")), qPrintable(r.err));
}

void TestExport::summaryFollowsTheDataFile()
{
    QDir().mkpath(QStringLiteral("w_data"));
    // Two runs, newest first; entries of a run last-downloaded first.
    const QString text = QStringLiteral(
        "+CH007,MAX100CUR002,08.400,01.50,05.400,01.50,循环,2024-05-01 10:00:00,2024-05-01 12:30:00,"
        "/03,1,00105,035.20,00.31,/03,2,00152,035.10,01.42,/03,1,00118,035.00,01.50,"
        "+CH007,MAX100CUR001,08.400,01.50,05.400,01.50,\"x\",2024-04-30 09:00:00,2024-04-30 09:40:00,"
        "/01,1,00040,034.90,00.80,");
    writeFile(QStringLiteral("w_data/zqdata007.txt"), text.toUtf8());
    writeFile(QStringLiteral("w_data/zqdata000.txt"), "+CH001+CH002");
    const Run r = tool({QStringLiteral("--summary"), QStringLiteral(".")});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.contains(QStringLiteral("(4 rows)")), qPrintable(r.out));
    QCOMPARE(QDir().entryList({QStringLiteral("*.csv")}, QDir::Files), QStringList{"Voltaryx__CH007__runs.csv"});
    const QList<QStringList> rows = readCsv(QStringLiteral("Voltaryx__CH007__runs.csv"));
    QCOMPARE(rows.value(0), SummaryExport::header());
    // The function and phase names in English beside the stored ones.
    const QList<QStringList> expected{
        {"7", "1", "\"x\"", "", "8.400", "1.50", "5.400", "1.50", "2024-04-30 09:00:00", "2024-04-30 09:40:00", "1", "1", "1", "charge", "40", "0.80", "34.90"},
        {"7", "2", "循环", "cycle", "8.400", "1.50", "5.400", "1.50", "2024-05-01 10:00:00", "2024-05-01 12:30:00", "1", "3", "1", "charge", "78", "1.50", "35.00"},
        {"7", "2", "循环", "cycle", "8.400", "1.50", "5.400", "1.50", "2024-05-01 10:00:00", "2024-05-01 12:30:00", "2", "3", "2", "discharge", "112", "1.42", "35.10"},
        {"7", "2", "循环", "cycle", "8.400", "1.50", "5.400", "1.50", "2024-05-01 10:00:00", "2024-05-01 12:30:00", "3", "3", "1", "charge", "65", "0.31", "35.20"},
    };
    QCOMPARE(rows.mid(1), expected);
}

void TestExport::badDataFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "w_data/zqdata003.txt" << QByteArray("-") << "no such file";
    QTest::newRow("run directory") << "w_data/zqdata000.txt" << QByteArray("+CH001+CH002") << "not a channel data file";
    QTest::newRow("other name") << "w_data/notes.txt" << QByteArray("+CH001") << "not a channel data file";
    QTest::newRow("empty") << "w_data/zqdata003.txt" << QByteArray() << "holds no finished runs";
    QTest::newRow("no runs") << "w_data/zqdata003.txt" << QByteArray("garbage without sections") << "holds no finished runs";
}

void TestExport::badDataFiles()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QDir().mkpath(QStringLiteral("w_data"));
    if (content != "-")
        writeFile(file, content);
    const Run r = tool({QStringLiteral("--summary"), file});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(QDir().entryList({QStringLiteral("*.csv")}, QDir::Files | QDir::Hidden), QStringList());
}

// The installed program: help, usage errors and the exit status.
void TestExport::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: voltaryx-export";
    QTest::newRow("nothing to export") << QStringList{} << 2 << "nothing to export";
    QTest::newRow("unknown option") << QStringList{"--frobnicate", "x.db"} << 2 << "Unknown option";
    QTest::newRow("bad institution") << QStringList{"--institution", "a/b", "x.db"} << 2 << "--institution";
    QTest::newRow("missing input") << QStringList{"C20240309140530_CH5_01.db"} << 1 << "no such file";
}

void TestExport::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, text);
    QProcess p;
    p.start(QStringLiteral(VOLTARYX_EXPORT_EXE), args);
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), code);
    const QString all = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    QVERIFY2(all.contains(text), qPrintable(all));
}

QTEST_GUILESS_MAIN(TestExport)
#include "tst_export.moc"
