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

#include <QCryptographicHash>
#include <QDirIterator>

#include <memory>
#include <unistd.h>

namespace {

// One stored reading; writeTable copies it into a SaveData under a fixed name.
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
    // The same base serves as the database file name and the connection name. The connection is
    // dropped after the inserts.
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

// A missing or unreadable file reads as empty bytes, so the before-and-after checks also cover a
// missing input.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Run
{
    // Stays -1 unless the tool has run.
    int code = -1;
    QString out;
    QString err;
};

// Runs the export tool in this process, with its standard output and error streams collected as
// strings.
Run tool(const QStringList &args)
{
    Run r;
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    r.code = runExportTool(args, out, err, false);
    return r;
}

// A channel 5 run whose database name carries its start time; the output file names come from that
// name.
const QString kCycleDb = QStringLiteral("A20240309140530_CH5_03");

// A cycle of channel 5: charge, discharge, top-up charge, each procedure
// ending on its marker row.
void writeCycleRun()
{
    // Three tables, one per procedure, give 4 + 4 + 3 = 11 readings. Each table's first reading
    // has id 0 and time 0, and the later readings carry on the ids and device times.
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
    void hostileInputsAndOutputs_data();
    void hostileInputsAndOutputs();
    void onlyNewExportsWhatIsNew();

private:
    // Each test works in its own temporary folder, made the current directory, so the relative
    // history and data paths land inside it; old keeps the previous directory.
    std::unique_ptr<QTemporaryDir> dir;
    QString old;
};

void TestExport::init()
{
    // Debug output is filtered out.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    old = QDir::currentPath();
    dir.reset(new QTemporaryDir);
    QVERIFY(QDir::setCurrent(dir->path()));
}

void TestExport::cleanup()
{
    QDir::setCurrent(old);
    // The previous current directory comes back before the temporary folder is deleted.
    dir.reset();
}

void TestExport::cycleRunFollowsTheFormat()
{
    writeCycleRun();
    const Run r = tool({QStringLiteral("w_zqvmdb/%1.db").arg(kCycleDb), QStringLiteral("-o"), QStringLiteral("out")});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    // 4 + 4 + 3 readings give 11 rows.
    QVERIFY(r.out.contains(QStringLiteral("(11 rows)")));

    bool ok = false;
    // Without --institution, the file name starts with this prefix; the channel and start time
    // come from the database name.
    const QList<QStringList> rows = readCsv(QStringLiteral("out/Voltaryx__CH005__20240309_140530.bdf.csv"), &ok);
    QVERIFY(ok);
    QCOMPARE(rows.value(0), RunExport::header());
    QCOMPARE(rows.value(0),
             (QStringList{"Test Time / s", "Unix Time / s", "Voltage / V", "Current / A", "Step Count / 1",
                          "Cycle Count / 1", "Step Capacity / Ah", "Charging Capacity / Ah", "Discharging Capacity / Ah"}));
    // t0 is the start time in the database name, read as local time; each Unix time must be t0
    // plus the test time.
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
    // Every data row must have as many cells as the header; rows are joined back into lines for
    // the comparison.
    QStringList got;
    for (int i = 1; i < rows.size(); ++i) {
        QCOMPARE(rows[i].size(), rows[0].size());
        got << rows[i].join(QLatin1Char(','));
    }
    // Step 3's first reading adds 0.001 to step 1's 0.005, giving 0.006 charged. Its last
    // reading's 0.0016 gives 0.0066, which is written as 0.007.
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
    // The time of the latest reading, 35 s after the start.
    QCOMPARE(QDateTime::fromString(m.value("recordedUntil").toString(), Qt::ISODate).toSecsSinceEpoch(), t0 + 35);
    QCOMPARE(m.value("rows").toInt(), 11);
    QCOMPARE(m.value("cycles").toInt(), 2);
    QVERIFY(!m.value("program").toObject().value("version").toString().isEmpty());
    QCOMPARE(m.value("export").toObject().value("source").toString(), kCycleDb + QStringLiteral(".db"));
    QVERIFY(m.value("export").toObject().value("command").toString().startsWith(QStringLiteral("voltaryx-export w_zqvmdb/")));
    // run stays null because there is no channel data file next to the database.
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
    // --institution replaces the file name prefix.
    const Run r = tool({QStringLiteral("--institution"), QStringLiteral("Lab-7"), QStringLiteral("w_zqvmdb/%1.db").arg(base)});
    QCOMPARE(r.code, 0);
    const QList<QStringList> rows = readCsv(QStringLiteral("Lab-7__CH012__20240102_030405.bdf.csv"));
    // A header and four readings.
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows[1][0], QStringLiteral("0"));
    // The Unix time column is left out of the comparison. The current, stored as 0.8 in an F
    // table, comes out negative, and its capacity counts as discharged.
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
    // A valid but empty history table, in a file whose name does not follow a run's pattern.
    QTest::newRow("not a run's name") << "w_zqvmdb/run.db" << QByteArray("empty") << "not the name of a recorded run";
}

