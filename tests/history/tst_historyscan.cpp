// HistoryScan on real SQLite files written by plain SQL, so that any value
// fits: every kind of cell reads as the export has always taken it.
#include "historyscan.h"
#include "sqlitedatahandler.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

const QString kTable = QStringLiteral("C001_CH005_01");
const QString kConn = QStringLiteral("scan");

// One row per pair of SQL literals: vol and tim.
void writeRows(const QString &file, const QList<QPair<QString, QString>> &volAndTim)
{
    {
        // The rows are written on a separate connection, "build", so they never share a handle
        // with kConn. The QSqlDatabase copy lives in the inner scope so it is destroyed before
        // removeDatabase, which Qt requires so that no copy of the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("build"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // The insert below supplies eight values per row: id, name 'T562', procedure 1, vol, cur
        // 1.5, tim, cap 0.25 and res 0. The test later reads cur back as 1.5 and cap as 0.25, so
        // vol and tim fill the fourth and sixth columns. The two literals are raw SQL, so 'abc' is
        // text, x'0102' is a blob and null is a null cell.
        QVERIFY(q.exec(SqliteDataHandler::createStatement(kTable)));
        // Inserted backwards: the scan orders by id.
        for (int i = volAndTim.size() - 1; i >= 0; --i)
            QVERIFY2(q.exec(QStringLiteral("insert into %1 values(%2, 'T562', 1, %3, 1.5, %4, 0.25, 0)")
                                .arg(kTable)
                                .arg(i + 1)
                                .arg(volAndTim.at(i).first, volAndTim.at(i).second)),
                     qPrintable(volAndTim.at(i).first + QLatin1Char(' ') + volAndTim.at(i).second));
    }
    // Called after the scope has closed, so the only QSqlDatabase copy for "build" is already
    // gone. Each call of writeRows can therefore add the connection name again.
    QSqlDatabase::removeDatabase(QStringLiteral("build"));
}

} // namespace

class TestHistoryScan : public QObject
{
    Q_OBJECT
private slots:
    // Each data row gets a new temporary folder, so every row writes its database into an empty
    // directory.
    void init();
    void cleanup();
    void cellsReadAsStored_data();
    void cellsReadAsStored();
    void tablesThatCannotBeRead_data();
    void tablesThatCannotBeRead();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

void TestHistoryScan::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
}

void TestHistoryScan::cleanup()
{
    // The connection is removed while its folder still exists, before the folder is deleted. This
    // also drops the name, so the next row's openExisting can register kConn again.
    QSqlDatabase::removeDatabase(kConn);
    dir.reset();
}

void TestHistoryScan::cellsReadAsStored_data()
{
    // A NaN never compares equal to itself, so QCOMPARE cannot check it. cellsReadAsStored
    // therefore tests the expected volts with std::isnan instead.
    const double nan = std::nan("");
    // This is the value that tim takes when its cell cannot be read as a time. In the rows below,
    // that covers text, null, a blob, infinity, a negative time and anything above 4294967295.
    const quint64 noTime = HistoryScan::kNotANumberTime;
    QTest::addColumn<QString>("vol");
    QTest::addColumn<QString>("tim");
    QTest::addColumn<double>("expectedVol");
    QTest::addColumn<quint64>("expectedTim");
    QTest::newRow("real and integer") << "8.215" << "5" << 8.215 << quint64(5);
    QTest::newRow("integer voltage") << "8" << "0" << 8.0 << quint64(0);
    QTest::newRow("numbers as text") << "'1.5'" << "'15'" << 1.5 << quint64(15);
    // A real time is rounded, not cut off: 10.7 reads as 11.
    QTest::newRow("real time") << "7.0" << "10.7" << 7.0 << quint64(11);
    QTest::newRow("text") << "'abc'" << "'x'" << nan << noTime;
    QTest::newRow("null") << "null" << "null" << nan << noTime;
    QTest::newRow("blob") << "x'0102'" << "x'05'" << nan << noTime;
    // 9e999 is beyond the range of a double, so SQLite stores it as infinity. Such a cell reads as
    // NaN volts and as no time.
    QTest::newRow("infinite") << "9e999" << "9e999" << nan << noTime;
    QTest::newRow("minus infinite") << "-9e999" << "-9e999" << nan << noTime;
    // A negative cell spoils only the time. The -0.5 V in the same row is still kept.
    QTest::newRow("negative time") << "-0.5" << "-3" << -0.5 << noTime;
    QTest::newRow("negative real time") << "8.1" << "-3.5" << 8.1 << noTime;
    QTest::newRow("negative time as text") << "8.1" << "'-3'" << 8.1 << noTime;
    QTest::newRow("latest time") << "8.1" << "4294967295" << 8.1 << quint64(4294967295u);
    // Time is bounded by the unsigned 32-bit range. 4294967295 (2^32 - 1) is kept, but 4294967296
    // is not.
    QTest::newRow("time beyond the column") << "8.1" << "4294967296" << 8.1 << noTime;
    QTest::newRow("largest integer time") << "8.1" << "9223372036854775807" << 8.1 << noTime;
}

