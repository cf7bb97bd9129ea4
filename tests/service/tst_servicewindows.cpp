// The service windows on their own and hung off the real main window.
#include "adminform.h"
#include "adminloginform.h"
#include "formconfiguration.h"
#include "mainfunchandler.h"
#include "mainwindow.h"
#include "setchannelform.h"
#include "setdiynameform.h"
#include "testersim.h"
#include "windowfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// Kept reversed, so this test's binary does not hold them either.
QString reversed(QString s)
{
    // Works on the by-value copy, so the literal passed in is not altered.
    std::reverse(s.begin(), s.end());
    return s;
}
// Service password, accepted by both configuration fields and by the clock login.
const QString kService = reversed(QStringLiteral("81349061725_tvmq"));
// Administrator password; the data tables also check that it is refused wherever the service
// password is expected, and the other way round.
const QString kAdmin = reversed(QStringLiteral("z_h312407$dqntwmp*toorvk"));

// Returns an empty string when the file cannot be opened, so a missing file compares equal to an
// empty one.
QString fileText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// Logs the missing object name and returns null; it does not fail the test itself.
template <typename T> T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qWarning() << "no widget" << name;
    return c;
}

void click(QWidget *w, const char *button)
{
    QTest::mouseClick(child<QPushButton>(w, button), Qt::LeftButton);
}

// findChildren searches the whole tree under the main window, and inherits() matches on
// meta-object class names, so subclasses count too.
int liveCount(MainWindow *win, const char *className)
{
    int n = 0;
    for (QWidget *w : win->findChildren<QWidget *>()) {
        if (w->inherits(className))
            ++n;
    }
    return n;
}

// Returns the first match in the same search, or null when none is alive.
QWidget *liveWindow(MainWindow *win, const char *className)
{
    for (QWidget *w : win->findChildren<QWidget *>()) {
        if (w->inherits(className))
            return w;
    }
    return nullptr;
}

} // namespace

class TestServiceWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void windowLifecycle_data();
    void windowLifecycle();
    void channelCount_data();
    void channelCount();
    void channelCountRefusedWhileBusy_data();
    void channelCountRefusedWhileBusy();
    void pollPeriod_data();
    void pollPeriod();
    void serviceLogins_data();
    void serviceLogins();
    void adminLogins_data();
    void adminLogins();
    void promptOnlyOnLeftButton();
    void passwordsAreNotInTheBinary();
    void logSwitch();
    void renumberRequests();
    void renumberThroughTheWindows();
    void renumberRefusalsLeaveTheWire_data();
    void renumberRefusalsLeaveTheWire();
    void diyNamesSaved();
    void diyNamesRefused_data();
    void diyNamesRefused();
    void screenshots();

private:
    FormConfiguration *openConfiguration();
    SetChannelForm *openSetChannel();
    // A window with three channels, connected to the simulator.
    void startWithSimulator();

    // init creates the main window; startWithSimulator replaces it, and the simulator exists only
    // in tests that call that helper.
    std::unique_ptr<WorkDir> wd;
    std::unique_ptr<MainWindow> win;
    std::unique_ptr<TesterSim> sim;
};

void TestServiceWindows::init()
{
    if (qEnvironmentVariableIsEmpty("VOLTARYX_DEBUG"))
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    wd.reset(new WorkDir);
    // Eight channels and a 50 ms poll period, the defaults the channel count and poll period tests
    // expect to see and to keep on refusal.
    wd->writeConfig(8, 50);
    win.reset(new MainWindow);
    win->show();
}

void TestServiceWindows::cleanup()
{
    win.reset();
    if (sim)
        sim->shutdown();
    sim.reset();
    wd.reset();
}

FormConfiguration *TestServiceWindows::openConfiguration()
{
    // The configuration window itself opens without a password; only its service buttons need one.
    click(win.get(), "pushButton_dataAdjust");
    return win->findChild<FormConfiguration *>();
}

SetChannelForm *TestServiceWindows::openSetChannel()
{
    FormConfiguration *conf = openConfiguration();
    child<QLineEdit>(conf, "lineEdit_setChannelNum")->setText(kService);
    click(conf, "pushButton_setChannelNum");
    return win->findChild<SetChannelForm *>();
}