void TestExport::badDatabases()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QDir().mkpath(QStringLiteral("w_zqvmdb"));
    const QString base = QFileInfo(file).completeBaseName();
    // These three cases are real SQLite files: a table with an unrelated name, a table with a
    // history name but other columns, and the history layout with no rows.
    if (content == "other" || content == "layout" || content == "empty") {
        {
            // The inner scope ends the database handle before removeDatabase drops the named
            // connection.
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
    // Taken before the run, and empty for a missing file, so the input can be shown to be
    // unchanged afterwards.
    const QByteArray before = readFile(file);

    const Run r = tool({file, QStringLiteral("--output"), QStringLiteral("out")});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY2(r.err.contains(QDir::toNativeSeparators(file)), qPrintable(r.err));
    // No file, hidden ones included, may reach the output folder.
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
    // A file already sits at the output name.
    writeFile(target, "kept\n");
    Run r = tool({db});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("exists; --force replaces it")), qPrintable(r.err));
    // Without --force, the tool exits 1 and the existing file stays as it was.
    QCOMPARE(readFile(target), QByteArray("kept\n"));

    r = tool({QStringLiteral("--force"), db});
    QCOMPARE(r.code, 0);
    // A header and 11 readings.
    QCOMPARE(readCsv(target).size(), 12);
}

// The working folder, the history folder and a file each name the run; a
// bad database among good ones is refused alone.
void TestExport::folderStandsForItsDatabases()
{
    writeCycleRun();
    // A file with a run's name that holds 2048 'x' bytes and is no database.
    writeFile(QStringLiteral("w_zqvmdb/F20240309150000_CH6_02.db"), QByteArray(2048, 'x'));
    // "." stands for every run database under the working folder. The good run is still exported
    // and only the bad one is reported, with exit 1.
    Run r = tool({QStringLiteral("."), QStringLiteral("-o"), QStringLiteral("a")});
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains(QStringLiteral("F20240309150000_CH6_02.db: not an SQLite database")));
    QCOMPARE(QDir(QStringLiteral("a")).entryList(QDir::Files),
             (QStringList{"Voltaryx__CH005__20240309_140530.bdf.csv", "Voltaryx__CH005__20240309_140530.cycles.csv",
                          "Voltaryx__CH005__20240309_140530.metadata.json"}));

    // Folder a holds only the exported files, so it names no database.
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
    // Run 2 is stored before run 1, and its steps are listed last-downloaded first. The summary
    // puts run 1 first and run 2's steps in recorded order. A stored 00105 comes out as 65
    // minutes, 1 × 60 + 5.
    writeFile(QStringLiteral("w_data/zqdata007.txt"), text.toUtf8());
    // A file with only channel markers is passed over when the folder is given, so only channel
    // 7's summary appears.
    writeFile(QStringLiteral("w_data/zqdata000.txt"), "+CH001+CH002");
    const Run r = tool({QStringLiteral("--summary"), QStringLiteral(".")});
    QCOMPARE(r.code, 0);
    // Run 1's single step plus run 2's three steps give 4 rows.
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
    // "-" leaves the file absent.
    if (content != "-")
        writeFile(file, content);
    const Run r = tool({QStringLiteral("--summary"), file});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // No CSV may be left behind, hidden temporary files included.
    QCOMPARE(QDir().entryList({QStringLiteral("*.csv")}, QDir::Files | QDir::Hidden), QStringList());
}

