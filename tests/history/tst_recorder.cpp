// The recorder fed sequences of reply records, on real database files.
#include "sqlitedatahandler.h"
#include "walsyncer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <unistd.h>

namespace {

// One reply as the decoder leaves it in the channel's record.
struct Step
{
    // This value both sets the recorder's clock (now) and places the run in time. A run's database
    // name is kStart plus the clk of the reply that opened it.
    int clk = 0;   // PC clock, seconds after the test's start time
    int state = 1;
    int func = 1;
    int phase = 1;
    // feed splits this value into hour, minute and second. The recorder places rows on the 5 s
    // grid of this device time.
    int secs = 0;  // device run time
    double vol = 0.0;
    double cur = 0.0;
    double cap = 0.0;
    // This is copied into connectCnt. A value of 0 marks a silent reply, which stores no row and
    // opens no run.
    int cnt = 50;
    // When this is nonzero it replaces secs / 3600 in feed. The test uses -1 to make a time that
    // cannot be read.
    int hour = 0;
};
using Steps = QVector<Step>;
using Tables = QMap<QString, QStringList>; // "database/table" -> rows

// Database names carry this moment. Example: the run in "start in phase 3" opens at clk 12, so its
// name holds 20240309140542.
const QDateTime kStart(QDate(2024, 3, 9), QTime(14, 5, 30));

// Each second has its own voltage and capacity, for example 7.005 V and 0.005 Ah at 5 s. This lets
// an expected row show which reply it came from.
double volAt(int s) { return 7.0 + s / 1000.0; }
double capAt(int s) { return s / 1000.0; }

Step at(int secs, int phase, int func)
{
    Step s;
    s.clk = secs;
    s.func = func;
    s.phase = phase;
    s.secs = secs;
    s.vol = volAt(secs);
    s.cur = 1.5;
    s.cap = capAt(secs);
    return s;
}

// Same as at(), but with connectCnt 0.
Step silent(int secs, int phase, int func)
{
    Step s = at(secs, phase, func);
    s.cnt = 0;
    return s;
}

// A stopped reply with fixed values (7.9 V, 0 A, 0.111 Ah) that endRow expects in the end row.
Step stopAt(int secs, int func)
{
    Step s;
    s.clk = secs;
    s.state = 0;
    s.func = func;
    s.phase = 0;
    s.secs = secs;
    s.vol = 7.9;
    s.cur = 0.0;
    s.cap = 0.111;
    return s;
}

// Balance runs by the PC clock; the device time stays put.
Step bal(int clk, int phase = 1)
{
    // Device time is fixed at 12 s, so only clk moves from one reply to the next.
    Step s = at(clk, phase, FuncBalance);
    s.secs = 12;
    return s;
}

QString num(double v)
{
    // The value is rounded to three decimals and printed through QVariant, the way readAll prints
    // database cells. Example: 7.005 gives "7.005", and 7.0 gives "7".
    return QVariant(QString::number(v, 'f', 3).toDouble()).toString();
}

// The fields come in the order of readAll's select: id|procedure|vol|cur|tim|cap.
QString rowText(quint32 id, int proc, double vol, double cur, quint64 tim, double cap)
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6").arg(id).arg(proc).arg(num(vol), num(cur)).arg(tim).arg(num(cap));
}

// The row that opens a table has id 0, cur 0, tim 0 and cap 0. Only the voltage and the procedure
// count are taken from the reply.
QString row0(int secs, int proc) { return rowText(0, proc, volAt(secs), 0, 0, 0); }
// A grid sample: its id is secs / 5 and its tim is secs. For example, 15 s gives id 3 and tim 15.
QString sample(int secs) { return rowText(quint32(secs / 5), 1, volAt(secs), 1.5, quint64(secs), capAt(secs)); }
// This row closes a table when the phase changes. It carries the reply's voltage and capacity with
// zero current. Its tim repeats the last sample, as in changeRow(6, 28, 25) after sample(25),
// which has id 5.
QString changeRow(quint32 id, int atSecs, quint64 tim) { return rowText(id, 1, volAt(atSecs), 0, tim, capAt(atSecs)); }
// The end row carries stopAt's fixed values and the tim of the last sample. Its id is one past
// that sample's id.
QString endRow(quint32 id, quint64 tim) { return rowText(id, 1, 7.9, 0, tim, 0.111); }
QString balRow(quint32 id, int clk, quint64 e) { return rowText(id, 1, volAt(clk), 1.5, e, capAt(clk)); }