void TestServiceWindows::startWithSimulator()
{
    SimConfig cfg;
    cfg.channels = 3;
    cfg.manualClock = true;
    cfg.seed = 7;
    cfg.portName = QStringLiteral("tst-svc-%1").arg(QCoreApplication::applicationPid());
    sim.reset(new TesterSim(cfg));
    QString error;
    QVERIFY2(sim->start(&error), qPrintable(error));
    // The old window is destroyed before the config is rewritten, so the new window starts from
    // three channels and a 30 ms period.
    win.reset();
    wd->writeConfig(3, 30);
    win.reset(new MainWindow);
    win->show();
    connectToPort(win.get(), sim->portPath());
}

// Each window: a second request shows the same one; closing by its button
// or its frame releases it; the next request makes a fresh one.
void TestServiceWindows::windowLifecycle_data()
{
    // Slot invoked by name on the main window, class of the window it should create, and the close
    // button to press (empty means closing through the frame).
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("closeButton");
    QTest::newRow("system set") << "on_pushButton_dataAdjust_clicked" << "FormConfiguration" << "";
    QTest::newRow("channel number") << "loginSetChannelHandler" << "SetChannelForm" << "";
    QTest::newRow("DIY names, frame") << "on_pushButton_diyChangeNames_clicked" << "SetDiyNameForm" << "";
    QTest::newRow("DIY names, cancel") << "on_pushButton_diyChangeNames_clicked" << "SetDiyNameForm" << "pushButton_cancel";
    QTest::newRow("login, frame") << "on_pushButton_logAdmin_clicked" << "AdminLoginForm" << "";
    QTest::newRow("login, cancel") << "on_pushButton_logAdmin_clicked" << "AdminLoginForm" << "pushButton_cancel";
    QTest::newRow("login, clock cancel") << "on_pushButton_logAdmin_clicked" << "AdminLoginForm" << "pushButton_syncTimeCancel";
    QTest::newRow("administrator") << "handlerAdminLoginSuccess" << "AdminForm" << "";
}

void TestServiceWindows::windowLifecycle()
{
    QFETCH(QString, open);
    QFETCH(QString, className);
    QFETCH(QString, closeButton);
    const QByteArray cls = className.toLatin1();
    const QByteArray slot = open.toLatin1();

    // invokeMethod by name only reaches slots or invokable methods, so each row also confirms the
    // name is one.
    QVERIFY(QMetaObject::invokeMethod(win.get(), slot.constData()));
    QWidget *first = liveWindow(win.get(), cls.constData());
    QVERIFY(first);
    QVERIFY(first->isVisible());
    // Hides the window so the second request has to show the existing instance instead of building
    // another.
    first->hide();
    QVERIFY(QMetaObject::invokeMethod(win.get(), slot.constData()));
    QCOMPARE(liveCount(win.get(), cls.constData()), 1);
    QCOMPARE(liveWindow(win.get(), cls.constData()), first);
    QVERIFY(first->isVisible());

    QPointer<QWidget> gone(first);
    if (closeButton.isEmpty())
        first->close();
    else
        click(first, closeButton.toLatin1().constData());
    // The window is deleted rather than merely hidden once closed, so the QPointer goes null and a
    // later request builds a new one.
    QTRY_VERIFY(gone.isNull());
    QCOMPARE(liveCount(win.get(), cls.constData()), 0);

    QVERIFY(QMetaObject::invokeMethod(win.get(), slot.constData()));
    QCOMPARE(liveCount(win.get(), cls.constData()), 1);
}

void TestServiceWindows::channelCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    // Only integers 1 to 99 are accepted; zero, 100, negatives, letters and empty text are
    // refused.
    QTest::newRow("0") << "0" << false;
    QTest::newRow("100") << "100" << false;
    QTest::newRow("abc") << "abc" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("-5") << "-5" << false;
    QTest::newRow("99") << "99" << true;
    QTest::newRow("1") << "1" << true;
}

