// The store's statements on real database files.
#include "sqlitedatahandler.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Registers SaveData with the meta-type system, so QTest data columns and QFETCH can carry it by
// value.
Q_DECLARE_METATYPE(SaveData)

namespace {

// Builds a row whose fields other than id, vol and tim are fixed, so a test only spells out what
// it checks. tim defaults to 0, and cur 1.5 and cap 0.25 appear as 01.500 and 00.250 in the
// expected statement texts.
SaveData row(quint32 id, double vol, quint64 tim = 0)
{
    SaveData d;
    d.id = id;
    d.name = QStringLiteral("T562");
    d.procedure = 1;
    d.vol = vol;
    d.cur = 1.5;
    d.tim = tim;
    d.cap = 0.25;
    return d;
}

// Rows as "id|name|procedure|vol|cur|tim|cap|res", read on a connection of
// its own so the store's connection state plays no part.
QStringList rows(const QString &file, const QString &table)
{
    QStringList out;
    {
        // The fixed "check" connection is added and removed within each call, so repeated calls do
        // not collide. The table name goes through the store's own quoting, so hostile names read
        // back the very table the store wrote.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(file);
        if (!db.open())
            return {QStringLiteral("cannot open")};
        QSqlQuery q(db);
        q.exec(QStringLiteral("select * from %1 order by id").arg(SqliteDataHandler::quoteIdentifier(table)));
        while (q.next()) {
            QStringList f;
            // Eight columns match the store's schema. Each value goes through toString, so
            // SQLite's stored 1.5 prints as 1.5 and 15 as 15.
            for (int i = 0; i < 8; ++i)
                f << q.value(i).toString();
            out << f.join(QLatin1Char('|'));
        }
    }
    // The inner block ends first so db and q are destroyed before the connection is removed. Qt
    // expects no QSqlDatabase or QSqlQuery of a connection to be alive at that point.
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return out;
}

} // namespace

// Each test runs in a fresh temporary working folder, so the store's relative w_zqvmdb folder and
// its .db files start absent and vanish with the folder.
class TestSqliteStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void openDatabaseCreatesFolderAndFile();
    void openDatabaseRefusesPaths_data();
    void openDatabaseRefusesPaths();
    void createTableUsesTheSchemaAndClosesTheConnection();
    void literalFormatting_data();
    void literalFormatting();
    void updateStatementText();
    void insertSelectRoundTrip();
    void selectDataMisses();
    void duplicateInsertLeavesTableUnchanged();
    void updateAndDelete();
    void maxIdAndTableNames();
    void hostileNamesStayInsideTheirStatement_data();
    void hostileNamesStayInsideTheirStatement();
    void foreignTableIsNotARow();
    void namesReadBack_data();
    void namesReadBack();
    void foreignNamesAreRefused_data();
    void foreignNamesAreRefused();

private:
    // Held by unique_ptr so cleanup can delete the folder and its files after the working
    // directory has moved back out of it.
    std::unique_ptr<QTemporaryDir> dir;
    // Working directory from before init, restored in cleanup.
    QString old;
};

void TestSqliteStore::initTestCase()
{
    // Debug output from the store's categories is silenced unless VOLTARYX_DEBUG is set to a
    // non-empty value.
    if (qEnvironmentVariableIsEmpty("VOLTARYX_DEBUG"))
        QLoggingCategory::setFilterRules(QStringLiteral("voltaryx.*.debug=false"));
}

void TestSqliteStore::init()
{
    // QtTest calls init before every test function and every data row, so each row gets its own
    // empty folder.
    dir.reset(new QTemporaryDir);
    old = QDir::currentPath();
    QDir::setCurrent(dir->path());
}

void TestSqliteStore::cleanup()
{
    // Connections left open by the store or by a failed test are removed before the folder they
    // point into is deleted.
    for (const QString &c : QSqlDatabase::connectionNames())
        QSqlDatabase::removeDatabase(c);
    // The current directory is restored before dir.reset deletes the temporary folder it points
    // into.
    QDir::setCurrent(old);
    dir.reset();
}

