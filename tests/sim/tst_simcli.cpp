/*
 * Tests the simulator's option parsing in process, and the built executable as a child process.
 * The parsing cases check the defaults, every option's value, refusals that name the bad option
 * and leave the config untouched, and the channel-list syntax. The process cases check the --help
 * text, exit code 2 on a bad value, and that SIGTERM or SIGINT end the simulator normally with its
 * published port link removed.
 */
#include "simconfig.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

// The options of voltaryx-sim and the life of the executable.
class TestSimCli : public QObject
{
    Q_OBJECT
private slots:
    void defaultsAndValues();
    void badValuesRefused_data();
    void badValuesRefused();
    void channelLists_data();
    void channelLists();
    void helpExplainsEveryOption();
    void signalRemovesPublishedPort_data();
    void signalRemovesPublishedPort();
};

// Splits on spaces, dropping empty pieces, and puts the program name first as argv would; an empty
// line gives only the program name, that is, the defaults.
static QStringList args(const QString &line)
{
    return QStringList{QStringLiteral("voltaryx-sim")} + line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

void TestSimCli::defaultsAndValues()
{
    SimConfig cfg;
    QString error, help;
    QVERIFY(parseSimOptions(args(QString()), cfg, error, help));
    QVERIFY(help.isEmpty());
    QCOMPARE(cfg.channels, 32);
    QVERIFY(cfg.allCells);
    QCOMPARE(cfg.speed, 1.0);
    QCOMPARE(cfg.seed, 1u);
    QVERIFY(cfg.portDir.isEmpty());
    QCOMPARE(cfg.portName, QStringLiteral("voltaryx-sim"));
    QCOMPARE(cfg.rates.drop, 0.0);

    QVERIFY(parseSimOptions(args(QStringLiteral("-c 12 --cells 1-4,9 --speed 60 --seed 99 --port-dir /x "
                                                "--port-name bench --drop 0.1 --corrupt 0.2 --split 0.3 "
                                                "--garbage 0.4 --delay 0.5 --delay-ms 250 --silence 0.01 "
                                                "--silence-s 2.5 --unplug 1 --unplug-s 0.5 --hold-record 3:2")),
                            cfg, error, help));
    QCOMPARE(cfg.channels, 12);
    // The range 1-4 expands to 1, 2, 3 and 4, then 9 is added, so cell 5 is not selected; naming
    // cells also clears allCells.
    QCOMPARE(cfg.cells, (QVector<int>{1, 2, 3, 4, 9}));
    QVERIFY(!cfg.allCells && cfg.hasCell(9) && !cfg.hasCell(5));
    QCOMPARE(cfg.speed, 60.0);
    QCOMPARE(cfg.seed, 99u);
    QCOMPARE(cfg.portDir, QStringLiteral("/x"));
    QCOMPARE(cfg.portName, QStringLiteral("bench"));
    QCOMPARE(cfg.rates.drop, 0.1);
    QCOMPARE(cfg.rates.corrupt, 0.2);
    QCOMPARE(cfg.rates.split, 0.3);
    QCOMPARE(cfg.rates.garbage, 0.4);
    QCOMPARE(cfg.rates.delay, 0.5);
    QCOMPARE(cfg.delayMs, 250);
    QCOMPARE(cfg.rates.silence, 0.01);
    QCOMPARE(cfg.silenceSeconds, 2.5);
    QCOMPARE(cfg.rates.unplug, 1.0);
    QCOMPARE(cfg.unplugSeconds, 0.5);
    // The value 3:2 splits at the colon into channel 3 and record 2.
    QCOMPARE(cfg.holdChannel, 3);
    QCOMPARE(cfg.holdRecord, 2);
}

void TestSimCli::badValuesRefused_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("named");
    // Each row pairs a command line with text the error must contain: the option's name, or for an
    // unknown option or stray argument, its own text.
    QTest::newRow("no channels") << "-c 0" << "--channels";
    QTest::newRow("100 channels") << "--channels 100" << "--channels";
    QTest::newRow("channels not a number") << "--channels many" << "--channels";
    QTest::newRow("cell beyond the rack") << "-c 8 --cells 1-9" << "--cells";
    QTest::newRow("cells backwards") << "--cells 5-2" << "--cells";
    QTest::newRow("speed 0") << "--speed 0" << "--speed";
    QTest::newRow("speed negative") << "--speed -3" << "--speed";
    QTest::newRow("speed nan") << "--speed nan" << "--speed";
    QTest::newRow("rate above 1") << "--drop 1.5" << "--drop";
    QTest::newRow("rate negative") << "--unplug -0.1" << "--unplug";
    QTest::newRow("seed negative") << "--seed -1" << "--seed";
    QTest::newRow("port name with a slash") << "--port-name a/b" << "--port-name";
    QTest::newRow("negative delay") << "--delay-ms -5" << "--delay-ms";
    // Held records are checked against the channel count, so channel 5 is refused when only 4
    // channels exist.
    QTest::newRow("held record of a missing channel") << "-c 4 --hold-record 5:1" << "--hold-record";
    QTest::newRow("held record without a number") << "--hold-record 2" << "--hold-record";
    QTest::newRow("unknown option") << "--frobnicate" << "frobnicate";
    QTest::newRow("stray argument") << "extra" << "extra";
}

