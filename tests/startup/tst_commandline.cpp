/*
 * Tests the startup layer: command-line parsing, logging filter rules built from debug categories,
 * preferences that persist and recover from a damaged settings file, and the choice of
 * translation. Before each test, init points the user-scope INI path at a fresh temporary
 * directory, so settings written by one test or data row never reach the next. The data-driven
 * tests pair a _data function that fills named columns with a test that reads them back by QFETCH.
 * The preferences tests create objects in inner scopes, so the first object is destroyed before a
 * second one reads the same file.
 */
#include "commandline.h"
#include "preferences.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void parse_data();
    void parse();
    void loggingRules();
    void otherLayersOptions();
    void preferencesRoundTrip();
    void damagedSettingsGiveDefaults_data();
    void damagedSettingsGiveDefaults();
    void translationChoice_data();
    void translationChoice();

private:
    // Replaced in every init; reset destroys the previous QTemporaryDir, which by default removes
    // its directory.
    std::unique_ptr<QTemporaryDir> dir;
};

void TestCommandLine::init()
{
    dir.reset(new QTemporaryDir);
    // This must run before any Preferences is built, because preferencesRoundTrip checks that
    // Preferences::fileName lies under this directory.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir->path());
}

void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("workDir");
    QTest::addColumn<QStringList>("debug");
    QTest::addColumn<QString>("language");
    const QStringList none;
    // Rows that do not expect Run leave workDir, debug and language empty, because parse compares
    // those values only for Run.
    QTest::newRow("nothing") << QStringList() << int(CommandLine::Run) << QString() << none << QString();
    QTest::newRow("--help") << QStringList{"--help"} << int(CommandLine::ShowHelp) << QString() << none << QString();
    QTest::newRow("-h") << QStringList{"-h"} << int(CommandLine::ShowHelp) << QString() << none << QString();
    // Help is chosen even though it comes after a valid -w, so the order of options does not
    // matter.
    QTest::newRow("help wins over a folder") << QStringList{"-w", "/x", "--help"} << int(CommandLine::ShowHelp) << QString() << none << QString();
    QTest::newRow("--version") << QStringList{"--version"} << int(CommandLine::ShowVersion) << QString() << none << QString();
    QTest::newRow("--workdir") << QStringList{"--workdir", "/tmp/a b"} << int(CommandLine::Run) << "/tmp/a b" << none << QString();
    QTest::newRow("-w=") << QStringList{"-w", "rel"} << int(CommandLine::Run) << "rel" << none << QString();
    QTest::newRow("empty workdir") << QStringList{"--workdir", ""} << int(CommandLine::Error) << QString() << none << QString();
    QTest::newRow("workdir without value") << QStringList{"--workdir"} << int(CommandLine::Error) << QString() << none << QString();
    // "voltaryx.engine" is expected back as "engine", so a category given with its prefix is
    // stored without it.
    QTest::newRow("debug list") << QStringList{"--debug", "link,voltaryx.engine"} << int(CommandLine::Run) << QString()
                                << QStringList{"link", "engine"} << QString();
    QTest::newRow("debug twice") << QStringList{"-d", "all", "-d", "app"} << int(CommandLine::Run) << QString()
                                 << QStringList{"all", "app"} << QString();
    // Any name outside the known categories makes the whole parse fail rather than being skipped.
    QTest::newRow("unknown category") << QStringList{"--debug", "serial"} << int(CommandLine::Error) << QString() << none << QString();
    QTest::newRow("language") << QStringList{"--language", "en"} << int(CommandLine::Run) << QString() << none << "en";
    QTest::newRow("unknown language") << QStringList{"--language", "fr"} << int(CommandLine::Error) << QString() << none << QString();
    QTest::newRow("unknown option") << QStringList{"--bogus"} << int(CommandLine::Error) << QString() << none << QString();
    QTest::newRow("unknown short option") << QStringList{"-x"} << int(CommandLine::Error) << QString() << none << QString();
    QTest::newRow("stray argument") << QStringList{"file.txt"} << int(CommandLine::Error) << QString() << none << QString();
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, args);
    QFETCH(int, action);
    QFETCH(QString, workDir);
    QFETCH(QStringList, debug);
    QFETCH(QString, language);
    CommandLine cli;
    // The parser gets the program name as its first argument, as argv would supply it, so the test
    // rows list only the options.
    args.prepend(QStringLiteral("voltaryx"));
    QCOMPARE(int(cli.parse(args)), action);
    QCOMPARE(int(cli.action()), action);
    // Error text is expected exactly when the action is Error, and must be empty for Run, ShowHelp
    // and ShowVersion.
    QCOMPARE(cli.errorText().isEmpty(), action != CommandLine::Error);
    if (action == CommandLine::Run) {
        QCOMPARE(cli.workDir(), workDir);
        QCOMPARE(cli.debugCategories(), debug);
        QCOMPARE(cli.language(), language);
    }
}