void TestServiceWindows::channelCount()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    FormConfiguration *conf = openConfiguration();
    // The fields start from the values in the config file written by init.
    QCOMPARE(child<QLineEdit>(conf, "lineEdit_setMaxChannelValue")->text(), QStringLiteral("8"));
    QCOMPARE(child<QLineEdit>(conf, "lineEdit_setSerialSpeed")->text(), QStringLiteral("50"));
    // Set so the accepted path can show that a change of channel count clears it.
    win->engine()->runEndLatch[3] = true;
    const QString before = fileText(QStringLiteral("zqconfig.txt"));

    child<QLineEdit>(conf, "lineEdit_setMaxChannelValue")->setText(text);
    // Answers any message box with Ok and records its title, text and how many appeared.
    BoxAnswerer box(QMessageBox::Ok);
    click(conf, "pushButton_setMaxChannelValue");
    if (!accepted) {
        QTRY_COMPARE(box.seen, 1);
        QCOMPARE(box.title, QStringLiteral("警告"));
        QCOMPARE(box.text, QStringLiteral("设置最大通道号失败，请输入1-99之间的整数!"));
        // On refusal the channel count stays 8 and the config file is not touched.
        QCOMPARE(int(win->channelCount()), 8);
        QCOMPARE(fileText(QStringLiteral("zqconfig.txt")), before);
        return;
    }
    const int n = text.toInt();
    QCOMPARE(box.seen, 0);
    QCOMPARE(int(win->channelCount()), n);
    // An accepted count builds a tile for the last channel, closes the port and stops polling.
    QVERIFY(win->tile(n));
    QVERIFY(!win->isPortOpen());
    QVERIFY(!win->pollTimer()->isActive());
    // The count is written zero-padded to three digits: 1 becomes "MAX_CHANNEL-001" and 99
    // "MAX_CHANNEL-099", with the period kept as "SPEED-00050".
    QCOMPARE(fileText(QStringLiteral("zqconfig.txt")), QStringLiteral("MAX_CHANNEL-%1;SPEED-00050").arg(n, 3, 10, QLatin1Char('0')));
    QVERIFY(!win->engine()->runEndLatch[3]);
}

// A change of the channel count would abandon a run being started or
// downloaded: refused while any channel is busy.
void TestServiceWindows::channelCountRefusedWhileBusy_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("cmd");
    // A channel counts as busy either when its reply state is 1 or when its send record holds
    // command 6, 9, 1 or 8, even with state 0.
    QTest::newRow("running") << 1 << 2;
    QTest::newRow("download") << 0 << 6;
    QTest::newRow("worked time") << 0 << 9;
    QTest::newRow("start") << 0 << 1;
    QTest::newRow("time stamp") << 0 << 8;
}

void TestServiceWindows::channelCountRefusedWhileBusy()
{
    QFETCH(int, state);
    QFETCH(int, cmd);
    // Channel 5 is made busy directly through the main window's records, with no tester connected.
    win->replyRecords()[5].state = state;
    win->sendRecords()[5].cmd = cmd;
    FormConfiguration *conf = openConfiguration();
    child<QLineEdit>(conf, "lineEdit_setMaxChannelValue")->setText(QStringLiteral("20"));
    BoxAnswerer box(QMessageBox::Ok);
    click(conf, "pushButton_setMaxChannelValue");
    QTRY_COMPARE(box.seen, 1);
    QCOMPARE(box.text, QStringLiteral("channels are working, stop them before changing the channel count!"));
    QCOMPARE(int(win->channelCount()), 8);
    // The refusal leaves the busy channel's command as it was and the file as init wrote it.
    QCOMPARE(win->sendRecords()[5].cmd, cmd);
    QCOMPARE(fileText(QStringLiteral("zqconfig.txt")), QStringLiteral("MAX_CHANNEL-008;SPEED-00050"));
}

void TestServiceWindows::pollPeriod_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    // The accepted range is 30 to 65000; 29 and 65001 lie just outside it.
    QTest::newRow("29") << "29" << false;
    QTest::newRow("65001") << "65001" << false;
    QTest::newRow("70000") << "70000" << false;
    QTest::newRow("abc") << "abc" << false;
    QTest::newRow("30") << "30" << true;
    QTest::newRow("65000") << "65000" << true;
}