// The installed program: help, usage errors and the exit status.
void TestExport::commandLine_data()
{
    // The built program: exit 0 for help, 2 for a usage error, 1 for an input that fails.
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
    // The executable's path comes from the build; standard output and error are searched together
    // for the text.
    p.start(QStringLiteral(VOLTARYX_EXPORT_EXE), args);
    QVERIFY(p.waitForFinished(60000));
    // A normal exit rules out a crash before the exit code is compared.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), code);
    const QString all = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    QVERIFY2(all.contains(text), qPrintable(all));
}

namespace {

// Every file below the working folder, outside "out", with its content's hash.
QMap<QString, QByteArray> filesOutside()
{
    // Paths from the iterator start with "./", so the output folder is skipped by that prefix.
    QMap<QString, QByteArray> all;
    QDirIterator it(QStringLiteral("."), QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (f.startsWith(QStringLiteral("./out/")))
            continue;
        const QFileInfo fi(f);
        // A link is recorded by its target, so a link that is changed or replaced shows up; other
        // files are recorded by the SHA-256 of their content.
        all.insert(f, fi.isSymLink() ? fi.symLinkTarget().toUtf8()
                                     : QCryptographicHash::hash(readFile(f), QCryptographicHash::Sha256));
    }
    return all;
}

// A history table with rows written by plain SQL, so that any value fits.
void writeRawTable(const QString &file, const QString &table, const QStringList &values)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // The history layout comes from the store, while the values are SQL literals inserted as
        // written, so text, NULL and extreme integers all go in.
        QVERIFY(q.exec(SqliteDataHandler::createStatement(table)));
        for (const QString &v : values)
            QVERIFY2(q.exec(QStringLiteral("insert into %1 values(%2)").arg(table, v)), qPrintable(v));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
}

} // namespace

// Bad inputs and hostile output folders: a clear message and exit status,
// nothing written outside the output folder, inputs unchanged.
void TestExport::hostileInputsAndOutputs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("link at the output name") << "link" << 1 << "is a symbolic link; not written through it";
    QTest::newRow("dangling link at the output name") << "dangling" << 1 << "is a symbolic link; not written through it";
    QTest::newRow("link at the summary's name") << "summary link" << 1 << "is a symbolic link; not written through it";
    QTest::newRow("read-only folder") << "read-only" << 1 << "cannot write";
    QTest::newRow("two runs, one output name") << "clash" << 1 << "would write";
    QTest::newRow("one run named twice") << "twice" << 0 << "";
    QTest::newRow("value that is not a number") << "nan" << 0 << "hold a value that is not a number";
    QTest::newRow("time that is not one") << "bad time" << 0 << "hold a value that is not a number";
    QTest::newRow("rows of junk") << "junk rows" << 1 << "holds no readings";
    QTest::newRow("data file of junk") << "junk file" << 1 << "not a channel data file";
    QTest::newRow("formula-like names") << "formula" << 0 << "";
}

