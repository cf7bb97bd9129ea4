// What the operator learns about the link: a port nobody answers on, a
// tester that falls silent, a port that cannot be opened. The real window,
// the real serial worker and the simulator on a pseudo-terminal.
#include "mainwindow.h"
#include "testersim.h"
#include "windowfixture.h"

#include <QLabel>
#include <QSerialPort>
#include <QtTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each row picks one of these; NoTester and FallsSilent connect through connectToPort and watch
// the info line, while Busy, Missing and NoPermission click join on a port whose open must fail.
enum Case { NoTester, FallsSilent, Busy, Missing, NoPermission };

QString infoLine(MainWindow *w)
{
    // Relies on the window having a label named label_mainInfo, since the result of findChild is
    // used directly.
    return w->findChild<QLabel *>(QStringLiteral("label_mainInfo"))->text();
}

// The "connected" picture; 1 and 2 are the unconnected pair.
bool linkShown(MainWindow *w)
{
    return !w->findChild<QLabel *>(QStringLiteral("label_connectStateImage3"))->isHidden();
}

} // namespace

class TestLinkFeedback : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void feedback_data();
    void feedback();

private:
    // Released in cleanup in reverse order of creation: the window first, then the simulator is
    // shut down and freed, then the work directory.
    std::unique_ptr<WorkDir> wd;
    std::unique_ptr<TesterSim> sim;
    std::unique_ptr<MainWindow> win;
};

void TestLinkFeedback::init()
{
    // Debug output is muted for every row unless VOLTARYX_DEBUG is set to a non-empty value.
    if (qEnvironmentVariableIsEmpty("VOLTARYX_DEBUG"))
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    wd.reset(new WorkDir);
}

void TestLinkFeedback::cleanup()
{
    win.reset();
    if (sim)
        sim->shutdown();
    sim.reset();
    wd.reset();
}

void TestLinkFeedback::feedback_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("reason"); // part of the system's reason for a failed open
    QTest::newRow("no tester") << int(NoTester) << QString();
    QTest::newRow("tester silent after a while") << int(FallsSilent) << QString();
    // "ermission" matches the system's reason whether it starts with a capital or not; the Busy
    // row expects the same word as NoPermission.
    QTest::newRow("port busy") << int(Busy) << QStringLiteral("ermission");
    QTest::newRow("port missing") << int(Missing) << QStringLiteral("No such file or directory");
    QTest::newRow("no permission") << int(NoPermission) << QStringLiteral("ermission");
}

void TestLinkFeedback::feedback()
{
    QFETCH(int, kind);
    QFETCH(QString, reason);
    if (kind == NoPermission && ::geteuid() == 0)
        QSKIP("root opens any device whatever its mode");

    // Two channels polled every 30 ms; 30 is at the floor, so the window uses it unchanged.
    wd->writeConfig(2, 30);
    SimConfig cfg;
    cfg.channels = 2;
    cfg.manualClock = true;
    cfg.seed = 3;
    // The process id makes the port name differ between test processes running at the same time.
    cfg.portName = QStringLiteral("tst-link-%1").arg(QCoreApplication::applicationPid());
    if (kind == NoTester)
        cfg.rates.drop = 1.0;
    sim.reset(new TesterSim(cfg));
    QString error;
    // A simulator that fails to start ends the row with its own error text.
    QVERIFY2(sim->start(&error), qPrintable(error));
    win.reset(new MainWindow);
    win->show();

    if (kind == NoTester || kind == FallsSilent) {
        const QString port = sim->portPath();
        const QString silentText = QStringLiteral("warning!---> no tester answers on ") + port;
        connectToPort(win.get(), port);
        // connectToPort reports its problems through QTest checks, so a failure inside it is seen
        // here and the row stops.
        if (QTest::currentTestFailed())
            return;
        if (kind == FallsSilent) {
            // A link must first be pictured and the silence notice absent; only then is every
            // request dropped, so the notice that follows comes from silence after answers.
            QTRY_VERIFY_WITH_TIMEOUT(linkShown(win.get()), 30000);
            QVERIFY(infoLine(win.get()) != silentText);
            SimFaultRates quiet;
            quiet.drop = 1.0;
            sim->setFaultRates(quiet);
        } else {
            // Before any answer the pictures do not claim a link.
            win->sysTimeHandler();
            QVERIFY(!linkShown(win.get()));
        }
        // Both rows meet here: up to 20 s for the silence notice, with no link pictured although
        // the port is still open.
        QTRY_COMPARE_WITH_TIMEOUT(infoLine(win.get()), silentText, 20000);
        QVERIFY(!linkShown(win.get()));
        QVERIFY(win->isPortOpen());
        // Answers again: said so, and the pictures follow.
        sim->setFaultRates(SimFaultRates());
        QTRY_COMPARE_WITH_TIMEOUT(infoLine(win.get()), QStringLiteral("info!---> tester answers on ") + port, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(linkShown(win.get()), 5000);
        return;
    }

    QString port = sim->portPath();
    QSerialPort other;
    // Holding the port open in a second QSerialPort makes the window's own open of the same path
    // fail.
    if (kind == Busy) {
        other.setPortName(port);
        QVERIFY(other.open(QIODevice::ReadWrite));
    } else if (kind == Missing) {
        port = QStringLiteral("/nonexistent/ttyVOLTARYX");
    } else {
        // Mode 0 on the pseudo-terminal's slave makes the open fail for any user but root, which
        // the row skipped earlier.
        QVERIFY(::chmod(QFile::encodeName(sim->slavePath()).constData(), 0) == 0);
    }
    auto *combo = win->findChild<QComboBox *>(QStringLiteral("comboBox_serialNum"));
    // The list holds only the failing path, so the click opens exactly that port.
    combo->clear();
    combo->addItem(port);
    // Answers the coming message box with Ok and keeps its title, text, informative text and how
    // many boxes were seen.
    BoxAnswerer box(QMessageBox::Ok);
    QTest::mouseClick(win->findChild<QPushButton *>(QStringLiteral("pushButton_connect")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(box.seen, 1, 20000);
    QCOMPARE(box.title, QStringLiteral("warning"));
    QCOMPARE(box.text, QStringLiteral("open port fail!"));
    QVERIFY2(box.informative.contains(reason), qPrintable(box.informative));
    // The informative text is the port path, ": " and the system's reason, and the info line
    // repeats it after the open-failure prefix.
    QVERIFY(box.informative.startsWith(port + QStringLiteral(": ")));
    QCOMPARE(infoLine(win.get()), QStringLiteral("error!---> open port fail! ") + box.informative);
    QVERIFY(!win->isPortOpen());
    // Gives the window's timers time to run after the failed open, then checks that no link
    // picture has appeared.
    QTest::qWait(1200);
    QVERIFY(!linkShown(win.get()));
}

QTEST_MAIN(TestLinkFeedback)
#include "tst_linkfeedback.moc"
