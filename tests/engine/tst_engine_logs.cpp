/*
 * Qt Test cases for the engine's per-channel log writer. They check that nothing is written while
 * logging is off, the exact shape of each log line, the start and stop marker lines, and
 * size-based rotation into one previous generation. Each case builds a fresh WorkDir and
 * MainFuncHandler, drives writeLog, logStart and logStop, and reads the ./w_log files back through
 * two helpers: one builds a file path, the other a line pattern. Logging must be switched on, by
 * logStart or by setting logEnabled directly, before writeLog leaves any file behind.
 */
#include "mainfunchandler.h"
#include "enginetest.h"

#include <QRegularExpression>

namespace {

// Builds a channel's log file path with a zero-padded three-digit number, so channel 5 gives
// ./w_log/zqdata005.txt and channel 42 gives ./w_log/zqdata042.txt.
QString logPath(int ch)
{
    return QStringLiteral("./w_log/zqdata%1.txt").arg(ch, 3, 10, QLatin1Char('0'));
}

// Matches one log line: "[", the channel, " - ", a yyyy-MM-dd hh:mm:ss stamp, "] :", the rest, and
// a final newline. Channel and rest are escaped, so their dots and brackets match literally. The
// pattern is anchored at the start of the text and at the closing newline, so text before the
// line, a line break inside it or another line after it makes the match fail.
QRegularExpression lineRe(const QString &channel, const QString &rest)
{
    return QRegularExpression(QStringLiteral("^\\[") + QRegularExpression::escape(channel)
                              + QStringLiteral(" - \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\] :")
                              + QRegularExpression::escape(rest) + QStringLiteral("\n$"));
}

} // namespace

class TestEngineLogs : public QObject
{
    Q_OBJECT
private slots:
    void offWritesNothing();
    void lineFormat_data();
    void lineFormat();
    void startAndStop();
    void sizeLimit_data();
    void sizeLimit();
};

// A fresh engine starts with logging off, so writes to channels 0 and 7 and a stop must leave
// w_log without files. After one start/stop pair, channel 0's file holds just the two marker
// lines; a second stop and a write made while off must add nothing to it.
void TestEngineLogs::offWritesNothing()
{
    WorkDir wd;
    MainFuncHandler engine;
    engine.writeLog(0, QStringLiteral("t"), QStringLiteral("x"));
    engine.writeLog(7, QStringLiteral("t"), QString());
    engine.logStop();
    QVERIFY(QDir(QStringLiteral("w_log")).entryList(QDir::Files).isEmpty());

    engine.logStart();
    engine.logStop();
    const QString before = readText(logPath(0));
    engine.logStop(); // already off: no second "log stop" line
    engine.writeLog(0, QStringLiteral("t"), QStringLiteral("x"));
    QCOMPARE(readText(logPath(0)), before);
    // Two newlines, one for each marker line written by logStart and the first logStop.
    QCOMPARE(before.count(QLatin1Char('\n')), 2);
}

void TestEngineLogs::lineFormat_data()
{
    QTest::addColumn<int>("ch");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("rest");
    // Line ends inside an entry would split it: the poll entry's command and
    // a received text lose theirs.
    QTest::newRow("channel 0") << 0 << "_0502XX\r\n" << "ConnectCnt : 49" << "  0" << "_0502XX : ConnectCnt : 49";
    // \r\n, \r and \n are all dropped from the text, so its two parts join as _2302..._0802X. The
    // title's trailing space plus the " : " separator gives two spaces before the second colon.
    QTest::newRow("received text") << 0 << "receive : " << "_2302...\r\n_0802\rX\n" << "  0"
                                   << "receive :  : _2302..._0802X";
    // An empty text still leaves the " : " separator, so the line ends in a space just before its
    // newline.
    QTest::newRow("channel 5, empty text") << 5 << "接收到戳回传,收发命令比对成功" << "" << "  5"
                                           << "接收到戳回传,收发命令比对成功 : ";
    QTest::newRow("channel 42") << 42 << "a" << "b" << " 42" << "a : b";
    // In the line the channel is right-aligned in three characters with spaces, unlike the zero
    // padding used in the file name.
    QTest::newRow("channel 99, both empty") << 99 << "" << "" << " 99" << " : ";
}