void TestServiceWindows::pollPeriod()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    FormConfiguration *conf = openConfiguration();
    child<QLineEdit>(conf, "lineEdit_setSerialSpeed")->setText(text);
    BoxAnswerer box(QMessageBox::Ok);
    click(conf, "pushButton_setSerialSpeed");
    if (!accepted) {
        QTRY_COMPARE(box.seen, 1);
        QCOMPARE(box.title, QStringLiteral("警告"));
        QCOMPARE(box.text, QStringLiteral("设置失败，重新输入30-65000之间的整数，建议输入50-500之间的数值！"));
        QCOMPARE(int(win->pollInterval()), 50);
        return;
    }
    QCOMPARE(box.seen, 0);
    QCOMPARE(int(win->pollInterval()), text.toInt());
    // An accepted period is applied to the running timer as well as stored.
    QCOMPARE(win->pollTimer()->interval(), text.toInt());
    // The period is written zero-padded to five digits: 30 becomes "SPEED-00030" and 65000
    // "SPEED-65000".
    QCOMPARE(fileText(QStringLiteral("zqconfig.txt")), QStringLiteral("MAX_CHANNEL-008;SPEED-%1").arg(text.toInt(), 5, 10, QLatin1Char('0')));
}

void TestServiceWindows::serviceLogins_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    // The same five rows for each of the two password fields; the comparison is exact, so a
    // trailing space, a change of case or the administrator password is refused.
    for (const char *f : {"setChannelNum", "dataAdjust"}) {
        QTest::addRow("%s right", f) << f << kService << true;
        QTest::addRow("%s wrong", f) << f << QStringLiteral("qmvt_5271609431") << false;
        QTest::addRow("%s trailing space", f) << f << kService + QLatin1Char(' ') << false;
        QTest::addRow("%s upper case", f) << f << kService.toUpper() << false;
        QTest::addRow("%s administrator password", f) << f << kAdmin << false;
    }
}

void TestServiceWindows::serviceLogins()
{
    QFETCH(QString, field);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    // A standalone configuration window, so its signals can be observed without the main window
    // reacting to them.
    FormConfiguration conf;
    conf.show();
    QSignalSpy channel(&conf, &FormConfiguration::loginSetChannelSuccess);
    QSignalSpy adjust(&conf, &FormConfiguration::loginAdjustSuccess);
    auto *edit = child<QLineEdit>(&conf, qPrintable(QStringLiteral("lineEdit_") + field));
    // Both fields hide their input and show the same placeholder text.
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    QCOMPARE(edit->placeholderText(), QStringLiteral("please enter password..."));
    edit->setText(password);
    click(&conf, qPrintable(QStringLiteral("pushButton_") + field));
    // The field is emptied after every press, whether or not the password was right.
    QVERIFY(edit->text().isEmpty());
    // Only the signal belonging to the pressed field may fire, and only on success; success also
    // hides the window and leaves the info label empty.
    QSignalSpy &hit = field == QLatin1String("dataAdjust") ? adjust : channel;
    QSignalSpy &other = field == QLatin1String("dataAdjust") ? channel : adjust;
    QCOMPARE(hit.count(), accepted ? 1 : 0);
    QCOMPARE(other.count(), 0);
    QCOMPARE(conf.isVisible(), !accepted);
    QCOMPARE(child<QLabel>(&conf, "label_information")->text(),
             accepted ? QString() : QStringLiteral("输入密码错误，请重新输入!"));
}

void TestServiceWindows::adminLogins_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    // The administrator field accepts only the administrator password, exactly; the clock field
    // accepts only the service password, and empty input is refused.
    QTest::newRow("admin right") << "passwd" << kAdmin << true;
    QTest::newRow("admin trailing space") << "passwd" << kAdmin + QLatin1Char(' ') << false;
    QTest::newRow("admin leading space") << "passwd" << QLatin1Char(' ') + kAdmin << false;
    QTest::newRow("service password as admin") << "passwd" << kService << false;
    QTest::newRow("clock right") << "syncTimePassword" << kService << true;
    QTest::newRow("admin password as clock") << "syncTimePassword" << kAdmin << false;
    QTest::newRow("clock empty") << "syncTimePassword" << "" << false;
}