void TestSqliteStore::openDatabaseCreatesFolderAndFile()
{
    // The folder must not exist yet, so the next checks show that openDatabase creates both it and
    // C1.db.
    QVERIFY(!QDir(QStringLiteral("w_zqvmdb")).exists());
    QVERIFY(SqliteDataHandler::openDatabase(QStringLiteral("C1"), QStringLiteral("C1")));
    QVERIFY(QFile::exists(QStringLiteral("w_zqvmdb/C1.db")));
    QVERIFY(SqliteDataHandler::isConnected(QStringLiteral("C1")));
    // A new database has no tables, so the name list is empty.
    QVERIFY(SqliteDataHandler::getTableNames(QStringLiteral("C1")).isEmpty());
    // A second open of the same name replaces the connection.
    QVERIFY(SqliteDataHandler::openDatabase(QStringLiteral("C1"), QStringLiteral("C1")));
    // Removing the connection leaves the file on disk.
    SqliteDataHandler::removeConnection(QStringLiteral("C1"));
    QVERIFY(!SqliteDataHandler::isConnected(QStringLiteral("C1")));
    QVERIFY(QFile::exists(QStringLiteral("w_zqvmdb/C1.db")));
}

void TestSqliteStore::openDatabaseRefusesPaths_data()
{
    QTest::addColumn<QString>("base");
    // Each base name would put the file outside the w_zqvmdb folder or into a subfolder, or is
    // empty or cut by a NUL. All must be refused.
    QTest::newRow("parent") << QStringLiteral("../outside");
    QTest::newRow("subfolder") << QStringLiteral("a/b");
    QTest::newRow("backslash") << QStringLiteral("..\\outside");
    QTest::newRow("empty") << QString();
    QTest::newRow("nul") << QStringLiteral("a") + QChar(0) + QStringLiteral("b");
}

void TestSqliteStore::openDatabaseRefusesPaths()
{
    QFETCH(QString, base);
    QVERIFY(!SqliteDataHandler::openDatabase(QStringLiteral("x"), base));
    // The parent case would resolve w_zqvmdb/../outside.db to this file in the working folder, so
    // its absence shows nothing was written. The a folder check covers the subfolder case.
    QVERIFY(!QFile::exists(QStringLiteral("outside.db")));
    QVERIFY(!QDir(QStringLiteral("w_zqvmdb/a")).exists());
}

void TestSqliteStore::createTableUsesTheSchemaAndClosesTheConnection()
{
    QVERIFY(SqliteDataHandler::openDatabase(QStringLiteral("db"), QStringLiteral("db")));
    QVERIFY(SqliteDataHandler::createTable(QStringLiteral("db"), QStringLiteral("C001_CH005_01")));
    // database(name, false) looks the connection up without reopening it, so isOpen reads the
    // state createTable left behind.
    QVERIFY(!QSqlDatabase::database(QStringLiteral("db"), false).isOpen());
    // Later statements reopen it by name.
    QCOMPARE(SqliteDataHandler::getTableNames(QStringLiteral("db")), QStringList{QStringLiteral("C001_CH005_01")});
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("db")));
    // sqlite_master keeps the statement text of each table, which is compared with createStatement
    // below.
    QVERIFY(q.exec(QStringLiteral("select sql from sqlite_master where name = 'C001_CH005_01'")) && q.next());
    const QString statement = QStringLiteral("create table \"C001_CH005_01\" (id quint32 primary key, name varchar(20),procedure int,"
                                             "vol double,cur double,tim quint32,cap double,res double)");
    // The mid(12) below drops exactly the twelve characters of "create table" and compares the
    // rest, from the space before the quoted name.
    QCOMPARE(SqliteDataHandler::createStatement(QStringLiteral("C001_CH005_01")), statement);
    // SQLite keeps the text, with its own spelling of the two keywords.
    QCOMPARE(q.value(0).toString().mid(12), statement.mid(12));
    // A second create of the same table is an error, not a success.
    QVERIFY(!SqliteDataHandler::createTable(QStringLiteral("db"), QStringLiteral("C001_CH005_01")));
}