void TestEngineLogs::lineFormat()
{
    QFETCH(int, ch);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, channel);
    QFETCH(QString, rest);
    WorkDir wd;
    MainFuncHandler engine;
    // Set directly rather than through logStart, so no start marker precedes the entry and the
    // file holds only this one line.
    engine.logEnabled = true;
    engine.writeLog(ch, title, text);
    const QString content = readText(logPath(ch));
    QVERIFY2(lineRe(channel, rest).match(content).hasMatch(), qPrintable(content));

    engine.writeLog(ch, title, text); // appended, not replaced
    // The stamp has a fixed width, so two identical entries have equal length and the file must be
    // exactly twice the size after the second write.
    QCOMPARE(readText(logPath(ch)).size(), 2 * content.size());

    for (int bad : {-1, 100, 107}) // the path table has 100 entries
        engine.writeLog(bad, title, text);
    // 100 is the first number past the table and would format as zqdata100.txt, so its absence
    // shows that the out-of-range calls wrote nothing.
    QVERIFY(!QFile::exists(QStringLiteral("./w_log/zqdata100.txt")));
}

void TestEngineLogs::startAndStop()
{
    WorkDir wd;
    MainFuncHandler engine;
    engine.logStart();
    QVERIFY(engine.logEnabled);
    // This entry goes to channel 3's own file, while both markers go to channel 0.
    engine.writeLog(3, QStringLiteral("x"), QString());
    engine.logStop();
    QVERIFY(!engine.logEnabled);
    // The trailing newline leaves an empty last element, so two lines split into three parts.
    const QStringList lines = readText(logPath(0)).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    // split removed the newlines, so one is appended back before matching against lineRe.
    QVERIFY(lineRe(QStringLiteral("  0"), QStringLiteral("log start : ")).match(lines.at(0) + '\n').hasMatch());
    QVERIFY(lineRe(QStringLiteral("  0"), QStringLiteral("log stop : ")).match(lines.at(1) + '\n').hasMatch());
    QVERIFY(QFile::exists(logPath(3)));
}

// kept means the new line is appended to the existing file; otherwise the file is expected to be
// rotated first. olderGeneration creates a .1 file beforehand to show that rotation replaces it.
void TestEngineLogs::sizeLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<bool>("olderGeneration");
    // The limit is inclusive: a file of exactly 10000000 bytes is still appended to, while one
    // byte more is rotated before writing.
    QTest::newRow("exactly 10000000 stays") << qint64(10000000) << true << false;
    QTest::newRow("10000001 is rotated") << qint64(10000001) << false << false;
    QTest::newRow("10000001 replaces the older generation") << qint64(10000001) << false << true;
}

void TestEngineLogs::sizeLimit()
{
    QFETCH(qint64, size);
    QFETCH(bool, kept);
    QFETCH(bool, olderGeneration);
    WorkDir wd;
    MainFuncHandler engine;
    engine.logEnabled = true;
    const QString path = logPath(8);
    const QString previous = MainFuncHandler::rotatedLogName(path);
    // rotatedLogName appends .1 to the path it is given.
    QCOMPARE(previous, QStringLiteral("./w_log/zqdata008.txt.1"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write("first line of the full log\n") > 0);
        // resize pads the file with zero bytes up to the size under test, so only the first line
        // is readable text.
        QVERIFY(f.resize(size));
    }
    if (olderGeneration) {
        QFile f(previous);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write("older") > 0);
    }
    engine.writeLog(8, QStringLiteral("next"), QStringLiteral("line"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    if (kept) {
        QVERIFY(f.size() > size);
        // When appended in place, the new line starts right at the old end of file, so reading
        // from offset size yields only the new entry.
        QVERIFY(f.seek(size));
        const QString tail = QString::fromUtf8(f.readAll());
        QVERIFY(lineRe(QStringLiteral("  8"), QStringLiteral("next : line")).match(tail).hasMatch());
    } else {
        const QString all = QString::fromUtf8(f.readAll());
        QVERIFY2(lineRe(QStringLiteral("  8"), QStringLiteral("next : line")).match(all).hasMatch(),
                 qPrintable(all.left(80)));
        // After rotation the fresh file begins with the new entry's "[", not with the old first
        // line.
        QVERIFY(all.startsWith(QLatin1Char('[')));
        // The full log is kept whole as the one previous generation.
        QFile old(previous);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.size(), size);
        QVERIFY(old.readLine().startsWith("first line of the full log"));
    }
    // Without rotation, no .1 file may appear.
    if (kept)
        QCOMPARE(QFile::exists(previous), false);
}

QTEST_GUILESS_MAIN(TestEngineLogs)
#include "tst_engine_logs.moc"