void TestHistoryScan::cellsReadAsStored()
{
    QFETCH(QString, vol);
    QFETCH(QString, tim);
    QFETCH(double, expectedVol);
    QFETCH(quint64, expectedTim);
    const QString file = dir->filePath(QStringLiteral("C20240309140530_CH5_01.db"));
    // A plain row on either side: a bad cell spoils only its own.
    writeRows(file, {{QStringLiteral("7.4"), QStringLiteral("0")}, {vol, tim}, {QStringLiteral("7.5"), QStringLiteral("20")}});
    QString error;
    // The database is opened under kConn, the name HistoryScan takes. The scan therefore needs
    // this call to have succeeded first.
    QVERIFY2(SqliteDataHandler::openExisting(kConn, file, &error), qPrintable(error));
    {
        // The scan lives in its own scope, so it is destroyed before cleanup removes kConn.
        HistoryScan scan(kConn, kTable);
        HistoryScan::Row r;
        QVERIFY(scan.next(r));
        QCOMPARE(r.id, 1u);
        QVERIFY(scan.next(r));
        QCOMPARE(r.id, 2u);
        // This branch is needed because QCOMPARE cannot check NaN; see the note at the start of
        // cellsReadAsStored_data.
        if (std::isnan(expectedVol))
            QVERIFY2(std::isnan(r.vol), qPrintable(QString::number(r.vol)));
        else
            QCOMPARE(r.vol, expectedVol);
        QCOMPARE(r.tim, expectedTim);
        // cur and cap are written with the same values in every row. Checking them shows that a
        // bad vol or tim cell leaves the other cells of its row intact.
        QCOMPARE(r.cur, 1.5);
        QCOMPARE(r.cap, 0.25);
        QVERIFY(scan.next(r));
        QCOMPARE(r.id, 3u);
        QCOMPARE(r.vol, 7.5);
        QCOMPARE(r.tim, quint64(20));
        // Once the rows are used up, next keeps returning false. Reaching the end of the rows
        // leaves error() empty.
        QVERIFY(!scan.next(r));
        QVERIFY(!scan.next(r));
        QCOMPARE(scan.error(), QString());
    }
}

void TestHistoryScan::tablesThatCannotBeRead_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("create");
    QTest::addColumn<QString>("message");
    // The table name exists, but the table has a different layout. The expected message joins "not
    // a history table" with the driver's error for the first missing column it meets.
    QTest::newRow("another layout") << kTable << "create table C001_CH005_01 (id int, volts double)"
                                    << "not a history table (no such column: name)";
    // An empty create makes the test write a normal history table under kTable and then scan
    // F002_CH005_01, which was never created.
    QTest::newRow("no such table") << QStringLiteral("F002_CH005_01") << "" << "not a history table (no such table: F002_CH005_01)";
}

void TestHistoryScan::tablesThatCannotBeRead()
{
    QFETCH(QString, table);
    QFETCH(QString, create);
    QFETCH(QString, message);
    const QString file = dir->filePath(QStringLiteral("C20240309140530_CH5_01.db"));
    if (create.isEmpty()) {
        writeRows(file, {{QStringLiteral("7.4"), QStringLiteral("0")}});
    } else {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("build"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            // A temporary query runs the given create statement on the "build" connection. No rows
            // are inserted, so only the layout of the table is under test.
            QVERIFY(QSqlQuery(db).exec(create));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("build"));
    }
    QString error;
    QVERIFY2(SqliteDataHandler::openExisting(kConn, file, &error), qPrintable(error));
    HistoryScan scan(kConn, table);
    HistoryScan::Row r;
    // An unreadable table shows up on the very first call to next, which fails and sets error().
    QVERIFY(!scan.next(r));
    QCOMPARE(scan.error(), message);
}

QTEST_GUILESS_MAIN(TestHistoryScan)
#include "tst_historyscan.moc"
