// The program's start: its command line as a process, remembered window
// geometry and port.
#include "mainwindow.h"
#include "formconfiguration.h"
#include "preferences.h"
#include "windowfixture.h"
#include "windowgeometry.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QProcess>
#include <QtTest>

namespace {

// A parentless widget with the Qt::Dialog flag, which the test below expects the keeper to count
// as kept.
class KeptWindow : public QWidget
{
    Q_OBJECT
public:
    KeptWindow() { setWindowFlags(Qt::Dialog); }
};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void commandLine_data();
    void commandLine();
    void geometryRemembered();
    void messageBoxesNotKept();
    void lastPortPreselected();
    void portListDuringOpenKeepsThePort();
    void languageChosenInTheSystemSetWindow();
};

void TestStartup::commandLine_data()
{
    // Each row gives the arguments, the expected exit code, a text stdout must contain (empty
    // means stdout must stay empty) and a text stderr must contain. Bad input expects status 2 and
    // help and version expect 0.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: voltaryx [options]" << QString();
    QTest::newRow("-h with a folder") << QStringList{"-w", "elsewhere", "-h"} << 0 << "--workdir <folder>" << QString();
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "voltaryx 1.2.2\n" << QString();
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << QString() << "Unknown option 'bogus'";
    QTest::newRow("unknown category") << QStringList{"--debug", "serial"} << 2 << QString() << "Unknown logging category 'serial'";
    QTest::newRow("missing value") << QStringList{"--workdir"} << 2 << QString() << "Missing value after '--workdir'";
}

// No window, no display and no folder are needed to print and exit.
void TestStartup::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // The empty temporary folder is the working directory and, through XDG_CONFIG_HOME, the parent
    // of the config location, so the last check sees any file the program leaves behind.
    QTemporaryDir dir;
    QProcess p;
    p.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With DISPLAY removed and the xcb platform forced, a program that reached the windowing
    // system could not start, so these options must be answered before any window exists.
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VOLTARYX_EXE), args);
    // A hung process fails here after 60 seconds instead of blocking the suite.
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), status);
    const QString stdoutText = QString::fromUtf8(p.readAllStandardOutput());
    const QString stderrText = QString::fromUtf8(p.readAllStandardError());
    if (!out.isEmpty())
        QVERIFY2(stdoutText.contains(out), qPrintable(stdoutText));
    else
        QVERIFY(stdoutText.isEmpty());
    // Error rows also require the hint that points to --help. An empty err leaves stderr
    // unchecked.
    if (!err.isEmpty())
        QVERIFY2(stderrText.contains(err) && stderrText.contains(QStringLiteral("Try voltaryx --help.")), qPrintable(stderrText));
    // Printing and exiting must not create settings, logs or any other entry in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestStartup::geometryRemembered()
{
    WorkDir wd;
    // The keeper sees every widget's events only while it is installed as the application's event
    // filter. It is removed again at the end.
    WindowGeometryKeeper keeper;
    qApp->installEventFilter(&keeper);
    {
        KeptWindow w;
        QVERIFY(WindowGeometryKeeper::isKept(&w));
        // The window is resized and moved after showing, so the geometry saved on close is the one
        // set here.
        w.show();
        w.resize(333, 222);
        w.move(40, 50);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.close();
    }
    // The geometry is stored under the window's class name, KeptWindow.
    QVERIFY(!Preferences().windowGeometry(QStringLiteral("KeptWindow")).isEmpty());
    {
        KeptWindow w;
        // The window starts at 100×100 so that restoring 333×222 is visible. QTRY is used because
        // the restore can happen on events after show.
        w.resize(100, 100);
        w.show();
        QTRY_COMPARE(w.size(), QSize(333, 222));
    }
    // A damaged value leaves the window as it is.
    Preferences().setWindowGeometry(QStringLiteral("KeptWindow"), QByteArray("garbage"));
    {
        KeptWindow w;
        w.resize(120, 110);
        w.show();
        // No restore is expected, so a short fixed wait gives it the chance to happen before the
        // size is checked.
        QTest::qWait(50);
        QCOMPARE(w.size(), QSize(120, 110));
    }
    qApp->removeEventFilter(&keeper);
}