void TestExport::hostileInputsAndOutputs()
{
    QFETCH(QString, kind);
    QFETCH(int, code);
    QFETCH(QString, message);
    // Every case gets out, outside and w_data; victim.txt is the file that a link might write
    // through.
    QDir().mkpath(QStringLiteral("out"));
    QDir().mkpath(QStringLiteral("outside"));
    QDir().mkpath(QStringLiteral("w_data"));
    writeFile(QStringLiteral("outside/victim.txt"), "precious\n");
    const QString db = QStringLiteral("w_zqvmdb/%1.db").arg(kCycleDb);
    const QString target = QStringLiteral("out/Voltaryx__CH005__20240309_140530.bdf.csv");
    // --force makes an existing output name alone no reason to stop; args[2] is the output folder.
    QStringList args{QStringLiteral("--force"), QStringLiteral("-o"), QStringLiteral("out")};
    if (kind == QLatin1String("link") || kind == QLatin1String("dangling")) {
        writeCycleRun();
        const QString to = kind == QLatin1String("link") ? QStringLiteral("outside/victim.txt") : QStringLiteral("outside/created.csv");
        // The output name is made a link to victim.txt, or to a file that does not exist.
        QVERIFY(QFile::link(QFileInfo(to).absoluteFilePath(), target));
        args << db;
    } else if (kind == QLatin1String("summary link")) {
        writeFile(QStringLiteral("w_data/zqdata007.txt"),
                  "+CH007,MAX100CUR001,08.400,01.50,05.400,01.50,充电,2024-04-30 09:00:00,2024-04-30 09:40:00,/01,1,00040,034.90,00.80,");
        QVERIFY(QFile::link(QFileInfo(QStringLiteral("outside/victim.txt")).absoluteFilePath(),
                            QStringLiteral("out/Voltaryx__CH007__runs.csv")));
        args << QStringLiteral("--summary") << QStringLiteral("w_data/zqdata007.txt");
    } else if (kind == QLatin1String("read-only")) {
        writeCycleRun();
        // Root writes anywhere it may chmod; the process folder refuses it too.
        if (getuid() == 0) {
            // Root can create files in a folder without write permission, so it is given a folder
            // it cannot create files in.
            args[2] = QStringLiteral("/proc/self");
        } else {
            QVERIFY(QFile::setPermissions(QStringLiteral("out"), QFile::ReadOwner | QFile::ExeOwner));
        }
        args << db;
    } else if (kind == QLatin1String("clash")) {
        writeCycleRun();
        // Another function started on the same channel in the same second.
        writeTable(QStringLiteral("C20240309140530_CH5_01"), QStringLiteral("C001_CH005_01"), {{0, 1, 7.9, 0, 0, 0}, {1, 1, 8.0, 1.5, 5, 0.002}});
        // A second database of the same channel and start second maps to the cycle run's output
        // name; the whole folder is given, and two "would write" messages are expected.
        args << QStringLiteral("w_zqvmdb");
    } else if (kind == QLatin1String("twice")) {
        writeCycleRun();
        // The same database named directly, through its folder and with a leading "./" must be
        // exported once.
        args << db << QStringLiteral("w_zqvmdb") << QStringLiteral("./") + db;
    } else if (kind == QLatin1String("nan") || kind == QLatin1String("junk rows") || kind == QLatin1String("bad time")) {
        QDir().mkpath(QStringLiteral("w_zqvmdb"));
        // The bad time table has times of -3 and of the largest 64-bit integer. The nan table has
        // a text voltage, a NULL current and a text capacity. The junk rows table has no numeric
        // voltage or capacity at all.
        const QString f = QStringLiteral("w_zqvmdb/C20240309140530_CH5_01.db");
        if (kind == QLatin1String("bad time"))
            writeRawTable(f, QStringLiteral("C001_CH005_01"),
                          {QStringLiteral("0,'T562',1,7.9,0,0,0,0"), QStringLiteral("1,'T562',1,8.0,1.5,5,0.002,0"),
                           QStringLiteral("2,'T562',1,8.1,1.5,-3,0.004,0"), QStringLiteral("3,'T562',1,8.2,1.5,9223372036854775807,0.006,0"),
                           QStringLiteral("4,'T562',1,8.3,1.5,15,0.008,0")});
        else if (kind == QLatin1String("nan"))
            writeRawTable(f, QStringLiteral("C001_CH005_01"),
                          {QStringLiteral("0,'T562',1,7.9,0,0,0,0"), QStringLiteral("1,'T562',1,'abc',1.5,5,0.002,0"),
                           QStringLiteral("2,'T562',1,8.1,NULL,10,'nan',0"), QStringLiteral("3,'T562',1,8.2,1.5,15,0.006,0")});
        else
            writeRawTable(f, QStringLiteral("C001_CH005_01"),
                          {QStringLiteral("0,'T562',1,'x',0,0,0,0"), QStringLiteral("1,'T562',1,NULL,'y',5,'z',0")});
        args << f;
    } else if (kind == QLatin1String("junk file")) {
        QByteArray junk;
        // A fixed, repeatable byte pattern with no channel sections.
        for (int i = 0; i < 4096; ++i)
            junk += char((i * 7919 + 13) % 251);
        writeFile(QStringLiteral("w_data/zqdata009.txt"), junk);
        args << QStringLiteral("--summary") << QStringLiteral("w_data/zqdata009.txt");
    } else if (kind == QLatin1String("formula")) {
        // Three runs whose function names start with =, @ and -.
        writeFile(QStringLiteral("w_data/zqdata008.txt"),
                  QStringLiteral("+CH008,MAX100CUR003,08.400,01.50,05.400,01.50,=SUM(A1:A9)*10,2024-05-01 10:00:00,2024-05-01 11:00:00,/04,1,00040,034.90,00.80,"
                                 "+CH008,MAX100CUR002,08.400,01.50,05.400,01.50,@cmd,2024-04-30 10:00:00,2024-04-30 11:00:00,/05,1,00040,034.90,00.80,"
                                 "+CH008,MAX100CUR001,08.400,01.50,05.400,01.50,-2*3,2024-04-29 10:00:00,2024-04-29 11:00:00,/06,1,00040,034.90,00.80,")
                      .toUtf8());
        args << QStringLiteral("--summary") << QStringLiteral("w_data/zqdata008.txt");
    }
    // Snapshot taken after setup, so that only what the tool does is compared.
    const QMap<QString, QByteArray> before = filesOutside();

    const Run r = tool(args);
    // Write permission comes back before any check, so even a failing check leaves a folder that
    // the temporary directory can delete.
    QFile::setPermissions(QStringLiteral("out"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(r.code, code);
    if (!message.isEmpty())
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
    else
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    // Inputs unchanged and nothing new outside the output folder; a link
    // refused stays the link it was, its target untouched.
    QCOMPARE(filesOutside(), before);
    QCOMPARE(readFile(QStringLiteral("outside/victim.txt")), QByteArray("precious\n"));
    if (kind == QLatin1String("link") || kind == QLatin1String("dangling"))
        QVERIFY(QFileInfo(target).isSymLink());
    // After a refusal, only the links the test planted may remain in the output folder, and no
    // partly written file.
    if (code != 0)
        for (const QFileInfo &fi : QDir(QStringLiteral("out")).entryInfoList(QDir::Files | QDir::Hidden))
            QVERIFY2(fi.isSymLink(), qPrintable(fi.fileName()));

    if (kind == QLatin1String("clash")) {
        QCOMPARE(r.err.count(QStringLiteral("would write")), 2);
    } else if (kind == QLatin1String("twice")) {
        // The three names lead to one export line.
        QCOMPARE(r.out.count(QStringLiteral(" -> ")), 1);
    } else if (kind == QLatin1String("nan")) {
        // Empty cells where the store holds no number; nothing invented.
        const QList<QStringList> rows = readCsv(QStringLiteral("out/Voltaryx__CH005__20240309_140530.bdf.csv"));
        // A header and four readings.
        QCOMPARE(rows.size(), 5);
        // The text voltage gives an empty cell, while the current beside it is kept.
        QCOMPARE(rows[2].mid(2, 2), (QStringList{"", "1.500"}));
        // The NULL current gives an empty cell.
        QCOMPARE(rows[3].mid(2, 2), (QStringList{"8.100", ""}));
        // The text capacity leaves the step and charge cells empty.
        QCOMPARE(rows[3].mid(6), (QStringList{"", "", "0.000"}));
        // The next reading's capacity fills both cells again: 0.006.
        QCOMPARE(rows[4].mid(6), (QStringList{"0.006", "0.006", "0.000"}));
        // The warning counts the two rows with a non-number.
        QVERIFY(r.err.contains(QStringLiteral("2 row(s)")));
    } else if (kind == QLatin1String("bad time")) {
        // A negative time, or one beyond the column, is no time: the row
        // takes the latest one before it and the file never runs back.
        const QList<QStringList> rows = readCsv(QStringLiteral("out/Voltaryx__CH005__20240309_140530.bdf.csv"));
        QCOMPARE(rows.size(), 6);
        const qint64 start = QDateTime(QDate(2024, 3, 9), QTime(14, 5, 30)).toSecsSinceEpoch();
        for (int i = 1; i < rows.size(); ++i) {
            // The stored times 0, 5, -3, the maximum and 15 come out as 0, 5, 5, 5 and 15. The
            // voltage is 7.8 + 0.1 × i, so row 3 reads 8.100.
            const qint64 t = QList<qint64>{0, 5, 5, 5, 15}.at(i - 1);
            QCOMPARE(rows[i].mid(0, 3), (QStringList{QString::number(t), QString::number(start + t),
                                                     QString::number(7.8 + 0.1 * i, 'f', 3)}));
        }
        QVERIFY(r.err.contains(QStringLiteral("2 row(s)")));
        const QList<QStringList> cycles = readCsv(QStringLiteral("out/Voltaryx__CH005__20240309_140530.cycles.csv"));
        QCOMPARE(cycles.size(), 2);
        // The cycle lasts 15 s, from 0 to the last valid time.
        QCOMPARE(cycles[1].last(), QStringLiteral("15"));
    } else if (kind == QLatin1String("formula")) {
        // Text that a spreadsheet would evaluate is led by an apostrophe.
        const QList<QStringList> rows = readCsv(QStringLiteral("out/Voltaryx__CH008__runs.csv"));
        // A header and three runs, oldest first, so the -2*3 run leads.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[1][2], QStringLiteral("'-2*3"));
        QCOMPARE(rows[2][2], QStringLiteral("'@cmd"));
        QCOMPARE(rows[3][2], QStringLiteral("'=SUM(A1:A9)*10"));
        // Only the name cell is prefixed; the other cells of the row keep their usual text.
        QCOMPARE(rows[3][3], QStringLiteral("DIY1"));
        QCOMPARE(rows[3][4], QStringLiteral("8.400"));
    }
}

// Unattended: run after every shift over the whole history.
void TestExport::onlyNewExportsWhatIsNew()
{
    writeCycleRun();
    const QStringList args{QStringLiteral("--new"), QStringLiteral("."), QStringLiteral("-o"), QStringLiteral("out")};
    Run r = tool(args);
    QCOMPARE(r.code, 0);
    QCOMPARE(QDir(QStringLiteral("out")).entryList(QDir::Files).size(), 3);
    const QString target = QStringLiteral("out/Voltaryx__CH005__20240309_140530.bdf.csv");
    // When the first export wrote the file, used later to show it was not rewritten.
    const QDateTime written = QFileInfo(target).lastModified();

    // Nothing new: exit 0, nothing rewritten.
    r = tool(args);
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.contains(QStringLiteral("1 input(s) up to date, skipped")), qPrintable(r.out));
    QVERIFY(!r.out.contains(QStringLiteral(" -> ")));
    QVERIFY(r.err.isEmpty());
    // An unchanged modification time shows that nothing was rewritten.
    QCOMPARE(QFileInfo(target).lastModified(), written);

    // A new run is exported alone; a run recorded further since is
    // exported again.
    writeTable(QStringLiteral("F20240310080000_CH6_02"), QStringLiteral("F001_CH006_02"), {{0, 1, 8.2, 0, 0, 0}, {1, 1, 8.1, 1.5, 5, 0.002}});
    // Only the new channel 6 run is exported.
    r = tool(args);
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out.count(QStringLiteral(" -> ")), 1);
    QVERIFY(r.out.contains(QStringLiteral("Voltaryx__CH006__20240310_080000.bdf.csv")));
    {
        QFile db(QStringLiteral("w_zqvmdb/%1.db").arg(kCycleDb));
        QVERIFY(db.open(QIODevice::ReadWrite));
        // The cycle database's modification time is set 60 s after the first export, making it
        // newer than its outputs, so --new exports it again.
        QVERIFY(db.setFileTime(written.addSecs(60), QFileDevice::FileModificationTime));
    }
    r = tool(args);
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out.count(QStringLiteral(" -> ")), 1);
    QVERIFY(r.out.contains(QStringLiteral("Voltaryx__CH005__20240309_140530.bdf.csv")));
}

QTEST_GUILESS_MAIN(TestExport)
#include "tst_export.moc"