// Every table of every database in the history folder, read on a connection
// of its own.
Tables readAll()
{
    Tables out;
    // The path is relative, so it resolves inside the temporary folder that init makes current.
    // Files come sorted by name, which keeps the map keys in a stable order.
    const QStringList files = QDir(QStringLiteral("w_zqvmdb")).entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name);
    for (const QString &f : files) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            db.setDatabaseName(QStringLiteral("w_zqvmdb/") + f);
            if (!db.open())
                continue;
            QSqlQuery q(db);
            // Strip ".db" so that each key reads "database/table".
            const QString base = f.chopped(3);
            for (const QString &t : db.tables(QSql::Tables)) {
                QStringList rows;
                q.exec(QStringLiteral("select id, procedure, vol, cur, tim, cap, name, res from \"%1\" order by id").arg(t));
                while (q.next()) {
                    rows << QStringLiteral("%1|%2|%3|%4|%5|%6")
                                .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                     q.value(3).toString(), q.value(4).toString(), q.value(5).toString());
                    // name and res are checked on every row. A bad row adds an extra line, which
                    // makes the comparison with the expected rows fail.
                    if (q.value(6).toString() != QLatin1String("T562") || q.value(7).toDouble() != 0.0)
                        rows << QStringLiteral("bad name or res");
                }
                out.insert(base + QLatin1Char('/') + t, rows);
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
    }
    return out;
}

} // namespace

// Both types are used as QTest data columns, so they must be known to the meta-type system.
Q_DECLARE_METATYPE(Steps)
Q_DECLARE_METATYPE(Tables)

class TestRecorder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void scenarios_data();
    void scenarios();
    void publishesNamesAndFlags();
    void ignoresChannelsOutOfRange();
    void recordsInWalModeAndReleasesAtRunEnd();
    void crashLosesNoCommittedRow();
    void syncerFlushesOnlyExistingLogs();

private:
    void feed(quint16 ch, const Step &s);

    std::unique_ptr<QTemporaryDir> dir;
    QString old;
    // The whole array is passed to saveChannelData along with a channel index.
    // ignoresChannelsOutOfRange writes index 107, so kRecordCount must exceed 107.
    std::unique_ptr<CmdInfo[]> records;
    std::unique_ptr<SqliteDataHandler> rec;
    // This moment is returned by the clock installed in init. feed moves it before each call.
    QDateTime now;
};

void TestRecorder::initTestCase()
{
    // Debug output is switched off unless VOLTARYX_DEBUG is set.
    if (qEnvironmentVariableIsEmpty("VOLTARYX_DEBUG"))
        QLoggingCategory::setFilterRules(QStringLiteral("voltaryx.*.debug=false"));
}

void TestRecorder::init()
{
    dir.reset(new QTemporaryDir);
    old = QDir::currentPath();
    // The recorder writes under the relative folder w_zqvmdb, so the current directory must be the
    // temporary folder.
    QDir::setCurrent(dir->path());
    records.reset(new CmdInfo[kRecordCount]);
    // sqlChannelInfoList is global and keeps its state from one test to the next, so every entry
    // is reset here.
    for (SqlChannelInfo &p : sqlChannelInfoList)
        p = SqlChannelInfo();
    now = kStart;
    rec.reset(new SqliteDataHandler);
    // The clock reads this->now, so feed controls every time stamp the recorder sees.
    rec->setClock([this] { return now; });
}

void TestRecorder::cleanup()
{
    // The recorder goes first, before its connections are removed and before the old directory is
    // restored.
    rec.reset();
    for (const QString &c : QSqlDatabase::connectionNames())
        QSqlDatabase::removeDatabase(c);
    QDir::setCurrent(old);
    dir.reset();
}