// Another layer's options are parsed, readable afterwards and listed in
// the help in the program's own columns.
void TestCommandLine::otherLayersOptions()
{
    CommandLine c;
    c.addOptions({{QStringLiteral("mqtt-host"), QStringLiteral("Publish to <host>."), QStringLiteral("host")},
                  {QStringLiteral("a-rather-long-option-name"), QStringLiteral("Long.")}});
    QCOMPARE(c.parse({QStringLiteral("voltaryx"), QStringLiteral("--mqtt-host"), QStringLiteral("broker")}), CommandLine::Run);
    QCOMPARE(c.parser().value(QStringLiteral("mqtt-host")), QStringLiteral("broker"));
    // The same object is parsed a second time; --mqtt-host was declared with a value name, so
    // leaving out the value is an Error.
    QCOMPARE(c.parse({QStringLiteral("voltaryx"), QStringLiteral("--mqtt-host")}), CommandLine::Error);
    const QStringList help = c.helpText().split(QLatin1Char('\n'));
    // Help lines are padded to 29 columns, so each description starts at column 29, for options
    // added by other layers too.
    QVERIFY(help.contains(QStringLiteral("  --mqtt-host <host>").leftJustified(29) + QStringLiteral("Publish to <host>.")));
    QVERIFY(help.contains(QStringLiteral("  -v, --version              print the version and exit")));
    // An option name too long for its column stands alone; its description goes on the next line,
    // indented by 29 spaces, and at > 0 also shows the name was found.
    const int at = help.indexOf(QStringLiteral("  --a-rather-long-option-name"));
    QVERIFY(at > 0);
    QCOMPARE(help.at(at + 1), QString(29, QLatin1Char(' ')) + QStringLiteral("Long."));
}

void TestCommandLine::loggingRules()
{
    // Each category becomes "voltaryx.<name>.debug=true", and the lines are joined by newlines;
    // "all" becomes a single wildcard rule.
    QCOMPARE(CommandLine::loggingRules({}), QString());
    QCOMPARE(CommandLine::loggingRules({QStringLiteral("link"), QStringLiteral("engine")}),
             QStringLiteral("voltaryx.link.debug=true\nvoltaryx.engine.debug=true"));
    QCOMPARE(CommandLine::loggingRules({QStringLiteral("all")}), QStringLiteral("voltaryx.*.debug=true"));
    // Debug lines are off by default, warnings on; the rules turn one category on.
    QLoggingCategory link("voltaryx.link", QtInfoMsg);
    QLoggingCategory engine("voltaryx.engine", QtInfoMsg);
    QVERIFY(!link.isDebugEnabled());
    QVERIFY(link.isWarningEnabled());
    QLoggingCategory::setFilterRules(CommandLine::loggingRules({QStringLiteral("link")}));
    QVERIFY(link.isDebugEnabled());
    QVERIFY(!engine.isDebugEnabled());
    // An empty rule string clears the filter, so the categories go back to their defaults and
    // later tests are not affected.
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(!link.isDebugEnabled());
}

void TestCommandLine::preferencesRoundTrip()
{
    {
        Preferences p;
        QCOMPARE(p.language(), QStringLiteral("system"));
        QCOMPARE(p.lastPort(), QString());
        QVERIFY(p.windowGeometry(QStringLiteral("MainWindow")).isEmpty());
        p.setLanguage(QStringLiteral("en"));
        // Only known languages are accepted, so the stored value stays "en", as the second object
        // checks.
        p.setLanguage(QStringLiteral("klingon")); // refused
        p.setLastPort(QStringLiteral("/dev/ttyUSB0"));
        // The length is given so the two bytes are stored as they are.
        p.setWindowGeometry(QStringLiteral("MainWindow"), QByteArray("\x01\x02", 2));
    }
    QVERIFY(Preferences::fileName().startsWith(dir->path()));
    QVERIFY(QFile::exists(Preferences::fileName()));
    Preferences p;
    QVERIFY(!p.wasDamaged());
    QCOMPARE(p.language(), QStringLiteral("en"));
    QCOMPARE(p.lastPort(), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(p.windowGeometry(QStringLiteral("MainWindow")), QByteArray("\x01\x02", 2));
}

void TestCommandLine::damagedSettingsGiveDefaults_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("setAside");
    // Only this row is expected to leave a ".damaged" copy; the other rows still fall back to
    // defaults but are not flagged.
    QTest::newRow("broken section") << QByteArray("[General\nlanguage=en\n") << true;
    // The length 11 is given because the data starts with a zero byte, which would otherwise end
    // the literal.
    QTest::newRow("binary junk") << QByteArray("\x00\xff\xfe[[[\x01=\n=\n", 11) << false;
    QTest::newRow("unknown language value") << QByteArray("[General]\nlanguage=klingon\n") << false;
    QTest::newRow("empty file") << QByteArray() << false;
}

void TestCommandLine::damagedSettingsGiveDefaults()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, setAside);
    const QString path = Preferences::fileName();
    // The temporary directory from init may not yet hold the folder Preferences writes into.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    {
        Preferences p;
        QCOMPARE(p.wasDamaged(), setAside);
        QCOMPARE(p.language(), QStringLiteral("system"));
        QCOMPARE(p.lastPort(), QString());
        p.setLastPort(QStringLiteral("ttyS0"));
    }
    QCOMPARE(QFile::exists(path + QStringLiteral(".damaged")), setAside);
    // What is written after a damaged start is kept.
    QCOMPARE(Preferences().lastPort(), QStringLiteral("ttyS0"));
}

void TestCommandLine::translationChoice_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("translation");
    // English and German locales under "system" both give "en"; Chinese and C locales give an
    // empty string.
    QTest::newRow("system, English") << "system" << "en_GB" << "en";
    QTest::newRow("system, German") << "system" << "de_DE" << "en";
    QTest::newRow("system, Chinese") << "system" << "zh_CN" << QString();
    QTest::newRow("system, Taiwan") << "system" << "zh_TW" << QString();
    QTest::newRow("system, C") << "system" << "C" << QString();
    // An explicit setting overrides the system locale in both directions.
    QTest::newRow("zh on an English system") << "zh" << "en_US" << QString();
    QTest::newRow("en on a Chinese system") << "en" << "zh_CN" << "en";
}

void TestCommandLine::translationChoice()
{
    QFETCH(QString, setting);
    QFETCH(QString, locale);
    QFETCH(QString, translation);
    // The locale is passed in, so the result does not depend on the locale of the machine running
    // the test.
    QCOMPARE(Preferences::translationFor(setting, QLocale(locale)), translation);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