void TestSqliteStore::literalFormatting_data()
{
    // Each row pairs a SaveData with the exact insert text that insertStatement must build for
    // table T.
    QTest::addColumn<SaveData>("data");
    QTest::addColumn<QString>("statement");
    SaveData a = row(7, 3.7, 35);
    // The layout: id and tim are right-aligned to ten characters. Each double has three decimals,
    // zero-padded to six characters. The name is single-quoted, procedure is written plain, and
    // res defaults to 00.000.
    QTest::newRow("id 7, 3.7") << a << QStringLiteral("insert into \"T\" values(         7, 'T562', 1, 03.700, 01.500,         35, 00.250, 00.000)");
    SaveData b = row(0, 12.3456);
    b.cur = -1.5;
    b.cap = 123.4567;
    b.procedure = 12;
    // 12.3456 rounds to 12.346 and 123.4567 to 123.457; the latter is wider than six characters
    // and is not cut. A negative cur keeps its sign within six characters as -1.500.
    QTest::newRow("rounding, sign, wide") << b << QStringLiteral("insert into \"T\" values(         0, 'T562', 12, 12.346, -1.500,          0, 123.457, 00.000)");
    SaveData c = row(4294967295u, 0.0, 5000000000ull);
    c.name = QStringLiteral("it's %2");
    // The largest quint32 id fills all ten id characters, and a tim above 32 bits prints whole as
    // 5000000000. The apostrophe is doubled for SQL, and %2 stays as typed, so the name is not fed
    // through a further QString::arg.
    QTest::newRow("extremes, quote") << c << QStringLiteral("insert into \"T\" values(4294967295, 'it''s %2', 1, 00.000, 01.500, 5000000000, 00.250, 00.000)");
}

void TestSqliteStore::literalFormatting()
{
    QFETCH(SaveData, data);
    QFETCH(QString, statement);
    // The text is compared before any database is touched, so a format change fails here even when
    // SQLite would accept both forms.
    QCOMPARE(SqliteDataHandler::insertStatement(QStringLiteral("T"), data), statement);

    // The database holds what the literal says.
    QVERIFY(SqliteDataHandler::openDatabase(QStringLiteral("f"), QStringLiteral("f")));
    // Every data row runs in its own fresh folder, so creating T cannot meet a table from an
    // earlier row.
    QVERIFY(SqliteDataHandler::createTable(QStringLiteral("f"), QStringLiteral("T")));
    QVERIFY(SqliteDataHandler::insertData(QStringLiteral("f"), QStringLiteral("T"), data));
    SaveData back;
    QVERIFY(SqliteDataHandler::selectData(QStringLiteral("f"), QStringLiteral("T"), data.id, back));
    QCOMPARE(back.name, data.name);
    // The stored value is the three-decimal literal, so 12.3456 reads back as 12.346 rather than
    // the value sent.
    QCOMPARE(back.vol, QString::number(data.vol, 'f', 3).toDouble());
    QCOMPARE(back.cap, QString::number(data.cap, 'f', 3).toDouble());
    QCOMPARE(back.tim, quint64(quint32(data.tim))); // read back as 32 bits
}

void TestSqliteStore::updateStatementText()
{
    SaveData d = row(7, 3.7, 35);
    // Same field layout as the insert text. The where id is also right-aligned to ten characters,
    // so 7 follows nine pad spaces.
    QCOMPARE(SqliteDataHandler::updateStatement(QStringLiteral("T"), d),
             QStringLiteral("update \"T\" set name = 'T562', procedure = 1, vol = 03.700, cur = 01.500, tim =         35, cap = 00.250, res = 00.000 where id =          7"));
}