void TestStartup::messageBoxesNotKept()
{
    QMessageBox box;
    // Message boxes are not kept, and neither is a widget with a parent, such as inner here.
    QVERIFY(!WindowGeometryKeeper::isKept(&box));
    QWidget child;
    QWidget inner(&child);
    QVERIFY(!WindowGeometryKeeper::isKept(&inner));
}

void TestStartup::lastPortPreselected()
{
    WorkDir wd;
    Preferences().setLastPort(QStringLiteral("ttyB"));
    MainWindow w;
    auto *combo = w.findChild<QComboBox *>(QStringLiteral("comboBox_serialNum"));
    // The stored ttyB is in the list, so it is preselected instead of the first entry.
    w.handlePortList({QStringLiteral("ttyA"), QStringLiteral("ttyB"), QStringLiteral("ttyC")});
    QCOMPARE(combo->currentText(), QStringLiteral("ttyB"));
    // Gone from the list: the first port, as before.
    w.handlePortList({QStringLiteral("ttyA"), QStringLiteral("ttyC")});
    QCOMPARE(combo->currentText(), QStringLiteral("ttyA"));
    // A successful open remembers the port.
    combo->setCurrentIndex(1);
    w.handleOpenPortRes(true);
    QCOMPARE(Preferences().lastPort(), QStringLiteral("ttyC"));
}

// A port list that arrives between the connect click and the open result
// neither changes the chosen port nor the port recorded as open.
void TestStartup::portListDuringOpenKeepsThePort()
{
    WorkDir wd;
    MainWindow w;
    auto *combo = w.findChild<QComboBox *>(QStringLiteral("comboBox_serialNum"));
    // Paths under /nonexistent cannot be opened, so each connect ends in a failure box that
    // BoxAnswerer answers.
    w.handlePortList({QStringLiteral("/nonexistent/ttyA"), QStringLiteral("/nonexistent/ttyB")});
    combo->setCurrentIndex(1);
    BoxAnswerer box(QMessageBox::Ok); // the worker's own open of the missing port fails
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("pushButton_connect")), Qt::LeftButton);
    // This list arrives while the open is still pending.
    w.handlePortList({QStringLiteral("/nonexistent/ttyA"), QStringLiteral("/nonexistent/ttyB")});
    QCOMPARE(combo->currentText(), QStringLiteral("/nonexistent/ttyB"));
    QTRY_COMPARE(box.seen, 1);
    combo->setCurrentIndex(0);
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("pushButton_disconnect")), Qt::LeftButton);
    // The combo now holds ttyA, ttyB and a second ttyB, and the last index selects the new one.
    combo->addItem(QStringLiteral("/nonexistent/ttyB"));
    combo->setCurrentIndex(combo->count() - 1);
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("pushButton_connect")), Qt::LeftButton);
    // Changing the selection before the result arrives shows that the stored port is the one
    // chosen at the click, ttyB, not the current text ttyA.
    combo->setCurrentIndex(0); // as a refill would
    w.handleOpenPortRes(true);
    QCOMPARE(Preferences().lastPort(), QStringLiteral("/nonexistent/ttyB"));
    // The worker's failed open for the second connect produces the second box.
    QTRY_COMPARE(box.seen, 2);
}

void TestStartup::languageChosenInTheSystemSetWindow()
{
    WorkDir wd;
    Preferences().setLanguage(QStringLiteral("zh"));
    FormConfiguration form;
    auto *combo = form.findChild<QComboBox *>(QStringLiteral("comboBox_language"));
    // The combo has one entry per language in Preferences::languages.
    QCOMPARE(combo->count(), Preferences::languages().size());
    QCOMPARE(combo->currentIndex(), 1); // the remembered one
    combo->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, so the signal a user's choice would send is emitted
    // by hand.
    emit combo->activated(2);
    QCOMPARE(Preferences().language(), QStringLiteral("en"));
    QCOMPARE(form.findChild<QLabel *>(QStringLiteral("label_information"))->text(),
             QStringLiteral("The language changes at the next start of the program."));
    // A new form reads the stored language, so it opens at index 2.
    FormConfiguration again;
    QCOMPARE(again.findChild<QComboBox *>(QStringLiteral("comboBox_language"))->currentIndex(), 2);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