void TestServiceWindows::adminLogins()
{
    QFETCH(QString, field);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    AdminLoginForm form;
    form.show();
    QSignalSpy admin(&form, &AdminLoginForm::loginAdmin);
    QSignalSpy clock(&form, &AdminLoginForm::loginSyncTime);
    QSignalSpy cancel(&form, &AdminLoginForm::cancelAdmin);
    auto *edit = child<QLineEdit>(&form, qPrintable(QStringLiteral("lineEdit_") + field));
    edit->setText(password);
    // Each field has its own login button; the cancel signal must never fire from a login attempt.
    click(&form, field == QLatin1String("passwd") ? "pushButton_login" : "pushButton_syncTimeLogin");
    QVERIFY(edit->text().isEmpty());
    QCOMPARE(admin.count(), accepted && field == QLatin1String("passwd") ? 1 : 0);
    QCOMPARE(clock.count(), accepted && field != QLatin1String("passwd") ? 1 : 0);
    QCOMPARE(cancel.count(), 0);
    QCOMPARE(form.isVisible(), !accepted);
}

void TestServiceWindows::promptOnlyOnLeftButton()
{
    FormConfiguration conf;
    conf.show();
    auto *info = child<QLabel>(&conf, "label_information");
    // Right and middle presses on either field leave the information label empty.
    for (Qt::MouseButton b : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mousePress(child<QLineEdit>(&conf, "lineEdit_setChannelNum"), b);
        QTest::mousePress(child<QLineEdit>(&conf, "lineEdit_dataAdjust"), b);
    }
    QCOMPARE(info->text(), QString());
    // A left press shows the prompt for that field; a left press on the other field replaces it.
    QTest::mousePress(child<QLineEdit>(&conf, "lineEdit_setChannelNum"), Qt::LeftButton);
    QCOMPARE(info->text(), QStringLiteral("请输入《通道设置界面》登录密码 !"));
    QTest::mousePress(child<QLineEdit>(&conf, "lineEdit_dataAdjust"), Qt::LeftButton);
    QCOMPARE(info->text(), QStringLiteral("请输入《数据校准界面》登录密码 !"));
}

void TestServiceWindows::passwordsAreNotInTheBinary()
{
    // VOLTARYX_SERVICE_LIB is a compile-time path to the library being checked; an empty read
    // would make the absence checks meaningless, hence the non-empty check.
    QFile lib(QStringLiteral(VOLTARYX_SERVICE_LIB));
    QVERIFY(lib.open(QIODevice::ReadOnly));
    const QByteArray bytes = lib.readAll();
    QVERIFY(!bytes.isEmpty());
    QVERIFY(!bytes.contains(kService.toLatin1()));
    QVERIFY(!bytes.contains(kAdmin.toLatin1()));
}

void TestServiceWindows::logSwitch()
{
    click(win.get(), "pushButton_logAdmin");
    auto *login = win->findChild<AdminLoginForm *>();
    QVERIFY(login);
    child<QLineEdit>(login, "lineEdit_passwd")->setText(kAdmin);
    // A correct administrator login hides the login window and opens the administrator window with
    // an empty info label.
    click(login, "pushButton_login");
    QVERIFY(!login->isVisible());
    auto *admin = win->findChild<AdminForm *>();
    QVERIFY(admin);
    QCOMPARE(child<QLabel>(admin, "label_info")->text(), QString());

    const QString log0 = QStringLiteral("w_log/zqdata000.txt");
    const QString log1 = QStringLiteral("w_log/zqdata001.txt");
    // Two enable presses each write a start marker to the first log file, so the marker appears
    // twice.
    click(admin, "pushButton_logEnable");
    click(admin, "pushButton_logEnable");
    QCOMPARE(child<QLabel>(admin, "label_info")->text(), QStringLiteral("日志已打开!"));
    QCOMPARE(fileText(log0).count(QStringLiteral("] :log start : \n")), 2);
    // The first argument of writeLog selects the file: 1 writes to zqdata001.txt, 0 to
    // zqdata000.txt.
    win->engine()->writeLog(1, QStringLiteral("probe"), QString());
    QVERIFY(fileText(log1).contains(QStringLiteral("probe")));

    // Disabling writes one stop marker; after that, writes leave both files exactly as they were.
    click(admin, "pushButton_logDisable");
    QCOMPARE(child<QLabel>(admin, "label_info")->text(), QStringLiteral("日志已关闭!"));
    QCOMPARE(fileText(log0).count(QStringLiteral("] :log stop : \n")), 1);
    const QString before0 = fileText(log0);
    const QString before1 = fileText(log1);
    win->engine()->writeLog(0, QStringLiteral("after"), QString());
    win->engine()->writeLog(1, QStringLiteral("after"), QString());
    QCOMPARE(fileText(log0), before0);
    QCOMPARE(fileText(log1), before1);

    // Logging is the engine's state: closing the window leaves it.
    click(admin, "pushButton_logEnable");
    admin->close();
    QTRY_VERIFY(!win->findChild<AdminForm *>());
    QVERIFY(win->engine()->logEnabled);
}