void TestSqliteStore::insertSelectRoundTrip()
{
    const QString c = QStringLiteral("r");
    QVERIFY(SqliteDataHandler::openDatabase(c, c));
    QVERIFY(SqliteDataHandler::createTable(c, QStringLiteral("C001_CH001_01")));
    // The values need at most three decimals, so the fixed-point literal round-trips exactly and
    // the double comparisons below can demand equality.
    SaveData d = row(3, 8.123, 15);
    d.res = 0.045;
    d.procedure = 2;
    QVERIFY(SqliteDataHandler::insertData(c, QStringLiteral("C001_CH001_01"), d));
    SaveData back;
    QVERIFY(SqliteDataHandler::selectData(c, QStringLiteral("C001_CH001_01"), 3, back));
    QCOMPARE(back.id, 3u);
    QCOMPARE(back.name, QStringLiteral("T562"));
    QCOMPARE(back.procedure, quint16(2));
    QCOMPARE(back.vol, 8.123);
    QCOMPARE(back.cur, 1.5);
    QCOMPARE(back.tim, quint64(15));
    QCOMPARE(back.cap, 0.25);
    QCOMPARE(back.res, 0.045);
    // The independent reader sees the same row on disk, in SQLite's own text forms 1.5 and 0.25
    // rather than the padded literals.
    QCOMPARE(rows(QStringLiteral("w_zqvmdb/r.db"), QStringLiteral("C001_CH001_01")),
             QStringList{QStringLiteral("3|T562|2|8.123|1.5|15|0.25|0.045")});
}

void TestSqliteStore::selectDataMisses()
{
    const QString c = QStringLiteral("s");
    QVERIFY(SqliteDataHandler::openDatabase(c, c));
    QVERIFY(SqliteDataHandler::createTable(c, QStringLiteral("T")));
    SaveData untouched = row(99, 9.999, 99);
    // out starts as a copy with distinctive values, so any write to it on a miss would show in the
    // comparisons below.
    SaveData out = untouched;
    // Empty table.
    QVERIFY(!SqliteDataHandler::selectData(c, QStringLiteral("T"), 0, out));
    // Ids 0, 1 and 4 leave a gap at 2 and 3 and put 5 above the largest, covering both kinds of
    // miss.
    for (quint32 id : {0u, 1u, 4u})
        QVERIFY(SqliteDataHandler::insertData(c, QStringLiteral("T"), row(id, 7.0 + id)));
    // Above the largest id.
    QVERIFY(!SqliteDataHandler::selectData(c, QStringLiteral("T"), 5, out));
    QCOMPARE(out.id, untouched.id);
    QCOMPARE(out.vol, untouched.vol);
    // Within range but absent.
    QVERIFY(!SqliteDataHandler::selectData(c, QStringLiteral("T"), 2, out));
    QCOMPARE(out.vol, untouched.vol);
    // Missing table.
    QVERIFY(!SqliteDataHandler::selectData(c, QStringLiteral("nothere"), 0, out));
    // The hit at the end shows the misses were not caused by a broken table: row(4, 7.0 + 4)
    // stored vol 11.0.
    QVERIFY(SqliteDataHandler::selectData(c, QStringLiteral("T"), 4, out));
    QCOMPARE(out.vol, 11.0);
}

void TestSqliteStore::duplicateInsertLeavesTableUnchanged()
{
    const QString c = QStringLiteral("d");
    QVERIFY(SqliteDataHandler::openDatabase(c, c));
    QVERIFY(SqliteDataHandler::createTable(c, QStringLiteral("T")));
    QVERIFY(SqliteDataHandler::insertData(c, QStringLiteral("T"), row(1, 7.5, 5)));
    // The snapshot comes through the separate reader, so the comparison sees what is on disk
    // rather than the store's view of it.
    const QStringList before = rows(QStringLiteral("w_zqvmdb/d.db"), QStringLiteral("T"));
    // The failure is reported, and nothing is overwritten.
    QVERIFY(!SqliteDataHandler::insertData(c, QStringLiteral("T"), row(1, 8.5, 10)));
    QCOMPARE(rows(QStringLiteral("w_zqvmdb/d.db"), QStringLiteral("T")), before);
    // A single row also shows the duplicate was not stored as a second row.
    QCOMPARE(before.size(), 1);
}