void TestRecorder::feed(quint16 ch, const Step &s)
{
    // now is set before saveChannelData runs, so the recorder stamps this reply with kStart plus
    // clk.
    now = kStart.addSecs(s.clk);
    CmdInfo &r = records[ch];
    r.state = s.state;
    r.func = s.func;
    r.phase = s.phase;
    r.vol = s.vol;
    r.cur = s.cur;
    r.cap = s.cap;
    // The recorder reads time from hour, minute and second; for example, 3723 s becomes 1 h 2 min
    // 3 s.
    r.hour = s.hour ? s.hour : s.secs / 3600;
    r.minute = (s.secs / 60) % 60;
    r.second = s.secs % 60;
    r.connectCnt = quint16(s.cnt);
    rec->saveChannelData(records.get(), ch);
}

void TestRecorder::scenarios_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<Tables>("expected");

    {
        Steps s;
        for (int t = 0; t <= 16; ++t)
            s << at(t, 1, 1);
        // Replies come every second from 0 to 16, but only 5, 10 and 15 land on the grid. After
        // the sample at 20 s, the stop adds endRow with id 5 and tim 20.
        s << at(20, 1, 1) << stopAt(22, 1);
        Tables e;
        e[QStringLiteral("C20240309140530_CH5_01/C001_CH005_01")]
            = QStringList{row0(0, 1), sample(5), sample(10), sample(15), sample(20), endRow(5, 20)};
        QTest::newRow("charge") << 5 << s << e;
    }
    {
        Steps s;
        // Cycle (func 3) runs phase 1, then 2, then 3, then 1. Each change into phase 1 or 2 opens
        // a new table with the next procedure count. Phase 3 closes F002 with a change row and
        // opens nothing. C003 then starts at 35 s with row0 and sample(35), which has id 7.
        s << at(0, 1, 3) << at(5, 1, 3) << at(10, 1, 3) << at(13, 2, 3) << at(15, 2, 3) << at(20, 2, 3)
          << at(25, 2, 3) << at(28, 3, 3) << at(30, 3, 3) << at(35, 1, 3) << at(40, 1, 3) << stopAt(41, 3);
        Tables e;
        e[QStringLiteral("A20240309140530_CH5_03/C001_CH005_03")] = QStringList{row0(0, 1), sample(5), sample(10)};
        e[QStringLiteral("A20240309140530_CH5_03/F002_CH005_03")]
            = QStringList{row0(13, 2), sample(15), sample(20), sample(25), changeRow(6, 28, 25)};
        e[QStringLiteral("A20240309140530_CH5_03/C003_CH005_03")]
            = QStringList{row0(35, 3), sample(35), sample(40), endRow(9, 40)};
        QTest::newRow("cycle") << 5 << s << e;
    }
    {
        Steps s;
        // The phase-3 replies before 12 s open nothing. The run starts at clk 12, and going back
        // to phase 3 at 17 s closes the table with changeRow(4, 17, 15). The stop then appends
        // endRow(5, 15) to that same table.
        s << at(0, 3, 4) << at(5, 3, 4) << at(10, 3, 4) << at(12, 1, 4) << at(15, 1, 4) << at(17, 3, 4) << stopAt(20, 4);
        Tables e;
        e[QStringLiteral("A20240309140542_CH7_04/C001_CH007_04")]
            = QStringList{row0(12, 1), sample(15), changeRow(4, 17, 15), endRow(5, 15)};
        QTest::newRow("start in phase 3 waits for 1 or 2") << 7 << s << e;
    }
    {
        Steps s;
        Step again = at(5, 1, 1);
        again.vol = 7.5;
        // The second reply at 5 s is dropped, so its 7.5 V never appears. Both replies at 12 s
        // fall off the grid and store no row.
        s << at(0, 1, 1) << at(5, 1, 1) << again << at(12, 1, 1) << at(12, 1, 1) << stopAt(13, 1);
        Tables e;
        e[QStringLiteral("C20240309140530_CH1_01/C001_CH001_01")] = QStringList{row0(0, 1), sample(5), endRow(2, 5)};
        QTest::newRow("one row per slot, none off the grid") << 1 << s << e;
    }
    {
        Steps s;
        // The silent replies at 10 s and 15 s store no row, but the run stays open and the sample
        // at 20 s follows.
        s << at(0, 2, 2) << at(5, 2, 2) << silent(10, 2, 2) << silent(15, 2, 2) << at(20, 2, 2) << stopAt(21, 2);
        Tables e;
        e[QStringLiteral("F20240309140530_CH2_02/F001_CH002_02")] = QStringList{row0(0, 1), sample(5), sample(20), endRow(5, 20)};
        QTest::newRow("silent channel keeps its run") << 2 << s << e;
    }
    {
        Steps s;
        // The silent reply at clk 0 opens nothing. The run opens at 5 s, which is why the name
        // holds 140535.
        s << silent(0, 1, 1) << at(5, 1, 1) << at(10, 1, 1) << stopAt(11, 1);
        Tables e;
        e[QStringLiteral("C20240309140535_CH3_01/C001_CH003_01")] = QStringList{row0(5, 1), sample(10), endRow(3, 10)};
        QTest::newRow("a stale reply opens no run") << 3 << s << e;
    }
    {
        Steps s;
        Step zero = at(5, 1, 1);
        zero.vol = 0.0;
        Step bad = at(8, 1, 1);
        bad.hour = -1;
        // A zero voltage, a time that cannot be read (hour -1) and a time earlier than the last
        // row are all skipped.
        s << at(0, 1, 1) << zero << bad << at(10, 1, 1) << at(5, 1, 1) << at(15, 1, 1) << stopAt(16, 1);
        Tables e;
        e[QStringLiteral("C20240309140530_CH4_01/C001_CH004_01")]
            = QStringList{row0(0, 1), sample(10), sample(15), endRow(4, 15)};
        QTest::newRow("zero voltage, bad and earlier times") << 4 << s << e;
    }
    {
        Steps s;
        // Device time stays at 12 s throughout. Replies at clk 6, 11, 17 and 22 become ids 1 to 4
        // with tim 5, 10, 16 and 21, and the ones at clk 1, 3, 8, 20 and 21 store nothing. Phase 3
        // at clk 26 stores no row, and the stop closes the table with endRow(5, 21).
        s << bal(0) << bal(1) << bal(3) << bal(6) << bal(8) << bal(11) << bal(17) << bal(20) << bal(21) << bal(22)
          << bal(26, 3) << stopAt(27, FuncBalance);
        Tables e;
        e[QStringLiteral("B20240309140530_CH9_10/C001_CH009_10")]
            = QStringList{row0(0, 1), balRow(1, 6, 5), balRow(2, 11, 10), balRow(3, 17, 16), balRow(4, 22, 21), endRow(5, 21)};
        QTest::newRow("balance by the PC clock") << 9 << s << e;
    }
    {
        Steps s;
        s << at(0, 1, 1) << at(5, 1, 1) << stopAt(6, 1);
        Step d = at(0, 2, 2);
        d.clk = 10;
        Step d5 = at(5, 2, 2);
        d5.clk = 15;
        // The second run's replies have device times 0 and 5 s but clk 10 and 15. It gets its own
        // file, whose name holds 140540.
        s << d << d5 << stopAt(16, 2);
        Tables e;
        e[QStringLiteral("C20240309140530_CH5_01/C001_CH005_01")] = QStringList{row0(0, 1), sample(5), endRow(2, 5)};
        e[QStringLiteral("F20240309140540_CH5_02/F001_CH005_02")] = QStringList{row0(0, 1), sample(5), endRow(2, 5)};
        QTest::newRow("every run its own database") << 5 << s << e;
    }
}