// Requests as the poll step sees them, without a tester.
void TestServiceWindows::renumberRequests()
{
    // Raw pointers to the main window's send and reply records, indexed by channel number.
    CmdInfo *S = win->sendRecords();
    CmdInfo *R = win->replyRecords();
    // A request from 2 to 40 sets command 4 with the new number on channel 2 and marks record 40
    // with its old number, 2.
    win->handleSetChannel(2, 40);
    QCOMPARE(S[2].cmd, 4);
    QCOMPARE(int(S[2].newCh), 40);
    QCOMPARE(int(R[40].oldCh), 2);
    // A replacing request leaves no mark on the first target.
    win->handleSetChannel(2, 41);
    QCOMPARE(int(S[2].newCh), 41);
    QCOMPARE(int(R[41].oldCh), 2);
    QCOMPARE(int(R[40].oldCh), 0);

    // Refused: same number, a number that answers, a busy channel.
    win->handleSetChannel(3, 3);
    R[7].connectCnt = 50;
    win->handleSetChannel(3, 7);
    R[4].state = 1;
    win->handleSetChannel(4, 30);
    S[5].cmd = 6;
    win->handleSetChannel(5, 31);
    // Refused requests leave commands as they were and mark no target record.
    QCOMPARE(S[3].cmd, 2);
    QCOMPARE(S[4].cmd, 2);
    QCOMPARE(S[5].cmd, 6);
    QCOMPARE(int(R[3].oldCh) + int(R[7].oldCh) + int(R[30].oldCh) + int(R[31].oldCh), 0);
}

void TestServiceWindows::renumberThroughTheWindows()
{
    startWithSimulator();
    // startWithSimulator fails through QVERIFY2 inside the helper, which only returns from the
    // helper, so the test checks for an earlier failure itself.
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(win->sendRecords()[2].cmd, 2, 60000); // read-back done

    SetChannelForm *form = openSetChannel();
    QVERIFY(form);
    QTRY_VERIFY(!win->findChild<FormConfiguration *>());
    child<QLineEdit>(form, "lineEdit_currentChannelNum")->setText(QStringLiteral("2"));
    child<QLineEdit>(form, "lineEdit_channelNum")->setText(QStringLiteral("40"));
    click(form, "pushButton_setChannelNum");
    // Command 4 is set synchronously by the button press, then returns to 2 once the renumber has
    // gone through.
    QCOMPARE(win->sendRecords()[2].cmd, 4);
    QTRY_COMPARE_WITH_TIMEOUT(win->sendRecords()[2].cmd, 2, 20000);
    // The simulated tester now answers as channel 40 and no longer as 2.
    QVERIFY(sim->device().channel(40));
    QVERIFY(!sim->device().channel(2));
}

void TestServiceWindows::renumberRefusalsLeaveTheWire_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("target");
    // Current numbers outside 1 to 99 or not numeric are refused, as are a target of 150, a target
    // equal to the current one and a target that already answers; the last row relies on a target
    // of 0 being taken as 1.
    QTest::newRow("current 300") << "300" << "40";
    QTest::newRow("current 0") << "0" << "40";
    QTest::newRow("current 100") << "100" << "40";
    QTest::newRow("current text") << "x" << "40";
    QTest::newRow("target 150") << "2" << "150";
    QTest::newRow("target equal") << "2" << "2";
    QTest::newRow("target answers") << "2" << "3";
    QTest::newRow("target 0 is 1, which answers") << "2" << "0";
}