void TestSqliteStore::updateAndDelete()
{
    const QString c = QStringLiteral("u");
    QVERIFY(SqliteDataHandler::openDatabase(c, c));
    QVERIFY(SqliteDataHandler::createTable(c, QStringLiteral("T")));
    // Four rows: ids 0 to 3 with tim 0, 5, 10 and 15.
    for (quint32 id = 0; id < 4; ++id)
        QVERIFY(SqliteDataHandler::insertData(c, QStringLiteral("T"), row(id, 7.0, id * 5)));
    SaveData d = row(2, 6.5, 10);
    d.name = QStringLiteral("X");
    // updateData finds the row by d.id, so id 2 takes every other field from d.
    QVERIFY(SqliteDataHandler::updateData(c, QStringLiteral("T"), d));
    SaveData back;
    QVERIFY(SqliteDataHandler::selectData(c, QStringLiteral("T"), 2, back));
    QCOMPARE(back.name, QStringLiteral("X"));
    QCOMPARE(back.vol, 6.5);

    QVERIFY(SqliteDataHandler::deleteData(c, QStringLiteral("T"), 1));
    // Only id 1 went; ids 0, 2 and 3 remain.
    QCOMPARE(rows(QStringLiteral("w_zqvmdb/u.db"), QStringLiteral("T")).size(), 3);
    QVERIFY(!SqliteDataHandler::selectData(c, QStringLiteral("T"), 1, back));
    // An id of -1 deletes every row in the table.
    QVERIFY(SqliteDataHandler::deleteData(c, QStringLiteral("T"), -1));
    QVERIFY(rows(QStringLiteral("w_zqvmdb/u.db"), QStringLiteral("T")).isEmpty());
    // An emptied table reports 0 as its largest id, the same as a table whose only row is id 0,
    // and the same as a missing table.
    QCOMPARE(SqliteDataHandler::getMaxId(c, QStringLiteral("T")), 0u);

    QVERIFY(SqliteDataHandler::dropTable(c, QStringLiteral("T")));
    QVERIFY(SqliteDataHandler::getTableNames(c).isEmpty());
    // Dropping a table that is already gone is reported as a failure.
    QVERIFY(!SqliteDataHandler::dropTable(c, QStringLiteral("T")));
}

void TestSqliteStore::maxIdAndTableNames()
{
    const QString c = QStringLiteral("m");
    QVERIFY(SqliteDataHandler::openDatabase(c, c));
    QCOMPARE(SqliteDataHandler::getMaxId(c, QStringLiteral("missing")), 0u);
    // The names are out of alphabetical order, so the list comparison below shows creation order
    // rather than sorting.
    const QStringList tables{QStringLiteral("C001_CH005_03"), QStringLiteral("F002_CH005_03"), QStringLiteral("C003_CH005_03")};
    for (const QString &t : tables)
        QVERIFY(SqliteDataHandler::createTable(c, t));
    // An empty table also gives 0.
    QCOMPARE(SqliteDataHandler::getMaxId(c, tables[0]), 0u);
    QVERIFY(SqliteDataHandler::insertData(c, tables[1], row(0, 7.0)));
    QVERIFY(SqliteDataHandler::insertData(c, tables[1], row(720, 7.0, 3600)));
    QVERIFY(SqliteDataHandler::insertData(c, tables[1], row(12, 7.0, 60)));
    // The largest id wins regardless of insert order: 720 went in before 12.
    QCOMPARE(SqliteDataHandler::getMaxId(c, tables[1]), 720u);
    // In the order the procedures were created.
    QCOMPARE(SqliteDataHandler::getTableNames(c), tables);
}