void TestSimCli::badValuesRefused()
{
    QFETCH(QString, line);
    QFETCH(QString, named);
    SimConfig cfg;
    // A non-default starting value reveals whether a refused parse wrote into cfg.
    cfg.channels = 7;
    QString error, help;
    QVERIFY(!parseSimOptions(args(line), cfg, error, help));
    QVERIFY2(error.contains(named), qPrintable(error));
    QCOMPARE(cfg.channels, 7); // nothing taken from a refused command line
}

void TestSimCli::channelLists_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QVector<int>>("list");
    QTest::newRow("all") << "all" << true << true << QVector<int>{};
    QTest::newRow("none") << "none" << true << false << QVector<int>{};
    // Spaces are tolerated, ranges expand and the repeated 3 appears once, giving ascending order.
    QTest::newRow("ranges") << "1-3, 7,3" << true << false << QVector<int>{1, 2, 3, 7};
    // Channels count from 1, so a range starting at 0 is refused.
    QTest::newRow("channel 0") << "0-2" << false << false << QVector<int>{};
    QTest::newRow("empty item") << "1,,2" << false << false << QVector<int>{};
    QTest::newRow("three digits") << "100" << false << false << QVector<int>{};
}

void TestSimCli::channelLists()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(bool, all);
    QFETCH(QVector<int>, list);
    QVector<int> out;
    bool gotAll = false;
    // With an upper bound of 99, the row "100" is refused.
    QCOMPARE(parseChannelList(text, 99, out, gotAll), ok);
    // The output is compared only on success; what a failed parse leaves in out is not checked.
    if (ok) {
        QCOMPARE(gotAll, all);
        QCOMPARE(out, list);
    }
}

void TestSimCli::helpExplainsEveryOption()
{
    QProcess p;
    // VOLTARYX_SIM_EXE is a string macro holding the path of the simulator executable.
    p.start(QStringLiteral(VOLTARYX_SIM_EXE), {QStringLiteral("--help")});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);
    const QString text = QString::fromLocal8Bit(p.readAllStandardOutput());
    for (const char *o : {"--channels", "--cells", "--speed", "--seed", "--port-dir", "--port-name", "--drop",
                          "--corrupt", "--split", "--garbage", "--delay", "--delay-ms", "--silence",
                          "--silence-s", "--unplug", "--unplug-s", "--verbose", "--help"})
        QVERIFY2(text.contains(QLatin1String(o)), o);

    // An unparsable value must end the program with exit code 2 and name the option on standard
    // error.
    p.start(QStringLiteral(VOLTARYX_SIM_EXE), {QStringLiteral("--speed"), QStringLiteral("fast")});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(QString::fromLocal8Bit(p.readAllStandardError()).contains(QLatin1String("--speed")));
}

void TestSimCli::signalRemovesPublishedPort_data()
{
    QTest::addColumn<int>("sig");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestSimCli::signalRemovesPublishedPort()
{
    QFETCH(int, sig);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess p;
    p.start(QStringLiteral(VOLTARYX_SIM_EXE), {QStringLiteral("--port-dir"), dir.path(), QStringLiteral("-c"),
                                               QStringLiteral("4")});
    QVERIFY(p.waitForStarted());
    // The port is published as a symlink named after the default port name inside --port-dir; its
    // appearing shows the simulator is up.
    const QString link = dir.filePath(QStringLiteral("voltaryx-sim"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(link).isSymLink(), 10000);
    // The link must point at an existing device before the signal, so its absence afterwards is
    // the simulator's own cleanup.
    QVERIFY(QFileInfo::exists(QFileInfo(link).symLinkTarget()));
    ::kill(pid_t(p.processId()), sig);
    QVERIFY(p.waitForFinished(10000));
    // A normal exit with code 0, rather than death by signal, shows the signal was handled.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(!QFileInfo(link).isSymLink());
}

QTEST_GUILESS_MAIN(TestSimCli)
#include "tst_simcli.moc"