void TestRecorder::scenarios()
{
    QFETCH(int, channel);
    QFETCH(Steps, steps);
    QFETCH(Tables, expected);
    for (const Step &s : steps)
        feed(quint16(channel), s);
    const Tables got = readAll();
    QCOMPARE(got.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(got.value(it.key()), it.value());
    // After a scenario ends, the channel is idle and its balance start time is cleared.
    QCOMPARE(rec->channelInfo(quint16(channel)).workState, 0);
    QCOMPARE(rec->balanceStart(quint16(channel)), qint64(0));
}

void TestRecorder::publishesNamesAndFlags()
{
    SqlChannelInfo &pub = sqlChannelInfoList[5];
    // Waiting in phase 3 changes nothing at all.
    feed(5, at(0, 3, 3));
    // A reply in phase 3 opens no run, so no folder or file is created.
    QVERIFY(!QDir(QStringLiteral("w_zqvmdb")).exists());
    QCOMPARE(pub.workState, 0);
    QVERIFY(pub.connectionName.isEmpty());

    // clk 3723 means kStart plus 1 h 2 min 3 s, which is 15:07:33, as the expected name shows.
    feed(5, at(3723, 1, 3));
    QCOMPARE(pub.connectionName, QStringLiteral("A20240309150733_CH5_03"));
    QCOMPARE(pub.databaseName, pub.connectionName);
    QCOMPARE(pub.tableName, QStringLiteral("C001_CH005_03"));
    QCOMPARE(pub.tableChanged, quint8(1));
    QCOMPARE(pub.workState, 1);
    QCOMPARE(pub.procedureCount, quint16(1));
    QCOMPARE(pub.lastPhase, 0);
    QVERIFY(SqliteDataHandler::isConnected(pub.connectionName));
    // The record belongs to the caller; the run time starts from zero.
    QCOMPARE(records[5].hour, 0);
    QCOMPARE(records[5].minute, 0);
    QCOMPARE(records[5].second, 0);

    pub.tableChanged = 0; // the curve window took it
    feed(5, at(3725, 1, 3));
    QCOMPARE(pub.lastPhase, 1);
    QCOMPARE(pub.tableChanged, quint8(0));

    // The curve window's names are overwritten by the next call.
    pub.tableName = QStringLiteral("other");
    feed(5, at(3727, 2, 3));
    QCOMPARE(pub.tableName, QStringLiteral("F002_CH005_03"));
    QCOMPARE(pub.tableChanged, quint8(1));
    QCOMPARE(pub.procedureCount, quint16(2));
    QCOMPARE(pub.lastPhase, 2);

    // A call that returns early (slot already stored) publishes nothing.
    feed(5, at(3730, 2, 3));
    // 3730 / 5 gives id 746. 3731 falls in the same slot, so the next call stores nothing.
    QCOMPARE(rec->lastRow(5).id, 746u);
    pub.lastPhase = 9;
    feed(5, at(3731, 2, 3));
    QCOMPARE(pub.lastPhase, 9);

    // The stop clears workState, lastPhase and procedureCount, but the names stay so that readers
    // can still find the run.
    feed(5, stopAt(3732, 3));
    QCOMPARE(pub.workState, 0);
    QCOMPARE(pub.lastPhase, 0);
    QCOMPARE(pub.procedureCount, quint16(0));
    QCOMPARE(pub.connectionName, QStringLiteral("A20240309150733_CH5_03"));
    QCOMPARE(pub.tableName, QStringLiteral("F002_CH005_03"));
}

void TestRecorder::ignoresChannelsOutOfRange()
{
    records[0] = CmdInfo();
    records[0].state = 1;
    records[0].phase = 1;
    records[0].vol = 7.0;
    records[0].connectCnt = 50;
    records[100] = records[0];
    records[107] = records[0];
    // Channel 0, channels 100 and 107, and 65535 all give a running record but store nothing. So
    // does a null record array, which is passed next.
    for (quint16 ch : {0, 100, 107, 65535})
        rec->saveChannelData(records.get(), ch);
    rec->saveChannelData(nullptr, 5);
    QVERIFY(!QDir(QStringLiteral("w_zqvmdb")).exists());
    QCOMPARE(sqlChannelInfoList[0].workState, 0);
    QCOMPARE(rec->channelInfo(0).workState, 0);
}

void TestRecorder::recordsInWalModeAndReleasesAtRunEnd()
{
    feed(5, at(0, 1, 1));
    feed(5, at(5, 1, 1));
    // The recorder's connection is named after the database, so the file path is built from it.
    const QString conn = sqlChannelInfoList[5].connectionName;
    const QString file = QStringLiteral("w_zqvmdb/") + conn + QStringLiteral(".db");
    {
        QSqlQuery q(QSqlDatabase::database(conn));
        QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("wal"));
        QVERIFY(q.exec(QStringLiteral("PRAGMA synchronous")) && q.next());
        QCOMPARE(q.value(0).toInt(), 1); // NORMAL
    }
    // A -wal file exists while the run goes on, and it is gone once the run has ended.
    QVERIFY(QFile::exists(file + QStringLiteral("-wal")));
    // Readable from elsewhere while the run goes on.
    QCOMPARE(readAll().value(conn + QStringLiteral("/C001_CH005_01")).size(), 2);

    feed(5, stopAt(6, 1));
    QVERIFY(!QFile::exists(file + QStringLiteral("-wal")));
    {
        // A finished run is a plain rollback-journal database again.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mode"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("delete"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("mode"));
    QCOMPARE(readAll().value(conn + QStringLiteral("/C001_CH005_01")).size(), 3);
    // Readers still find the run by its connection name.
    QCOMPARE(SqliteDataHandler::getMaxId(conn, QStringLiteral("C001_CH005_01")), 2u);

    // A connection someone removed mid-run is taken up again.
    feed(6, at(0, 1, 1));
    // The connection is dropped behind the recorder's back. The next reply must reopen it, or
    // sample 1 would be lost.
    SqliteDataHandler::removeConnection(sqlChannelInfoList[6].connectionName);
    feed(6, at(5, 1, 1));
    QCOMPARE(readAll().value(sqlChannelInfoList[6].connectionName + QStringLiteral("/C001_CH006_01")).size(), 2);
}

// The child records and dies without closing anything.
static int crashingChild(const QString &path)
{
    QDir::setCurrent(path);
    std::unique_ptr<CmdInfo[]> r(new CmdInfo[kRecordCount]);
    // The handler is never deleted, and _exit skips destructors, so nothing is closed or flushed
    // at exit.
    auto *h = new SqliteDataHandler;
    // Replies arrive every second from 0 to 100 s, giving row 0 plus 20 grid samples.
    for (int t = 0; t <= 100; ++t) {
        CmdInfo &c = r[3];
        c.state = 1;
        c.func = 1;
        c.phase = 1;
        c.vol = volAt(t);
        c.cur = 1.5;
        c.cap = capAt(t);
        c.hour = 0;
        c.minute = t / 60;
        c.second = t % 60;
        c.connectCnt = 50;
        h->saveChannelData(r.get(), 3);
    }
    ::_exit(0);
}

void TestRecorder::crashLosesNoCommittedRow()
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The variable carries the folder to the child. Running the same binary with it set makes main
    // take the child branch.
    env.insert(QStringLiteral("VOLTARYX_RECORDER_CHILD"), dir->path());
    child.setProcessEnvironment(env);
    // The child runs in the current folder, which init has set to the temporary one, so readAll
    // finds its file.
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    const Tables got = readAll();
    QCOMPARE(got.size(), 1);
    const QStringList rows = got.first();
    QCOMPARE(rows.size(), 21); // row 0 and every 5 s up to 100
    QCOMPARE(rows.last(), sample(100));
}