void TestServiceWindows::renumberRefusalsLeaveTheWire()
{
    QFETCH(QString, current);
    QFETCH(QString, target);
    startWithSimulator();
    if (QTest::currentTestFailed())
        return;
    for (int ch = 1; ch <= 3; ++ch)
        QTRY_COMPARE_WITH_TIMEOUT(win->sendRecords()[ch].cmd, 2, 60000);
    // Channels 1 and 3 must be answering before the press, so the rows aimed at them are refused
    // for that reason.
    QTRY_VERIFY_WITH_TIMEOUT(win->replyRecords()[1].connectCnt > 0 && win->replyRecords()[3].connectCnt > 0, 20000);
    // Each emission carries the command number as its second argument, which is checked against 4
    // below.
    QSignalSpy answered(sim.get(), &TesterSim::commandAnswered);

    SetChannelForm *form = openSetChannel();
    QVERIFY(form);
    child<QLineEdit>(form, "lineEdit_currentChannelNum")->setText(current);
    child<QLineEdit>(form, "lineEdit_channelNum")->setText(target);
    click(form, "pushButton_setChannelNum");
    // Let every channel be polled a few times.
    const int seen = answered.count();
    // Twelve more answers cover the three channels several times, giving a refused request time to
    // reach the wire had it been queued.
    QTRY_VERIFY_WITH_TIMEOUT(answered.count() >= seen + 12, 20000);
    for (const QList<QVariant> &a : answered)
        QVERIFY(a.at(1).toInt() != 4);
    // No send record holds command 4 and no reply record carries an old number, across every
    // channel up to 99.
    for (int ch = 1; ch <= 99; ++ch) {
        QCOMPARE(win->sendRecords()[ch].cmd == 4, false);
        QCOMPARE(int(win->replyRecords()[ch].oldCh), 0);
    }
    for (int ch = 1; ch <= 3; ++ch)
        QVERIFY(sim->device().channel(ch));
}