void TestSqliteStore::hostileNamesStayInsideTheirStatement_data()
{
    QTest::addColumn<QString>("table");
    // Each name carries SQL syntax that, pasted unquoted, would widen a where clause, end the
    // identifier early, add a statement, pick another schema or leave arg placeholders. Every
    // statement must treat it as one plain table name.
    QTest::newRow("where clause") << QStringLiteral("T where 1=1 --");
    QTest::newRow("double quote") << QStringLiteral("x\" where id > 0 --");
    QTest::newRow("second statement") << QStringLiteral("T; drop table keep");
    QTest::newRow("brackets and dot") << QStringLiteral("[keep].T");
    // %2%9 checks that names are not run through a further QString::arg.
    QTest::newRow("placeholder") << QStringLiteral("T%2%9");
}

void TestSqliteStore::hostileNamesStayInsideTheirStatement()
{
    QFETCH(QString, table);
    const QString c = QStringLiteral("h");
    QVERIFY(SqliteDataHandler::openDatabase(c, c));
    // T and keep each get one row that the statements on the hostile name must leave alone.
    QVERIFY(SqliteDataHandler::createTable(c, QStringLiteral("T")));
    QVERIFY(SqliteDataHandler::createTable(c, QStringLiteral("keep")));
    QVERIFY(SqliteDataHandler::insertData(c, QStringLiteral("T"), row(1, 7.0)));
    QVERIFY(SqliteDataHandler::insertData(c, QStringLiteral("keep"), row(1, 7.0)));

    QVERIFY(SqliteDataHandler::createTable(c, table));
    // The name reads back from the table list exactly as given.
    QVERIFY(SqliteDataHandler::getTableNames(c).contains(table));
    QVERIFY(SqliteDataHandler::insertData(c, table, row(1, 3.3, 5)));
    QVERIFY(SqliteDataHandler::insertData(c, table, row(2, 3.4, 10)));
    QCOMPARE(SqliteDataHandler::getMaxId(c, table), 2u);
    SaveData back;
    QVERIFY(SqliteDataHandler::selectData(c, table, 2, back));
    QCOMPARE(back.vol, 3.4);
    QVERIFY(SqliteDataHandler::deleteData(c, table, 1));
    QVERIFY(SqliteDataHandler::deleteData(c, table, -1));
    QVERIFY(SqliteDataHandler::dropTable(c, table));

    // The other tables never took part.
    QCOMPARE(SqliteDataHandler::getTableNames(c), (QStringList{QStringLiteral("T"), QStringLiteral("keep")}));
    // Both bystander tables still hold their single row.
    QCOMPARE(rows(QStringLiteral("w_zqvmdb/h.db"), QStringLiteral("T")).size(), 1);
    QCOMPARE(rows(QStringLiteral("w_zqvmdb/h.db"), QStringLiteral("keep")).size(), 1);

    // A NUL would cut the statement short: refused.
    QVERIFY(!SqliteDataHandler::deleteData(c, QStringLiteral("T") + QChar(0) + QStringLiteral("x"), -1));
    // T still holds its row after the refused delete.
    QCOMPARE(rows(QStringLiteral("w_zqvmdb/h.db"), QStringLiteral("T")).size(), 1);
}

void TestSqliteStore::foreignTableIsNotARow()
{
    const QString c = QStringLiteral("o");
    QVERIFY(SqliteDataHandler::openDatabase(c, c));
    QSqlQuery q(QSqlDatabase::database(c));
    // Made with a raw query on the store's connection, with columns other than the store's schema.
    QVERIFY(q.exec(QStringLiteral("create table other (id int primary key, x int)")));
    QVERIFY(q.exec(QStringLiteral("insert into other values(0, 5)")));
    SaveData out = row(9, 1.0);
    // A table that exists but lacks the store's columns counts as a miss, and out keeps id 9.
    QVERIFY(!SqliteDataHandler::selectData(c, QStringLiteral("other"), 0, out));
    QCOMPARE(out.id, 9u);
}