void TestRecorder::syncerFlushesOnlyExistingLogs()
{
    QVERIFY(QDir().mkpath(QStringLiteral("w_zqvmdb")));
    const QString db = QDir::current().absoluteFilePath(QStringLiteral("w_zqvmdb/x.db"));
    WalSyncer s(60000);
    s.markDirty(db);
    // The database has no -wal file yet, so the flush counts nothing.
    s.flushNow();
    QCOMPARE(s.flushedCount(), quint64(0));
    QVERIFY(!QFile::exists(db + QStringLiteral("-wal"))); // never created

    QFile wal(db + QStringLiteral("-wal"));
    QVERIFY(wal.open(QIODevice::WriteOnly));
    wal.write("x");
    wal.close();
    s.markDirty(db);
    // Marking the file twice before one flush still counts as a single flush.
    s.markDirty(db);
    s.flushNow();
    QCOMPARE(s.flushedCount(), quint64(1));
    s.flushNow(); // nothing new
    QCOMPARE(s.flushedCount(), quint64(1));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // This check must come before qExec, so that the child records and exits without running any
    // test.
    if (qEnvironmentVariableIsSet("VOLTARYX_RECORDER_CHILD")) {
        QLoggingCategory::setFilterRules(QStringLiteral("voltaryx.*.debug=false"));
        return crashingChild(qEnvironmentVariable("VOLTARYX_RECORDER_CHILD"));
    }
    TestRecorder t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_recorder.moc"