void TestServiceWindows::diyNamesSaved()
{
    QVERIFY(QMetaObject::invokeMethod(win.get(), "on_pushButton_diyChangeNames_clicked"));
    auto *form = win->findChild<SetDiyNameForm *>();
    QVERIFY(form);
    // Name 1 is left empty to show that an empty name is saved too.
    child<QTextEdit>(form, "textEdit_inputDiy1Name")->setPlainText(QString());
    child<QTextEdit>(form, "textEdit_inputDiy2Name")->setPlainText(QStringLiteral("快充 B"));
    child<QTextEdit>(form, "textEdit_inputDiy3Name")->setPlainText(QStringLiteral("C-3"));
    click(form, "pushButton_change");
    QCOMPARE(child<QLabel>(form, "label_message")->text(), QStringLiteral("DIY function name modify success!"));
    QFile f(QStringLiteral("w_work/zqdiyNames.txt"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Each name is written preceded by '^': "" , "快充 B" and "C-3" give "^^快充 B^C-3", which is why
    // '^' is refused inside names.
    QCOMPARE(f.readAll(), QStringLiteral("^^快充 B^C-3").toUtf8());
    auto *list = child<QComboBox>(win.get(), "comboBox_diyList");
    // The main window's list is updated at once, as number, '-' and name, even for the empty name.
    QCOMPARE(list->itemText(0), QStringLiteral("1-"));
    QCOMPARE(list->itemText(1), QStringLiteral("2-快充 B"));
    QCOMPARE(list->itemText(2), QStringLiteral("3-C-3"));
    // Saving leaves the window open.
    QVERIFY(form->isVisible());

    // A new window starts from the saved names.
    form->close();
    QTRY_VERIFY(!win->findChild<SetDiyNameForm *>());
    QVERIFY(QMetaObject::invokeMethod(win.get(), "on_pushButton_diyChangeNames_clicked"));
    form = win->findChild<SetDiyNameForm *>();
    QCOMPARE(child<QTextEdit>(form, "textEdit_inputDiy2Name")->toPlainText(), QStringLiteral("快充 B"));
}

void TestServiceWindows::diyNamesRefused_data()
{
    QTest::addColumn<QString>("name1");
    QTest::addColumn<QString>("name2");
    QTest::addColumn<QString>("message");
    // Each of ^ , + / and a line break is refused; when both names are bad, the message names
    // function 1, the first checked.
    QTest::newRow("caret") << "A" << "a^b" << "DIY function 2 can't enter illegal characters ^ !";
    QTest::newRow("comma") << "A" << "a,b" << "DIY function 2 can't enter illegal characters , !";
    QTest::newRow("plus") << "A" << "a+b" << "DIY function 2 can't enter illegal characters + !";
    QTest::newRow("slash") << "A" << "a/b" << "DIY function 2 can't enter illegal characters / !";
    QTest::newRow("line break") << "A" << "a\nb" << "DIY function 2 can't enter illegal characters \\n !";
    QTest::newRow("both caret") << "x^" << "y^" << "DIY function 1 can't enter illegal characters ^ !";
}

void TestServiceWindows::diyNamesRefused()
{
    QFETCH(QString, name1);
    QFETCH(QString, name2);
    QFETCH(QString, message);
    // Snapshots of the file and of the list, to show that a refusal changes neither.
    const QByteArray before = fileText(QStringLiteral("w_work/zqdiyNames.txt")).toUtf8();
    auto *list = child<QComboBox>(win.get(), "comboBox_diyList");
    const QString item0 = list->itemText(0);
    const QString item1 = list->itemText(1);
    QVERIFY(QMetaObject::invokeMethod(win.get(), "on_pushButton_diyChangeNames_clicked"));
    auto *form = win->findChild<SetDiyNameForm *>();
    int sent = 0;
    // Counts emissions of the name signal; a refusal must emit none.
    connect(form, &SetDiyNameForm::sendDiyName, this, [&sent] { ++sent; });
    child<QTextEdit>(form, "textEdit_inputDiy1Name")->setPlainText(name1);
    child<QTextEdit>(form, "textEdit_inputDiy2Name")->setPlainText(name2);
    click(form, "pushButton_change");
    QCOMPARE(child<QLabel>(form, "label_message")->text(), message);
    QCOMPARE(sent, 0);
    QCOMPARE(fileText(QStringLiteral("w_work/zqdiyNames.txt")).toUtf8(), before);
    QCOMPARE(list->itemText(0), item0);
    QCOMPARE(list->itemText(1), item1);
}

// Pictures of each window for a look by eye: VOLTARYX_SHOTS=<folder>.
void TestServiceWindows::screenshots()
{
    const QString dir = qEnvironmentVariable("VOLTARYX_SHOTS");
    if (dir.isEmpty())
        QSKIP("VOLTARYX_SHOTS not set");
    FormConfiguration *conf = openConfiguration();
    // A left press on the calibration field puts its prompt into the picture.
    QTest::mousePress(child<QLineEdit>(conf, "lineEdit_dataAdjust"), Qt::LeftButton);
    conf->grab().save(dir + QStringLiteral("/formconfiguration.png"));
    click(win.get(), "pushButton_logAdmin");
    win->findChild<AdminLoginForm *>()->grab().save(dir + QStringLiteral("/adminloginform.png"));
    // The administrator window is opened through the success slot, so no password is typed.
    QVERIFY(QMetaObject::invokeMethod(win.get(), "handlerAdminLoginSuccess"));
    click(win->findChild<AdminForm *>(), "pushButton_logEnable");
    win->findChild<AdminForm *>()->grab().save(dir + QStringLiteral("/adminform.png"));
    QVERIFY(QMetaObject::invokeMethod(win.get(), "loginSetChannelHandler"));
    win->findChild<SetChannelForm *>()->grab().save(dir + QStringLiteral("/setchannelform.png"));
    QVERIFY(QMetaObject::invokeMethod(win.get(), "on_pushButton_diyChangeNames_clicked"));
    auto *names = win->findChild<SetDiyNameForm *>();
    child<QTextEdit>(names, "textEdit_inputDiy2Name")->setPlainText(QStringLiteral("快充 B"));
    click(names, "pushButton_change");
    names->grab().save(dir + QStringLiteral("/setdiynameform.png"));
}

// QTEST_MAIN provides main(); the moc include is needed because the test class is declared in this
// .cpp file.
QTEST_MAIN(TestServiceWindows)
#include "tst_servicewindows.moc"