void TestSqliteStore::namesReadBack_data()
{
    QTest::addColumn<int>("func");
    QTest::addColumn<int>("phase");
    QTest::addColumn<int>("procedure");
    QTest::addColumn<int>("channel");
    // Columns are function, phase, procedure and channel. The rows cover procedures 1, 12, 999 and
    // 1000 and channels from 1 to 99.
    QTest::newRow("charge") << 1 << 1 << 1 << 5;
    QTest::newRow("discharge") << 2 << 2 << 1 << 99;
    QTest::newRow("cycle") << 3 << 2 << 12 << 1;
    QTest::newRow("diy") << 6 << 1 << 999 << 42;
    QTest::newRow("balance") << 10 << 2 << 1 << 7;
    QTest::newRow("procedure 1000") << 4 << 1 << 1000 << 3;
}

// Export reads the run's start, channel and procedures back from the names.
void TestSqliteStore::namesReadBack()
{
    QFETCH(int, func);
    QFETCH(int, phase);
    QFETCH(int, procedure);
    QFETCH(int, channel);
    // Nonzero seconds show that the database name keeps them.
    const QDateTime start(QDate(2024, 3, 9), QTime(14, 5, 30));
    int f = -1;
    QDateTime t;
    quint16 ch = 0;
    // Each name must parse back into exactly the values that built it.
    QVERIFY(SqliteDataHandler::parseDatabaseName(SqliteDataHandler::databaseName(func, start, quint16(channel)), f, t, ch));
    QCOMPARE(f, func);
    QCOMPARE(t, start);
    QCOMPARE(int(ch), channel);
    int p = -1;
    quint16 proc = 0;
    // f and ch are reset so values left from the database round trip cannot pass the table checks.
    f = -1;
    ch = 0;
    QVERIFY(SqliteDataHandler::parseTableName(SqliteDataHandler::tableName(phase, quint16(procedure), quint16(channel), func), p, proc, ch, f));
    QCOMPARE(p, phase);
    QCOMPARE(int(proc), procedure);
    QCOMPARE(int(ch), channel);
    QCOMPARE(f, func);
}

void TestSqliteStore::foreignNamesAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("database");
    // true sends the name to parseDatabaseName, false to parseTableName. Every row must be
    // refused.
    QTest::newRow("letter of another function") << "F20240309140530_CH5_01" << true;
    // Month 13, day 32 is no date. Channels 0 and 100 lie outside the 1 to 99 that namesReadBack
    // shows accepted.
    QTest::newRow("no such date") << "C20241332140530_CH5_01" << true;
    QTest::newRow("channel 0") << "C20240309140530_CH0_01" << true;
    QTest::newRow("channel 100") << "C20240309140530_CH100_01" << true;
    QTest::newRow("with a path") << "../C20240309140530_CH5_01" << true;
    QTest::newRow("plain name") << "history" << true;
    // Procedure 000, a two-digit procedure field, another leading letter and a table name of
    // SQLite's own are all refused as table names.
    QTest::newRow("procedure 0") << "C000_CH005_01" << false;
    QTest::newRow("short procedure") << "C01_CH005_01" << false;
    QTest::newRow("other letter") << "B001_CH005_10" << false;
    QTest::newRow("other table") << "sqlite_sequence" << false;
}

void TestSqliteStore::foreignNamesAreRefused()
{
    QFETCH(QString, name);
    QFETCH(bool, database);
    // The outputs are only declared; the test checks the return value alone.
    int a = 0, b = 0;
    quint16 c = 0, d = 0;
    QDateTime t;
    if (database)
        QVERIFY(!SqliteDataHandler::parseDatabaseName(name, a, t, c));
    else
        QVERIFY(!SqliteDataHandler::parseTableName(name, a, c, d, b));
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestSqliteStore)
#include "tst_sqlitestore.moc"
