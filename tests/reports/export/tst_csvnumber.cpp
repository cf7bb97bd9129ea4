// The CSV number cells: the fast fixed notation against Qt's own, which
// the files were always written with.
#include "csvfile.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// Qt's fixed notation without a negative zero.
QByteArray qtNumber(double v, int decimals)
{
    // Drops the minus sign when everything after it is zeros and the point. For example, "-0.000"
    // has size 6, with 4 zeros and 1 point making 5, so the sign goes; "-0.001" keeps it.
    QByteArray t = QByteArray::number(v, 'f', decimals);
    if (t.startsWith('-') && t.count('0') + t.count('.') == t.size() - 1)
        t.remove(0, 1);
    return t;
}

// The number is appended after an existing "x", which checks that appendNumber adds to the buffer
// and leaves earlier bytes alone; mid(1) then drops the "x".
QByteArray cell(double v, int decimals)
{
    QByteArray out("x");
    CsvFile::appendNumber(out, v, decimals);
    return out.mid(1);
}

} // namespace

class TestCsvNumber : public QObject
{
    Q_OBJECT
private slots:
    void edgeValues_data();
    void edgeValues();
    void notANumberLeavesTheCellEmpty_data();
    void notANumberLeavesTheCellEmpty();
    void agreesWithQtOverManyValues();
    void integers_data();
    void integers();
};

void TestCsvNumber::edgeValues_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QByteArray>("expected");
    // The row for the largest double has no text, so its expectation is Qt's own output.
    const double dmax = std::numeric_limits<double>::max();
    // 0.0625 is exact in binary and rounds away from zero to 0.063, while 1.0005 is stored just
    // below its half and rounds down to 1.000.
    const struct
    {
        const char *name;
        double v;
        int decimals;
        const char *text;
    } rows[] = {
        {"zero", 0.0, 3, "0.000"},
        {"negative zero", -0.0, 3, "0.000"},
        {"negative rounding to zero", -0.0004, 3, "0.000"},
        {"negative", -1.5, 3, "-1.500"},
        {"no decimals", 2.5, 0, "3"},
        {"no decimals negative", -2.5, 0, "-3"},
        {"exact half rounds away from zero", 0.0625, 3, "0.063"},
        {"exact half negative", -0.0625, 3, "-0.063"},
        {"exact half of two decimals", 12.125, 2, "12.13"},
        {"stored just below the half", 1.0005, 3, "1.000"},
        {"stored just above the half", 0.0005, 3, "0.001"},
        {"negative just above the half", -0.0005, 3, "-0.001"},
        {"exact half of a large value", 1073741824.0625, 3, "1073741824.063"},
        {"exact half without decimals", 1099511627775.5, 0, "1099511627776"},
        {"stored just below the half, carrying", 99.9995, 3, "99.999"},
        {"a carry through every digit", 99.99951, 3, "100.000"},
        {"tenths", 0.1 + 0.2, 3, "0.300"},
        {"third", 1.0 / 3.0, 4, "0.3333"},
        {"efficiency", 100.0 * 2.121 / 2.2, 2, "96.41"},
        {"voltage", 8.215, 3, "8.215"},
        {"tiny", 5e-324, 3, "0.000"},
        {"large", 123456789.0125, 3, "123456789.013"},
        {"beyond the fast range", 9.2e15, 3, "9200000000000000.000"},
        {"far beyond", -1e17, 3, "-100000000000000000.000"},
        {"nine decimals", 0.1234567895, 9, "0.123456789"},
        {"ten decimals", 0.25, 10, "0.2500000000"},
        {"largest double", dmax, 0, nullptr},
    };
    for (const auto &r : rows)
        QTest::newRow(r.name) << r.v << r.decimals << (r.text ? QByteArray(r.text) : qtNumber(r.v, r.decimals));
}

void TestCsvNumber::edgeValues()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QByteArray, expected);
    // Qt's output is checked against each row too, so a row Qt disagrees with fails as a wrong row
    // instead of passing a wrong cell.
    QCOMPARE(qtNumber(value, decimals), expected);
    QCOMPARE(cell(value, decimals), expected);
    QCOMPARE(CsvFile::number(value, decimals), expected);
}

void TestCsvNumber::notANumberLeavesTheCellEmpty_data()
{
    QTest::addColumn<double>("value");
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
    QTest::newRow("minus infinite") << -std::numeric_limits<double>::infinity();
}

void TestCsvNumber::notANumberLeavesTheCellEmpty()
{
    QFETCH(double, value);
    // Non-finite values give an empty cell rather than any text.
    QCOMPARE(cell(value, 3), QByteArray());
}

// Values as the exporter meets them (readings, sums, ratios) and values at
// and around every half of the last decimal, at each number of decimals.
void TestCsvNumber::agreesWithQtOverManyValues()
{
    // A fixed seed, so a failing value comes back on every run.
    QRandomGenerator rng(21);
    int checked = 0;
    for (int decimals = 0; decimals <= 9; ++decimals) {
        const double scale = std::pow(10.0, decimals);
        for (int i = 0; i < 20000; ++i) {
            // bounded(-4, 13) leaves out 13, so magnitudes run from 1e-4 to 1e12.
            const double magnitude = std::pow(10.0, rng.bounded(-4, 13));
            const double r = (rng.generateDouble() * 2.0 - 1.0) * magnitude;
            // The half between two decimals, and its neighbours.
            const double half = (std::floor(r * scale) + 0.5) / scale;
            // The half between two steps of the last decimal: with r = 1.2345 and 2 decimals,
            // floor(123.45) = 123, so half = 123.5 / 100 = 1.235. Five values are tried for each
            // draw: r itself, the half, the adjacent doubles toward zero and toward large positive
            // values, and a value derived from r by arithmetic.
            for (double v : {r, half, std::nextafter(half, 0.0), std::nextafter(half, 1e300), r * 3.7 / 1.3}) {
                if (cell(v, decimals) != qtNumber(v, decimals))
                    QFAIL(qPrintable(QStringLiteral("%1 with %2 decimals: %3, Qt gives %4")
                                         .arg(v, 0, 'g', 17)
                                         .arg(decimals)
                                         .arg(QString::fromLatin1(cell(v, decimals)),
                                              QString::fromLatin1(qtNumber(v, decimals)))));
                ++checked;
            }
        }
    }
    // 10 decimal counts × 20000 draws × 5 values = 1,000,000 checks.
    QCOMPARE(checked, 10 * 20000 * 5);
}

void TestCsvNumber::integers_data()
{
    QTest::addColumn<qint64>("value");
    QTest::newRow("zero") << qint64(0);
    QTest::newRow("run second") << qint64(86400);
    QTest::newRow("unix time") << qint64(1710000000);
    QTest::newRow("negative") << qint64(-3);
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min();
    QTest::newRow("largest") << std::numeric_limits<qint64>::max();
}

void TestCsvNumber::integers()
{
    QFETCH(qint64, value);
    // The same "x" prefix as in cell, to check that appendInteger appends.
    QByteArray out("x");
    CsvFile::appendInteger(out, value);
    QCOMPARE(out, "x" + QByteArray::number(value));
    if (value >= 0) {
        out = "x";
        // Doubling plus one in quint64 goes past the qint64 range; for the largest qint64 it gives
        // 2^64 − 1, the largest quint64.
        CsvFile::appendInteger(out, quint64(value) * 2 + 1);
        QCOMPARE(out, "x" + QByteArray::number(quint64(value) * 2 + 1));
    }
}

QTEST_GUILESS_MAIN(TestCsvNumber)
#include "tst_csvnumber.moc"
