// The function set-up panels, channel selection, start and stop, driven
// through the widgets of the real main window; the runs go to the tester
// simulator on a pseudo-terminal.
#include "form_dev.h"
#include "mainfunchandler.h"
#include "fileoperate.h"
#include "mainwindow.h"
#include "testersim.h"
#include "windowfixture.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Text the set button shows while the set-up is still open; a confirmed set-up shows kSetOk
// instead. Tests tell the two states apart by comparing the button text with these constants.
const QString kSet = QStringLiteral("S\nE\nT");
const QString kSetOk = QStringLiteral("Set\nOk");
// The full warning expected when a selected channel reads above 9 V and a typed current exceeds 3
// A. nineVoltRule compares it character for character, so it must stay identical to the window's
// text.
const QString kNineVolt = QStringLiteral(
    "warning!---> A current channel voltage of greater than 9V is detected, and the charge / discharge / "
    "termination current is automatically limited to the maximum of 3A!");

// The values are the ones currentWorkMode() reports after each panel is entered, with -1 meaning
// no panel. The data tables use them in their mode column too.
enum Mode { Intelligent = 0, Professional = 2, Diy = 3 };

// Returns an empty string when the file cannot be opened, so a missing file and an empty one look
// alike. storedSetups therefore checks that the default file is not empty before relying on it.
QString fileText(const QString &path)
{
    // What the writer thread has still to write counts as written.
    FileOperate::settle();
    // The file is opened only after settle(), so text still queued for writing is already on disk.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// The exact sheet of a selection button whose mode is off. %1 becomes the object name in all three
// selectors. Tests compare it verbatim, so any change to the window's sheet must be mirrored here.
QString greyStyle(const QString &name)
{
    return QStringLiteral("#%1{background-color: rgb(153, 153, 153);color: rgb(0,0,0);border-radius:3px;}"
                          "#%1:hover{background-color:#b0d9ff;}#%1:pressed{background-color:#00ff00;}")
        .arg(name);
}

// The sheet of the active button of a selection pair. It differs from greyStyle only in the base
// colours.
QString redStyle(const QString &name)
{
    return QStringLiteral("#%1{background-color: rgb(255, 0, 0);color: rgb(255,255,0);border-radius:3px;}"
                          "#%1:hover{background-color:#b0d9ff;}#%1:pressed{background-color:#00ff00;}")
        .arg(name);
}

// A manual clock means simulated time moves only when a test calls advance(). The fixed seed makes
// runs repeatable. The process id in the port name keeps test processes that run side by side on
// separate pseudo-terminals.
SimConfig simConfig(int channels)
{
    SimConfig c;
    c.channels = channels;
    c.manualClock = true;
    c.seed = 11;
    c.portName = QStringLiteral("tst-panels-%1").arg(QCoreApplication::applicationPid());
    return c;
}

} // namespace

// Every test builds its own window in the fresh work directory that init() creates. Data-driven
// tests repeat this for each row, so no state carries over between rows.
class TestPanels : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void panelToggles();
    void limitTable_data();
    void limitTable();
    void nineVoltRule_data();
    void nineVoltRule();
    void notANumber_data();
    void notANumber();
    void setButtonAndFieldEnabling();
    void storedSetups_data();
    void storedSetups();
    void panelMessages();
    void startAndStopMessages();
    void diyReadbackWarning_data();
    void diyReadbackWarning();
    void allAndSingleButtons();
    void runningLocks_data();
    void runningLocks();

    void professionalRun_data();
    void professionalRun();
    void intelligentBalanceRun();
    void diyRun();
    void startWaitsForConfirmedSetup();
    void noReplenishOutsideDiy();

    void panelScreenshots();

private:
    // Writes the configuration and shows a window without any simulator. The default refresh
    // period is 50.
    void makeWindow(int channels, int period = 50);
    // The default link count of 50 is any non-zero value. allAndSingleButtons shows that a link of
    // 0 leaves the channel out of "all" selections.
    void setOnline(int ch, double vol, quint16 link = 50);
    // Runs one refresh of the window synchronously. Most enabling of fields and buttons only
    // changes after such a refresh, which is why tests call tick() between an action and its
    // checks.
    void tick() { win->sysTimeHandler(); }
    void enter(int mode);
    // A real mouse click, so a tile's own rules apply: it ignores clicks in the "all" mode and on
    // channels without voltage.
    void clickTile(int ch) { QTest::mouseClick(win->tile(ch), Qt::LeftButton); }
    // Clicks go through the widget, so a disabled or hidden button does nothing. That is why some
    // tests call slots or signals directly instead.
    void click(const char *name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    void choose(const char *comboName, int index);
    void type(const char *lineEditName, const QString &text);
    void setFields(const QString &assignments);
    void startSim(int channels, const QList<double> &socs);
    void connectWindow();
    void runUntilStopped(const QList<int> &channels);

    // The name lookups must match the window's object names exactly; findChild gives null for an
    // unknown name.
    QPushButton *button(const char *name) const { return win->findChild<QPushButton *>(QLatin1String(name)); }
    QLineEdit *edit(const char *name) const { return win->findChild<QLineEdit *>(QLatin1String(name)); }
    QComboBox *combo(const char *name) const { return win->findChild<QComboBox *>(QLatin1String(name)); }
    // The main information label, where every warning and error checked below appears.
    QString info() const { return win->findChild<QLabel *>(QStringLiteral("label_mainInfo"))->text(); }
    // Reads a label inside a tile, such as label_state or label_func, as the operator sees it.
    QString tileText(int ch, const char *label) const
    {
        return win->tile(ch)->findChild<QLabel *>(QLatin1String(label))->text();
    }

    // Created anew in init(). Every path below such as ./w_work or ./w_data is relative to it.
    std::unique_ptr<WorkDir> wd;
    // Exists only in tests that called startSim; panel-only tests leave it empty.
    std::unique_ptr<TesterSim> sim;
    std::unique_ptr<MainWindow> win;
};

// Debug logging is turned off unless the debug environment variable is set, which keeps the long
// runs quiet. A new WorkDir gives each test, and each data row, clean files.
void TestPanels::init()
{
    if (qEnvironmentVariableIsEmpty("VOLTARYX_DEBUG"))
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    wd.reset(new WorkDir);
}

// Tears down in the reverse order of set-up: the window first, then the simulator is shut down and
// dropped, and the work directory last.
void TestPanels::cleanup()
{
    win.reset();
    // Guarded because most tests never start a simulator.
    if (sim)
        sim->shutdown();
    sim.reset();
    wd.reset();
}

// The configuration is written before the window is built, so the window sees the channel count
// and period from its first moment.
void TestPanels::makeWindow(int channels, int period)
{
    wd->writeConfig(channels, period);
    win.reset(new MainWindow);
    win->show();
}

// A channel with link and a cell, as the decoder would leave its reply
// record; the tile shows it from the next refresh on.
void TestPanels::setOnline(int ch, double vol, quint16 link)
{
    // Writes the reply record directly, without a decoder or port. connectCnt counts as the link
    // and vol as the cell voltage; state 0 means not running, since runningLocks uses 1 for a
    // running channel.
    CmdInfo &r = win->replyRecords()[ch];
    r.connectCnt = link;
    r.vol = vol;
    r.state = 0;
    // Turns the tile's display on; the tile shows the record's values from the next tick().
    win->tile(ch)->setDisplayEnabled(true);
}

void TestPanels::enter(int mode)
{
    // The same button both enters and leaves a panel: pressing it again returns currentWorkMode()
    // to -1 and deselects every tile.
    click(mode == Intelligent ? "pushButton_selectIntelligentFunc"
                              : mode == Professional ? "pushButton_selectProfessionFunc" : "pushButton_selectDIYFunc");
}

// Moves the list to `index` with the arrow keys, as an operator would;
// every step is an activation.
void TestPanels::choose(const char *comboName, int index)
{
    // Each arrow key activates the item it lands on. Moving from 0 to 3 in comboBox_funcList
    // therefore also activates 1 and 2 on the way. Both loops are bounded by count(), so an index
    // the list cannot reach never makes them spin.
    QComboBox *c = combo(comboName);
    // A disabled list ignores the keys; the caller's checks then fail.
    for (int i = 0; i < c->count() && c->currentIndex() < index; ++i)
        QTest::keyClick(c, Qt::Key_Down);
    // Only runs when the list starts past the target; otherwise it stops at once.
    for (int i = 0; i < c->count() && c->currentIndex() > index; ++i)
        QTest::keyClick(c, Qt::Key_Up);
}

void TestPanels::type(const char *lineEditName, const QString &text)
{
    // Selects all and deletes before typing key by key. The field's validator therefore sees every
    // character, unlike setFields, and a rejected character simply does not appear.
    QLineEdit *e = edit(lineEditName);
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, text);
}

// "lineEdit_x=1;lineEdit_y=2". setText bypasses the validators on purpose:
// the checks of the set button must hold for any text a field can hold.
void TestPanels::setFields(const QString &assignments)
{
    // Empty pieces, such as a trailing ';', are skipped. The name is the text before the first '='
    // and the value is everything after it. "lineEdit_balanceVol=" therefore sets an empty text.
    for (const QString &a : assignments.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = a.section(QLatin1Char('='), 0, 0);
        QLineEdit *e = win->findChild<QLineEdit *>(name);
        // Fails with the field name when the window has no such line edit.
        QVERIFY2(e, qPrintable(name));
        e->setText(a.section(QLatin1Char('='), 1));
    }
}

// Slots are numbered from 1, so socs[0] goes to slot 1. The simulator must start before the window
// connects to its port.
void TestPanels::startSim(int channels, const QList<double> &socs)
{
    sim.reset(new TesterSim(simConfig(channels)));
    for (int i = 0; i < socs.size(); ++i)
        sim->device().slot(i + 1)->setSoc(socs[i]);
    QString error;
    // The simulator's own error text becomes the failure message.
    QVERIFY2(sim->start(&error), qPrintable(error));
}

// Returns early when connecting has already failed, so the waits below do not pile up their
// timeouts.
void TestPanels::connectWindow()
{
    connectToPort(win.get(), sim->portPath());
    if (QTest::currentTestFailed())
        return;
    // The DIY read-back of the connection is over and every tile shows its cell.
    for (int ch = 1; ch <= win->channelCount(); ++ch) {
        // The wait ends when every channel's send record is back at 2 and its tile shows a
        // positive voltage, so tests start from an idle, fully read window.
        QTRY_COMPARE_WITH_TIMEOUT(win->sendRecords()[ch].cmd, 2, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(win->tile(ch)->voltage() > 0.0, 60000);
    }
}

// A channel counts as running while its simulated slot's state is non-zero.
void TestPanels::runUntilStopped(const QList<int> &channels)
{
    auto running = [&] {
        for (int ch : channels)
            if (sim->device().slot(ch)->state() != 0)
                return true;
        return false;
    };
    // Each step moves the simulated clock by 30 and then gives the window one event pass. The cap
    // of 3000 steps, 90000 units of simulated time, ends a run that never stops.
    for (int i = 0; i < 3000 && running(); ++i) {
        sim->advance(30);
        QTest::qWait(1);
    }
    // Fails if a listed channel still runs after the cap.
    QVERIFY(!running());
}

// ---------------------------------------------------------------- panels

void TestPanels::panelToggles()
{
    // Four channels, but only channel 1 has a cell, which is enough for the one tile click below.
    makeWindow(4);
    setOnline(1, 7.0);
    tick();
    // isHidden() reports widgets hidden on purpose even while a parent is hidden, which
    // isVisible() would not tell apart.
    auto hidden = [this](const char *name) { return win->findChild<QWidget *>(QLatin1String(name))->isHidden(); };

    // No panel: all visible, inputs and set-up fields off.
    QCOMPARE(win->currentWorkMode(), -1);
    // With no panel chosen, all three panels and the parameter frame are visible.
    for (const char *f : {"frame_intelligent", "frame_profession", "frame_diy", "frame_setParameter"})
        QVERIFY2(!hidden(f), f);
    // These inputs stay disabled until a panel is entered.
    for (const char *w : {"pushButton_allSelectProfession", "comboBox_funcList", "lineEdit_balanceVol", "comboBox_diyList",
                          "pushButton_allSelect", "pushButton_allSelectIntelligent", "lineEdit_balanceVolOfIntelligent",
                          "pushButton_setBatteryData", "lineEdit_chargingVol", "comboBox_diyFuncList"})
        QVERIFY2(!win->findChild<QWidget *>(QLatin1String(w))->isEnabled(), w);

    // Intelligent: only its own panel.
    enter(Intelligent);
    // Intelligent mode reports 0.
    QCOMPARE(win->currentWorkMode(), 0);
    // The other panels' buttons and the set button are hidden; the intelligent mode has no set
    // button.
    QVERIFY(hidden("pushButton_selectProfessionFunc") && hidden("pushButton_selectDIYFunc") && hidden("pushButton_setBatteryData"));
    QVERIFY(hidden("lineEdit_chargingVol") && hidden("label_22") && hidden("label_37"));
    QVERIFY(!hidden("pushButton_allSelectIntelligent") && !hidden("lineEdit_balanceVolOfIntelligent"));
    QVERIFY(edit("lineEdit_balanceVolOfIntelligent")->isEnabled());
    QVERIFY(button("pushButton_multipleSelectIntelligent")->isEnabled());
    // Tiles can be selected only inside a panel.
    clickTile(1);
    QVERIFY(win->tile(1)->isSelected());
    // Pressing the panel button again leaves it and clears the tile and its send record alike.
    enter(Intelligent); // leaving deselects
    QCOMPARE(win->currentWorkMode(), -1);
    QVERIFY(!win->tile(1)->isSelected() && !win->sendRecords()[1].selected);
    // Leaving a panel shows the other panels' buttons again.
    QVERIFY(!hidden("pushButton_selectProfessionFunc") && !hidden("pushButton_setBatteryData"));
    QVERIFY(!edit("lineEdit_balanceVolOfIntelligent")->isEnabled());

    // Professional: the DIY-only fields stay off, the balance field follows the list.
    enter(Professional);
    // Professional mode reports 2.
    QCOMPARE(win->currentWorkMode(), 2);
    QVERIFY(hidden("pushButton_selectIntelligentFunc") && hidden("pushButton_selectDIYFunc") && hidden("comboBox_diyList"));
    QVERIFY(!hidden("pushButton_setBatteryData"));
    QVERIFY(combo("comboBox_funcList")->isEnabled() && button("pushButton_allSelectProfession")->isEnabled());
    QVERIFY(!edit("lineEdit_balanceVol")->isEnabled());
    // The set-up starts open.
    QCOMPARE(button("pushButton_setBatteryData")->text(), kSet);
    // The field enabling below changes only after a refresh.
    tick();
    QVERIFY(!edit("lineEdit_cycleNum")->isEnabled() && !edit("lineEdit_sleepTime")->isEnabled()
            && !edit("lineEdit_endChargingVol")->isEnabled());
    QVERIFY(edit("lineEdit_chargingVol")->isEnabled() && button("pushButton_setBatteryData")->isEnabled());
    // Another panel's button does nothing while one is active.
    QMetaObject::invokeMethod(win.get(), "on_pushButton_selectDIYFunc_clicked");
    QCOMPARE(win->currentWorkMode(), 2);
    // Index 3 is the balance function and index 2 the cycle, as in professionalRun_data. Balance
    // enables only the balance field and turns both voltage fields off.
    choose("comboBox_funcList", 3);
    QVERIFY(edit("lineEdit_balanceVol")->isEnabled());
    QVERIFY(!edit("lineEdit_chargingVol")->isEnabled() && !edit("lineEdit_dischargingVol")->isEnabled());
    choose("comboBox_funcList", 2);
    QVERIFY(!edit("lineEdit_balanceVol")->isEnabled() && edit("lineEdit_chargingVol")->isEnabled());
    enter(Professional);
    // Leaving disables the function list at once; the set button and fields follow only after the
    // next tick().
    QCOMPARE(win->currentWorkMode(), -1);
    QVERIFY(!combo("comboBox_funcList")->isEnabled());
    tick();
    QVERIFY(!button("pushButton_setBatteryData")->isEnabled() && !edit("lineEdit_chargingVol")->isEnabled());

    // DIY: the function follows the list, the names are in it.
    QCOMPARE(combo("comboBox_diyList")->itemText(0), QStringLiteral("1-自定义 06"));
    QCOMPARE(combo("comboBox_diyList")->itemText(1), QStringLiteral("2-自定义 08"));
    QCOMPARE(combo("comboBox_diyList")->itemText(2), QStringLiteral("3-自定义 012"));
    enter(Diy);
    // DIY mode reports 3.
    QCOMPARE(win->currentWorkMode(), 3);
    QVERIFY(hidden("pushButton_selectIntelligentFunc") && hidden("pushButton_selectProfessionFunc") && hidden("lineEdit_balanceVol"));
    QVERIFY(combo("comboBox_diyList")->isEnabled() && button("pushButton_diyChangeNames")->isEnabled());
    // The DIY-only fields and the order list open only after a refresh.
    tick();
    QVERIFY(edit("lineEdit_cycleNum")->isEnabled() && edit("lineEdit_endChargingVol")->isEnabled()
            && combo("comboBox_diyFuncList")->isEnabled());
    enter(Diy);
    QCOMPARE(win->currentWorkMode(), -1);
    QVERIFY(!combo("comboBox_diyList")->isEnabled());
    QVERIFY(!hidden("frame_intelligent") && !hidden("frame_profession") && !hidden("frame_diy"));
}

// ---------------------------------------------------------------- limits

void TestPanels::limitTable_data()
{
    // One row per check of the set button, or of START in the intelligent mode, with the message
    // it must show.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("item"); // professional function or DIY function list index
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("message"); // empty: accepted

    // Bound checks share these two templates. A row's message is the template filled with the
    // parameter's name.
    const QString up = QStringLiteral("warning!---> set the %1 over the upper limit !");
    const QString low = QStringLiteral("warning!---> set the %1 over the lower limit !");
    // Used by the charge voltage, the balance voltage and the intelligent balance voltage alike,
    // since all three become the charge voltage.
    const QString cv = QStringLiteral("charging finish voltage parameter");
    const QString dv = QStringLiteral("discharge finish voltage parameter");

    // Each limit is tried at its bound, which passes, and just past it, which fails: charge
    // voltages 5–17 V, charge and stop currents 0.2–5 A, discharge current 0.2–10 A.
    QTest::newRow("charge vol 17.0") << 2 << 0 << "lineEdit_chargingVol=17.0" << "";
    QTest::newRow("charge vol 17.001") << 2 << 0 << "lineEdit_chargingVol=17.001" << up.arg(cv);
    QTest::newRow("charge vol 5.0") << 2 << 0 << "lineEdit_chargingVol=5.0" << "";
    QTest::newRow("charge vol 4.999") << 2 << 0 << "lineEdit_chargingVol=4.999" << low.arg(cv);
    QTest::newRow("discharge vol 17.0") << 2 << 1 << "lineEdit_dischargingVol=17.0" << "";
    QTest::newRow("discharge vol 17.001") << 2 << 1 << "lineEdit_dischargingVol=17.001" << up.arg(dv);
    QTest::newRow("discharge vol 5.0") << 2 << 1 << "lineEdit_dischargingVol=5.0" << "";
    QTest::newRow("discharge vol 4.999") << 2 << 1 << "lineEdit_dischargingVol=4.999" << low.arg(dv);
    QTest::newRow("charge cur 5.0") << 2 << 0 << "lineEdit_chargingCur=5.0" << "";
    // The upper-limit text for the charge current is worded apart from the template, so the row
    // spells it out in full.
    QTest::newRow("charge cur 5.01") << 2 << 0 << "lineEdit_chargingCur=5.01"
                                     << "warning!---> set the charging current paramater over the upper limit !";
    QTest::newRow("charge cur 0.2") << 2 << 0 << "lineEdit_chargingCur=0.2" << "";
    QTest::newRow("charge cur 0.19") << 2 << 0 << "lineEdit_chargingCur=0.19" << low.arg(QStringLiteral("charging current parameter"));
    QTest::newRow("discharge cur 10.0") << 2 << 2 << "lineEdit_dischargingCur=10.0" << "";
    QTest::newRow("discharge cur 10.01") << 2 << 2 << "lineEdit_dischargingCur=10.01" << up.arg(QStringLiteral("discharging current parameter"));
    QTest::newRow("discharge cur 0.2") << 2 << 2 << "lineEdit_dischargingCur=0.2" << "";
    QTest::newRow("discharge cur 0.19") << 2 << 2 << "lineEdit_dischargingCur=0.19" << low.arg(QStringLiteral("discharging current parameter"));
    QTest::newRow("stop cur 5.0") << 2 << 0 << "lineEdit_endChargingCur=5.0" << "";
    // The same holds for the stop current's upper-limit text.
    QTest::newRow("stop cur 5.01") << 2 << 0 << "lineEdit_endChargingCur=5.01" << up.arg(QStringLiteral("charging finish current paramter"));
    QTest::newRow("stop cur 0.2") << 2 << 0 << "lineEdit_endChargingCur=0.2" << "";
    QTest::newRow("stop cur 0.19") << 2 << 0 << "lineEdit_endChargingCur=0.19" << low.arg(QStringLiteral("charging finish current parameter"));
    QTest::newRow("balance 17.0") << 2 << 3 << "lineEdit_balanceVol=17.0" << "";
    // The balance voltage is the charge voltage by then, whose check comes first.
    QTest::newRow("balance 17.001") << 2 << 3 << "lineEdit_balanceVol=17.001" << up.arg(cv);
    QTest::newRow("balance 5.0") << 2 << 3 << "lineEdit_balanceVol=5.0" << "";
    QTest::newRow("balance 4.999") << 2 << 3 << "lineEdit_balanceVol=4.999" << low.arg(cv);
    // The balance field is no function voltage outside balance.
    QTest::newRow("balance field ignored for charge") << 2 << 0 << "lineEdit_balanceVol=20" << "";
    // In DIY rows, item is the DIY list index. The replenish voltage runs from 0 to 17 V, and
    // cycles and sleep time from 0 to 255.
    QTest::newRow("DIY replenish 17.0") << 3 << 0 << "lineEdit_endChargingVol=17.0" << "";
    QTest::newRow("DIY replenish 17.001") << 3 << 0 << "lineEdit_endChargingVol=17.001" << up.arg(QStringLiteral("replenish voltage parameter"));
    // Zero is the inclusive lower bound of the replenish voltage.
    QTest::newRow("DIY replenish 0") << 3 << 0 << "lineEdit_endChargingVol=0" << "";
    QTest::newRow("DIY replenish -0.001") << 3 << 0 << "lineEdit_endChargingVol=-0.001" << low.arg(QStringLiteral("replenish voltage parameter"));
    QTest::newRow("DIY cycles 255") << 3 << 1 << "lineEdit_cycleNum=255" << "";
    QTest::newRow("DIY cycles 256") << 3 << 1 << "lineEdit_cycleNum=256" << up.arg(QStringLiteral("cycle times parameter"));
    QTest::newRow("DIY sleep 255") << 3 << 2 << "lineEdit_sleepTime=255" << "";
    QTest::newRow("DIY sleep 256") << 3 << 2 << "lineEdit_sleepTime=256" << up.arg(QStringLiteral("sleep time parameter"));
    // DIY set-ups check the charge voltage against the same 5–17 V bounds as professional ones.
    QTest::newRow("DIY charge vol 17.001") << 3 << 0 << "lineEdit_chargingVol=17.001" << up.arg(cv);
    QTest::newRow("intelligent balance 17.0") << 0 << 0 << "lineEdit_balanceVolOfIntelligent=17.0" << "";
    QTest::newRow("intelligent balance 17.001") << 0 << 0 << "lineEdit_balanceVolOfIntelligent=17.001" << up.arg(cv);
    QTest::newRow("intelligent balance 4.999") << 0 << 0 << "lineEdit_balanceVolOfIntelligent=4.999" << low.arg(cv);
    // Only the first failing check speaks.
    QTest::newRow("first of vol and cur") << 2 << 0 << "lineEdit_chargingVol=18;lineEdit_chargingCur=6" << up.arg(cv);
    // A too low discharge current is reported before a too high stop current.
    QTest::newRow("first of two currents") << 2 << 0 << "lineEdit_dischargingCur=0.1;lineEdit_endChargingCur=9"
                                           << low.arg(QStringLiteral("discharging current parameter"));
    // A charge voltage of 4 V is reported before the replenish voltage of 20 V and the 300 cycles.
    QTest::newRow("first of DIY vol and replenish") << 3 << 0 << "lineEdit_chargingVol=4;lineEdit_endChargingVol=20;lineEdit_cycleNum=300"
                                                    << low.arg(cv);
}

// A failed check must leave the send record untouched; an accepted one queues the set-up.
void TestPanels::limitTable()
{
    QFETCH(int, mode);
    QFETCH(int, item);
    QFETCH(QString, fields);
    QFETCH(QString, message);

    // Two channels, only channel 1 online; its send record is the one checked.
    makeWindow(2);
    setOnline(1, 7.0);
    tick();
    enter(mode);
    // The DIY function is chosen before the tile is selected, because changing it deselects every
    // tile, as panelMessages shows.
    if (mode == Diy)
        choose("comboBox_diyList", item);
    clickTile(1);
    // Set after the tile click, which may fill fields from the stored set-up. 7.0 therefore stands
    // in the balance field unless the row sets it again.
    if (mode == Professional) {
        choose("comboBox_funcList", item);
        edit("lineEdit_balanceVol")->setText(QStringLiteral("7.0"));
    }
    // Opens the fields for typing before setFields writes them.
    tick();
    setFields(fields);
    // The intelligent mode has no set button; its checks run when START is pressed.
    click(mode == Intelligent ? "pushButton_start" : "pushButton_setBatteryData");

    const CmdInfo &s = win->sendRecords()[1];
    QCOMPARE(info(), message);
    if (message.isEmpty()) {
        // Accepted: cmd becomes 5 for DIY and 0 otherwise. The set button confirms, except in the
        // intelligent mode, where it stays at kSet.
        QCOMPARE(s.cmd, mode == Diy ? 5 : 0);
        QCOMPARE(button("pushButton_setBatteryData")->text(), mode == Intelligent ? kSet : kSetOk);
    } else {
        // A rejected set-up leaves the set button open and shows the warning in orange.
        QCOMPARE(s.cmd, 2); // nothing queued
        QCOMPARE(button("pushButton_setBatteryData")->text(), kSet);
        QCOMPARE(win->findChild<QLabel *>(QStringLiteral("label_mainInfo"))->styleSheet(), QStringLiteral("color: rgb(255,80,0)"));
    }
    // The selection survives both outcomes.
    QCOMPARE(s.selected, true);
}

void TestPanels::nineVoltRule_data()
{
    // One row per case of the rule that caps currents above 3 A on cells above 9 V.
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("cellVol");
    QTest::addColumn<bool>("cellSelected");
    QTest::addColumn<QStringList>("typed");  // charge, discharge, stop current
    QTest::addColumn<QStringList>("shown");  // the fields afterwards
    QTest::addColumn<QList<double>>("stored");
    QTest::addColumn<bool>("warned");

    // All three currents are above 3 A. A capped field shows "3.00", while an unchanged one keeps
    // the typed text.
    const QStringList high = {"4", "5", "3.5"};
    const QStringList capped = {"3.00", "3.00", "3.00"};
    // Exactly 9.0 V is not above 9 V, so nothing changes.
    QTest::newRow("9.0 V unchanged") << 2 << 9.0 << true << high << high << QList<double>{4.0, 5.0, 3.5} << false;
    QTest::newRow("9.001 V capped") << 2 << 9.001 << true << high << capped << QList<double>{3.0, 3.0, 3.0} << true;
    // Only the two currents above 3 A are capped; 2 and 0.5 keep their text.
    QTest::newRow("only currents above 3 A") << 2 << 9.5 << true << QStringList{"2", "4", "0.5"}
                                             << QStringList{"2", "3.00", "0.5"} << QList<double>{2.0, 3.0, 0.5} << true;
    // Exactly 3 A is not over the cap, so nothing is rewritten and no warning appears.
    QTest::newRow("3 A is no excess") << 2 << 9.5 << true << QStringList{"3", "3", "3"}
                                      << QStringList{"3", "3", "3"} << QList<double>{3.0, 3.0, 3.0} << false;
    // Only selected channels count. A high cell left out of the selection triggers nothing.
    QTest::newRow("unselected high cell") << 2 << 9.5 << false << high << high << QList<double>{4.0, 5.0, 3.5} << false;
    // The cap comes before the limit checks: 6 A becomes an accepted 3 A.
    QTest::newRow("6 A capped then accepted") << 2 << 12.0 << true << QStringList{"6", "1", "0.2"}
                                              << QStringList{"3.00", "1", "0.2"} << QList<double>{3.0, 1.0, 0.2} << true;
    // DIY set-ups obey the same cap.
    QTest::newRow("DIY capped") << 3 << 9.5 << true << high << capped << QList<double>{3.0, 3.0, 3.0} << true;
    QTest::newRow("DIY 9.0 V unchanged") << 3 << 9.0 << true << high << high << QList<double>{4.0, 5.0, 3.5} << false;
}

// Channel 1 at 7.0 V is always selected, so every row has a selection. Channel 2 carries the row's
// voltage.
void TestPanels::nineVoltRule()
{
    QFETCH(int, mode);
    QFETCH(double, cellVol);
    QFETCH(bool, cellSelected);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, shown);
    QFETCH(QList<double>, stored);
    QFETCH(bool, warned);

    makeWindow(2);
    setOnline(1, 7.0);
    setOnline(2, cellVol);
    tick();
    enter(mode);
    clickTile(1);
    if (cellSelected)
        clickTile(2);
    tick();
    // The order matches the typed, shown and stored lists of the row.
    const char *names[] = {"lineEdit_chargingCur", "lineEdit_dischargingCur", "lineEdit_endChargingCur"};
    for (int i = 0; i < 3; ++i) {
        type(names[i], typed[i]);
        // The typed text must get past the validator, or the row would test other values.
        QCOMPARE(edit(names[i])->text(), typed[i]);
    }
    click("pushButton_setBatteryData");

    QCOMPARE(info(), warned ? kNineVolt : QString());
    for (int i = 0; i < 3; ++i)
        QCOMPARE(edit(names[i])->text(), shown[i]);
    // The set is accepted in every row, whether capped or not.
    QCOMPARE(button("pushButton_setBatteryData")->text(), kSetOk);
    const CmdInfo &s = win->sendRecords()[1];
    // DIY stores the currents in the first step of diySteps; the other modes store them in the
    // record itself.
    if (mode == Diy) {
        QCOMPARE(s.cmd, 5);
        QCOMPARE(s.diySteps[0].chargingCur, stored[0]);
        QCOMPARE(s.diySteps[0].dischargingCur, stored[1]);
        QCOMPARE(s.diySteps[0].endChargingCur, stored[2]);
    } else {
        QCOMPARE(s.cmd, 0);
        QCOMPARE(s.chargingCur, stored[0]);
        QCOMPARE(s.dischargingCur, stored[1]);
        QCOMPARE(s.endChargingCur, stored[2]);
    }
}

void TestPanels::notANumber_data()
{
    // Fields that hold no valid number, all rejected by the same message.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("fields");
    QTest::newRow("charge vol text") << 2 << "lineEdit_chargingVol=abc";
    // limitTable shows an out-of-range balance field is ignored for the charge function, yet an
    // empty one still fails this number check.
    QTest::newRow("empty balance field") << 2 << "lineEdit_balanceVol=";
    QTest::newRow("stop cur empty") << 2 << "lineEdit_endChargingCur=";
    QTest::newRow("DIY cycles text") << 3 << "lineEdit_cycleNum=x";
    // "-1" is not accepted as a sleep time, even though setText bypassed the validator.
    QTest::newRow("DIY negative sleep") << 3 << "lineEdit_sleepTime=-1";
    QTest::newRow("DIY replenish empty") << 3 << "lineEdit_endChargingVol=";
    QTest::newRow("intelligent balance empty") << 0 << "lineEdit_balanceVolOfIntelligent=";
}

// Both balance fields get 7.0 first, so the only invalid text is the row's own.
void TestPanels::notANumber()
{
    QFETCH(int, mode);
    QFETCH(QString, fields);
    makeWindow(2);
    setOnline(1, 7.0);
    tick();
    enter(mode);
    clickTile(1);
    tick();
    edit("lineEdit_balanceVol")->setText(QStringLiteral("7.0"));
    edit("lineEdit_balanceVolOfIntelligent")->setText(QStringLiteral("7.0"));
    setFields(fields);
    click(mode == Intelligent ? "pushButton_start" : "pushButton_setBatteryData");
    // The same error text for every mode, in red rather than the orange of limit warnings.
    QCOMPARE(info(), QStringLiteral("error!---> setting data is exception!"));
    QCOMPARE(win->findChild<QLabel *>(QStringLiteral("label_mainInfo"))->styleSheet(), QStringLiteral("color: rgb(200,0,0)"));
    // Nothing is queued and the set-up stays open.
    QCOMPARE(win->sendRecords()[1].cmd, 2);
    QCOMPARE(button("pushButton_setBatteryData")->text(), kSet);
}

// ---------------------------------------------------------------- set-up

void TestPanels::setButtonAndFieldEnabling()
{
    // Professional mode with channel 1 selected and no set-up confirmed yet.
    makeWindow(2);
    setOnline(1, 7.0);
    tick();
    enter(Professional);
    clickTile(1);
    tick();
    // START needs a confirmed set-up.
    QVERIFY(!button("pushButton_start")->isEnabled()); // nothing confirmed yet
    QVERIFY(button("pushButton_setBatteryData")->isEnabled());

    click("pushButton_setBatteryData");
    QCOMPARE(button("pushButton_setBatteryData")->text(), kSetOk);
    CmdInfo &s = win->sendRecords()[1];
    // Pressing set queues the parameters, with cmd 0.
    QCOMPARE(s.cmd, 0);
    // START is only enabled, at the next tick(), once the record is back at 2.
    s.cmd = 2; // the tester echoed the parameters
    tick();
    // A confirmed set-up locks the fields and the function list. The set button stays usable, for
    // reopening.
    for (const char *f : {"lineEdit_chargingVol", "lineEdit_chargingCur", "lineEdit_dischargingVol",
                          "lineEdit_dischargingCur", "lineEdit_endChargingCur"})
        QVERIFY2(!edit(f)->isEnabled(), f);
    QVERIFY(!combo("comboBox_funcList")->isEnabled());
    QVERIFY(button("pushButton_setBatteryData")->isEnabled());
    QVERIFY(button("pushButton_start")->isEnabled());

    // A second press reopens the set-up and sends nothing.
    const CmdInfo before = s;
    click("pushButton_setBatteryData");
    QCOMPARE(button("pushButton_setBatteryData")->text(), kSet);
    QCOMPARE(info(), QString());
    // Reopening changes neither the command nor the stored values.
    QCOMPARE(s.cmd, before.cmd);
    QCOMPARE(s.chargingVol, before.chargingVol);
    QVERIFY(edit("lineEdit_chargingVol")->isEnabled());
    tick();
    // The currents and the function list reopen only after a refresh.
    QVERIFY(edit("lineEdit_chargingCur")->isEnabled() && combo("comboBox_funcList")->isEnabled());
    QVERIFY(!button("pushButton_start")->isEnabled());

    // Until the tester has echoed the parameters START stays off: a start
    // request would replace them before they went out.
    click("pushButton_setBatteryData");
    // The set is queued again; START stays off through the tick() below until the record returns
    // to 2.
    QCOMPARE(s.cmd, 0);
    tick();
    QVERIFY(!button("pushButton_start")->isEnabled());
    s.cmd = 2;
    tick();
    QVERIFY(button("pushButton_start")->isEnabled());
    // A click that beats the next tick is ignored alike.
    click("pushButton_setBatteryData");
    click("pushButton_setBatteryData");
    QCOMPARE(s.cmd, 0);
    QVERIFY(button("pushButton_start")->isEnabled());
    // START, though enabled, leaves the record and the set button's text as they were.
    click("pushButton_start");
    QCOMPARE(s.cmd, 0);
    QCOMPARE(button("pushButton_setBatteryData")->text(), kSetOk);
    // Reopens the set-up and refreshes, ready for the balance part.
    click("pushButton_setBatteryData");
    tick();

    // Balance: after the set only the confirmed state shows; reopened, the
    // balance field and the currents are editable, the voltages are not.
    choose("comboBox_funcList", 3);
    type("lineEdit_balanceVol", QStringLiteral("7.5"));
    click("pushButton_setBatteryData");
    QCOMPARE(info(), QString());
    // Balance is stored as function 10. The balance voltage becomes both the charge and the
    // discharge voltage.
    QCOMPARE(s.func, 10);
    QCOMPARE(s.chargingVol, 7.5);
    QCOMPARE(s.dischargingVol, 7.5);
    QVERIFY(!edit("lineEdit_balanceVol")->isEnabled() && !edit("lineEdit_chargingCur")->isEnabled());
    QVERIFY(!edit("lineEdit_chargingVol")->isEnabled());
    click("pushButton_setBatteryData");
    QVERIFY(edit("lineEdit_balanceVol")->isEnabled() && edit("lineEdit_chargingCur")->isEnabled());
    QVERIFY(!edit("lineEdit_chargingVol")->isEnabled() && !edit("lineEdit_dischargingVol")->isEnabled());

    // DIY: the eight fields and the order list follow the button.
    enter(Professional);
    enter(Diy);
    clickTile(1);
    tick();
    click("pushButton_setBatteryData");
    // DIY confirms the same way and locks its four voltage and count fields and the order list.
    QCOMPARE(button("pushButton_setBatteryData")->text(), kSetOk);
    for (const char *f : {"lineEdit_cycleNum", "lineEdit_sleepTime", "lineEdit_endChargingVol", "lineEdit_chargingVol"})
        QVERIFY2(!edit(f)->isEnabled(), f);
    QVERIFY(!combo("comboBox_diyFuncList")->isEnabled());
    click("pushButton_setBatteryData");
    for (const char *f : {"lineEdit_cycleNum", "lineEdit_sleepTime", "lineEdit_endChargingVol", "lineEdit_chargingVol"})
        QVERIFY2(edit(f)->isEnabled(), f);
    QVERIFY(combo("comboBox_diyFuncList")->isEnabled());
}

void TestPanels::storedSetups_data()
{
    // Where a confirmed set-up is written, in the single and in the "all" mode.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("written");   // file holding the set-up
    QTest::addColumn<QString>("untouched"); // file that keeps its default
    QTest::addColumn<QString>("content");   // what the written file holds

    // A single channel writes the file numbered for channel 1. The "all" mode writes the 000 file
    // and leaves channel 1's file alone.
    QTest::newRow("professional single") << 2 << false << "./w_work/zqprofession001.txt" << "./w_work/zqprofession000.txt"
                                         << ",03,00.000,12.350,02.50,06.000,01.50,00.20";
    QTest::newRow("professional all") << 2 << true << "./w_work/zqprofession000.txt" << "./w_work/zqprofession001.txt"
                                      << ",03,00.000,12.350,02.50,06.000,01.50,00.20";
    // The DIY file holds more than this block, so the test looks for the entry preceded by a comma
    // rather than comparing the whole file.
    QTest::newRow("DIY single") << 3 << false << "./w_work/zqdiy01.txt" << "./w_work/zqdiy00.txt"
                                << "DIY02[5][1][    3][   10][1][ 9.000][21][12.350][ 2.50][ 0.20][ 6.000][ 1.50]";
    QTest::newRow("DIY all") << 3 << true << "./w_work/zqdiy00.txt" << "./w_work/zqdiy01.txt"
                             << "DIY02[5][1][    3][   10][1][ 9.000][21][12.350][ 2.50][ 0.20][ 6.000][ 1.50]";
}

// Checks both the file written and the one that must keep its default.
void TestPanels::storedSetups()
{
    QFETCH(int, mode);
    QFETCH(bool, all);
    QFETCH(QString, written);
    QFETCH(QString, untouched);
    QFETCH(QString, content);

    makeWindow(2);
    setOnline(1, 7.0);
    tick();
    // Read before anything happens. It must exist and be non-empty, or the final comparison would
    // prove nothing.
    const QString before = fileText(untouched);
    QVERIFY(!before.isEmpty());
    enter(mode);
    if (mode == Diy)
        choose("comboBox_diyList", 1);
    const char *allButton = mode == Professional ? "pushButton_allSelectProfession" : "pushButton_allSelect";
    // "all" selects every channel with link and voltage; otherwise only tile 1 is clicked.
    if (all)
        click(allButton);
    else
        clickTile(1);
    QVERIFY(win->tile(1)->isSelected());
    tick();
    if (mode == Professional) {
        // Index 2 is the cycle function, giving ",03" in the file.
        choose("comboBox_funcList", 2);
    } else {
        type("lineEdit_cycleNum", QStringLiteral("3"));
        type("lineEdit_sleepTime", QStringLiteral("10"));
        type("lineEdit_endChargingVol", QStringLiteral("9"));
        // Order list index 1, stored as order 21.
        choose("comboBox_diyFuncList", 1);
    }
    // 12.345 V travels as 12.35: two decimals from 10 V up, as diyRun notes.
    type("lineEdit_chargingVol", QStringLiteral("12.345"));
    type("lineEdit_chargingCur", QStringLiteral("2.5"));
    type("lineEdit_dischargingVol", QStringLiteral("6"));
    click("pushButton_setBatteryData");
    QCOMPARE(info(), QString());
    QCOMPARE(button("pushButton_setBatteryData")->text(), kSetOk);

    // Stored as the wire carries it, and shown so.
    QCOMPARE(edit("lineEdit_chargingVol")->text(), QStringLiteral("12.35"));
    QCOMPARE(edit("lineEdit_dischargingVol")->text(), QStringLiteral("6"));
    const CmdInfo &s = win->sendRecords()[1];
    if (mode == Professional) {
        QCOMPARE(s.chargingVol, 12.35);
        QCOMPARE(fileText(written), content);
    } else {
        QCOMPARE(s.diySteps[0].chargingVol, 12.35);
        QCOMPARE(s.diySteps[0].cycleOrder, quint8(21));
        QVERIFY2(fileText(written).contains(QLatin1Char(',') + content), qPrintable(fileText(written)));
    }
    // The other file still holds its default text.
    QCOMPARE(fileText(untouched), before);

    // Selecting the tile again shows the stored set-up (the template in
    // the "all" mode).
    setFields(QStringLiteral("lineEdit_chargingVol=;lineEdit_chargingCur=;lineEdit_cycleNum="));
    // Two presses: the first deselects and the second selects again, and that selection loads the
    // stored set-up.
    for (int i = 0; i < 2; ++i) {
        if (all)
            click(allButton);
        else
            clickTile(1);
    }
    QVERIFY(win->tile(1)->isSelected());
    // Currents reload with two decimals.
    QCOMPARE(edit("lineEdit_chargingCur")->text(), QStringLiteral("2.50"));
    if (mode == Professional) {
        // The professional reload shows the file's three decimals.
        QCOMPARE(edit("lineEdit_chargingVol")->text(), QStringLiteral("12.350"));
        QCOMPARE(combo("comboBox_funcList")->currentIndex(), 2);
        // The cycle count is not part of a professional set-up and stays empty.
        QCOMPARE(edit("lineEdit_cycleNum")->text(), QString());
    } else {
        // The DIY reload shows the charge voltage with two decimals.
        QCOMPARE(edit("lineEdit_chargingVol")->text(), QStringLiteral("12.35"));
        QCOMPARE(edit("lineEdit_dischargingVol")->text(), QStringLiteral("6.000"));
        QCOMPARE(edit("lineEdit_endChargingVol")->text(), QStringLiteral("9.000"));
        QCOMPARE(edit("lineEdit_cycleNum")->text(), QStringLiteral("3"));
        QCOMPARE(edit("lineEdit_sleepTime")->text(), QStringLiteral("10"));
        QCOMPARE(combo("comboBox_diyFuncList")->currentIndex(), 1);
    }
}

// ---------------------------------------------------------------- messages

void TestPanels::panelMessages()
{
    // Two channels, only channel 1 online.
    makeWindow(2);
    setOnline(1, 7.0);
    tick();

    // DIY list without a current function.
    combo("comboBox_diyList")->setCurrentIndex(-1);
    enter(Diy);
    QCOMPARE(info(), QStringLiteral("warning!---> please again select DIY function !"));
    clickTile(1);
    tick();
    click("pushButton_setBatteryData");
    // The set button has its own wording of the same warning and queues nothing.
    QCOMPARE(info(), QStringLiteral("warning!---> please select DIY function !"));
    QCOMPARE(win->sendRecords()[1].cmd, 2);

    // Changing the DIY function deselects every tile.
    choose("comboBox_diyList", 2);
    QVERIFY(!win->tile(1)->isSelected() && !win->sendRecords()[1].selected);
    clickTile(1);
    // A cleared order list is an error in red, not a warning.
    combo("comboBox_diyFuncList")->setCurrentIndex(-1);
    click("pushButton_setBatteryData");
    QCOMPARE(info(), QStringLiteral("error!---> please do not select the function !"));
    QCOMPARE(win->findChild<QLabel *>(QStringLiteral("label_mainInfo"))->styleSheet(), QStringLiteral("color: rgb(200,0,0)"));
    // Leaves DIY, so that professional can be entered.
    enter(Diy);

    // The DIY list is disabled outside its panel; its signal still warns
    // and still deselects.
    enter(Professional);
    clickTile(1);
    QVERIFY(win->tile(1)->isSelected());
    QVERIFY(!combo("comboBox_diyList")->isEnabled());
    // The disabled list ignores the keys, so its activated signal is called directly.
    QMetaObject::invokeMethod(combo("comboBox_diyList"), "activated", Q_ARG(int, 1));
    QCOMPARE(info(), QStringLiteral("warning!---> please select DIY function first !"));
    QVERIFY(!win->tile(1)->isSelected() && !win->sendRecords()[1].selected);

    // Professional balance without a balance voltage: two slightly
    // different texts for the list and the set button.
    clickTile(1);
    tick();
    // Cleared before balance is chosen, so the list change meets an empty field.
    edit("lineEdit_balanceVol")->clear();
    choose("comboBox_funcList", 3);
    // The list's message has no space before "!", while the set button's message below has one.
    QCOMPARE(info(), QStringLiteral("error!---> not setting balance voltage!"));
    // Zero counts as no balance voltage.
    type("lineEdit_balanceVol", QStringLiteral("0"));
    click("pushButton_setBatteryData");
    QCOMPARE(info(), QStringLiteral("error!---> not setting balance voltage !"));
    QCOMPARE(win->sendRecords()[1].cmd, 2);
    // An empty function list is refused by the set button.
    combo("comboBox_funcList")->setCurrentIndex(-1);
    click("pushButton_setBatteryData");
    QCOMPARE(info(), QStringLiteral("error!---> select function of the professional mode is invalid !"));
    QCOMPARE(win->sendRecords()[1].cmd, 2);
    // Leaves professional before the intelligent panel can be entered.
    enter(Professional);

    // Intelligent: a zero balance voltage, then a list outside its items.
    enter(Intelligent);
    clickTile(1);
    tick();
    type("lineEdit_balanceVolOfIntelligent", QStringLiteral("0"));
    click("pushButton_start");
    QCOMPARE(info(), QStringLiteral("error!---> not setting balance voltage !"));
    QCOMPARE(win->sendRecords()[1].cmd, 2);
    type("lineEdit_balanceVolOfIntelligent", QStringLiteral("7.5"));
    // An empty intelligent function list is refused by START.
    combo("comboBox_funcListOfIntelligent")->setCurrentIndex(-1);
    click("pushButton_start");
    QCOMPARE(info(), QStringLiteral("error!---> the function select is invalid !"));
    QCOMPARE(win->sendRecords()[1].cmd, 2);
    // Index 3 is balance, stored as function 10 with the typed 7.5 V and a stop current of 0.5.
    combo("comboBox_funcListOfIntelligent")->setCurrentIndex(3);
    click("pushButton_start");
    QCOMPARE(info(), QString());
    QCOMPARE(win->sendRecords()[1].cmd, 0);
    QCOMPARE(win->sendRecords()[1].func, 10);
    QCOMPARE(win->sendRecords()[1].chargingVol, 7.5);
    QCOMPARE(win->sendRecords()[1].endChargingCur, 0.5);
}

void TestPanels::startAndStopMessages()
{
    // Professional mode with channel 1 online but nothing selected.
    makeWindow(2);
    setOnline(1, 7.0);
    tick();
    enter(Professional);
    tick();
    // Disabled outside balance; a tile click would have filled it from the file.
    edit("lineEdit_balanceVol")->setText(QStringLiteral("7"));

    // No tile selected: the set-up warns, yet reads as confirmed.
    click("pushButton_setBatteryData");
    // The set button warns about the missing channel, yet confirms anyway.
    QCOMPARE(info(), QStringLiteral("warning!---> please select channal first !"));
    QCOMPARE(button("pushButton_setBatteryData")->text(), kSetOk);
    // START opens at the next refresh.
    tick();
    QVERIFY(button("pushButton_start")->isEnabled());
    click("pushButton_start");
    // START with nothing selected shows this text and reopens the set-up.
    QCOMPARE(info(), QStringLiteral("warning!---> Can't start the channel of running state !"));
    QCOMPARE(button("pushButton_setBatteryData")->text(), kSet);
    // STOP with nothing selected has its own wording.
    click("pushButton_stop");
    QCOMPARE(info(), QStringLiteral("warning!---> please selet channel first !"));

    // Stop queues the requests and keeps the selection.
    clickTile(1);
    click("pushButton_stop");
    // Stop queues cmd 1 and state 0 for the channel.
    QCOMPARE(win->sendRecords()[1].cmd, 1);
    QCOMPARE(win->sendRecords()[1].state, 0);
    QVERIFY(win->tile(1)->isSelected() && win->sendRecords()[1].selected);

    // A confirmed set-up, then the panel is left: START names the missing mode.
    click("pushButton_setBatteryData");
    QCOMPARE(button("pushButton_setBatteryData")->text(), kSetOk);
    enter(Professional);
    QCOMPARE(win->currentWorkMode(), -1);
    tick();
    // START stays enabled after the panel is left; only pressing it reports the missing mode.
    QVERIFY(button("pushButton_start")->isEnabled());
    click("pushButton_start");
    QCOMPARE(info(), QStringLiteral("warning!---> please select manual mode first !"));
    QCOMPARE(button("pushButton_setBatteryData")->text(), kSet);
}

void TestPanels::diyReadbackWarning_data()
{
    // The engine reports the DIY read-back of one channel and function, together with whether they
    // agreed.
    QTest::addColumn<int>("ch");
    QTest::addColumn<int>("func");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("message");
    // Function 5 is the second DIY list entry and function 6 the third; the warning names the
    // channel and the entry's name.
    QTest::newRow("DIY2 on channel 7") << 7 << 5 << false
                                       << "warning!---> channal-7 -<自定义 08> function data synchronization excetion!";
    QTest::newRow("DIY3 on channel 12") << 12 << 6 << false
                                        << "warning!---> channal-12 -<自定义 012> function data synchronization excetion!";
    // An agreeing read-back leaves the window's opening message in place.
    QTest::newRow("agreeing read-back") << 7 << 4 << true << "info!---> welcome using Morvik-energy voltaryx!";
}

void TestPanels::diyReadbackWarning()
{
    QFETCH(int, ch);
    QFETCH(int, func);
    QFETCH(bool, result);
    makeWindow(16);
    // The signal is emitted directly, with no port. Sixteen channels make channel 12 valid.
    emit win->engine()->sendGetDiyDataResult(quint16(ch), quint8(func), result);
    // QTEST compares the label with the row's message column.
    QTEST(info(), "message");
}

// ---------------------------------------------------------------- selection

void TestPanels::allAndSingleButtons()
{
    // Four kinds of channel: channels 1 and 2 fully online, channel 3 with link and no cell,
    // channel 4 with a cell and no link.
    makeWindow(4);
    setOnline(1, 7.0);
    setOnline(2, 7.2);
    setOnline(3, 0.0);     // link, no cell
    setOnline(4, 7.1, 0);  // a cell, no link
    tick();
    enter(Professional);
    QPushButton *all = button("pushButton_allSelectProfession");
    QPushButton *single = button("pushButton_multipleSelectProfession");
    QCOMPARE(all->text(), QStringLiteral("all"));
    QCOMPARE(single->text(), QStringLiteral("single"));
    QCOMPARE(all->styleSheet(), greyStyle(all->objectName()));
    QCOMPARE(single->styleSheet(), greyStyle(single->objectName()));
    // 'x' selected, '.' not, '?' tile and record disagree.
    auto selection = [this] {
        QString s;
        for (int ch = 1; ch <= 4; ++ch) {
            const bool t = win->tile(ch)->isSelected();
            s += t != win->sendRecords()[ch].selected ? QLatin1Char('?') : t ? QLatin1Char('x') : QLatin1Char('.');
        }
        return s;
    };

    // A tile click needs a voltage, not a link, so tile 4 can be selected.
    clickTile(4);
    QCOMPARE(selection(), QStringLiteral("...x"));
    click("pushButton_allSelectProfession");
    QCOMPARE(selection(), QStringLiteral("xx.x")); // link and voltage only; the others keep their state
    QCOMPARE(all->styleSheet(), redStyle(all->objectName()));
    QCOMPARE(single->styleSheet(), greyStyle(single->objectName()));
    clickTile(1); // tiles ignore clicks in the "all" mode
    clickTile(4);
    QCOMPARE(selection(), QStringLiteral("xx.x"));
    // A second "all" press deselects only the channels it selected; tile 4 keeps its state.
    click("pushButton_allSelectProfession");
    QCOMPARE(selection(), QStringLiteral("...x"));
    click("pushButton_allSelectProfession");
    QCOMPARE(selection(), QStringLiteral("xx.x"));

    // The single button clears every selection and becomes the red one of the pair.
    click("pushButton_multipleSelectProfession");
    QCOMPARE(selection(), QStringLiteral("...."));
    QCOMPARE(single->styleSheet(), redStyle(single->objectName()));
    QCOMPARE(all->styleSheet(), greyStyle(all->objectName()));
    // A second single press selects all four channels.
    click("pushButton_multipleSelectProfession");
    QCOMPARE(selection(), QStringLiteral("xxxx")); // also the channels without a cell
    click("pushButton_multipleSelectProfession");
    QCOMPARE(selection(), QStringLiteral("...."));
    clickTile(2);
    QCOMPARE(selection(), QStringLiteral(".x.."));
    // A tile without voltage cannot be selected.
    clickTile(3); // no voltage: no selection
    QCOMPARE(selection(), QStringLiteral(".x.."));

    // The first "all" press after the single mode always selects.
    click("pushButton_allSelectProfession");
    click("pushButton_allSelectProfession");
    click("pushButton_multipleSelectProfession");
    click("pushButton_allSelectProfession");
    QCOMPARE(selection(), QStringLiteral("xx.."));

    // The other panels' pairs work alike and are styled by their own names.
    enter(Professional);
    enter(Diy);
    // Single first, so the "all" press that follows is the first after the single mode.
    click("pushButton_multipleSelect");
    click("pushButton_allSelect");
    QCOMPARE(selection(), QStringLiteral("xx.."));
    QCOMPARE(button("pushButton_allSelect")->styleSheet(), redStyle(QStringLiteral("pushButton_allSelect")));
    QCOMPARE(button("pushButton_multipleSelect")->styleSheet(), greyStyle(QStringLiteral("pushButton_multipleSelect")));
    enter(Diy);
    enter(Intelligent);
    // The intelligent pair has its own captions.
    QCOMPARE(button("pushButton_allSelectIntelligent")->text(), QStringLiteral("集中"));
    QCOMPARE(button("pushButton_multipleSelectIntelligent")->text(), QStringLiteral("分路"));
    click("pushButton_multipleSelectIntelligent");
    QCOMPARE(selection(), QStringLiteral("...."));
    QCOMPARE(button("pushButton_multipleSelectIntelligent")->styleSheet(), redStyle(QStringLiteral("pushButton_multipleSelectIntelligent")));
}

void TestPanels::runningLocks_data()
{
    // What stays enabled while one channel reports running, for each mode and selection style.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("all");
    QTest::addColumn<int>("running");     // the channel reported running
    QTest::addColumn<bool>("start");
    QTest::addColumn<bool>("set");
    QTest::addColumn<bool>("panels");

    // In the "all" mode any running channel locks START, the set button and the panel buttons,
    // whether the running channel comes first or later.
    QTest::newRow("professional all") << 2 << true << 2 << false << false << false;
    QTest::newRow("professional all, later channel idle") << 2 << true << 1 << false << false << false;
    QTest::newRow("DIY all") << 3 << true << 2 << false << false << false;
    QTest::newRow("intelligent all") << 0 << true << 1 << false << false << false;
    // A single selected channel that is running locks START and the set button but not the panel
    // buttons.
    QTest::newRow("professional single") << 2 << false << 1 << false << false << true;
    QTest::newRow("DIY single") << 3 << false << 1 << false << false << true;
    // The intelligent mode has no set-up step, so its set button stays enabled.
    QTest::newRow("intelligent single") << 0 << false << 1 << false << true << true;
    // When the running channel is not the selected one, nothing is locked.
    QTest::newRow("professional single, other channel") << 2 << false << 2 << true << true << true;
}

// The set button is pressed except in the intelligent mode, and both records are then marked
// echoed, so START opens whichever channels were selected.
void TestPanels::runningLocks()
{
    QFETCH(int, mode);
    QFETCH(bool, all);
    QFETCH(int, running);
    makeWindow(2);
    setOnline(1, 7.0);
    setOnline(2, 7.0);
    tick();
    enter(mode);
    if (all)
        click(mode == Intelligent ? "pushButton_allSelectIntelligent"
                                  : mode == Professional ? "pushButton_allSelectProfession" : "pushButton_allSelect");
    else
        clickTile(1);
    tick();
    if (mode != Intelligent) {
        click("pushButton_setBatteryData");
        QCOMPARE(info(), QString());
        // Both channels are marked echoed, so START opens in the "all" and the single rows alike.
        win->sendRecords()[1].cmd = win->sendRecords()[2].cmd = 2; // echoes confirmed
    }
    tick();
    // The other button of the selection pair: the single button in the "all" mode, the "all"
    // button otherwise. Every row expects it locked while a channel runs.
    QPushButton *modeSwitch = button(mode == Intelligent ? (all ? "pushButton_multipleSelectIntelligent" : "pushButton_allSelectIntelligent")
                                     : mode == Professional ? (all ? "pushButton_multipleSelectProfession" : "pushButton_allSelectProfession")
                                                            : (all ? "pushButton_multipleSelect" : "pushButton_allSelect"));
    QVERIFY(button("pushButton_start")->isEnabled());
    QVERIFY(button("pushButton_setBatteryData")->isEnabled());
    QVERIFY(modeSwitch->isEnabled());

    // Reply state 1 marks the channel running until the next refresh shows it.
    win->replyRecords()[running].state = 1;
    tick();
    QTEST(button("pushButton_start")->isEnabled(), "start");
    QTEST(button("pushButton_setBatteryData")->isEnabled(), "set");
    for (const char *p : {"pushButton_selectIntelligentFunc", "pushButton_selectProfessionFunc", "pushButton_selectDIYFunc"})
        QTEST(button(p)->isEnabled(), "panels");
    QVERIFY(!modeSwitch->isEnabled());

    // Back to 0: after a refresh everything is enabled again.
    win->replyRecords()[running].state = 0;
    tick();
    QVERIFY(button("pushButton_start")->isEnabled());
    QVERIFY(button("pushButton_setBatteryData")->isEnabled());
    QVERIFY(button("pushButton_selectProfessionFunc")->isEnabled());
    QVERIFY(modeSwitch->isEnabled());
}

// ---------------------------------------------------------------- runs

void TestPanels::professionalRun_data()
{
    // Each row runs one professional function end to end against the simulator.
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("typed"); // lineEdit=value; typed through the validators
    QTest::addColumn<QString>("tileState");
    QTest::addColumn<QString>("tileFunc");
    QTest::addColumn<QString>("header"); // run header after the channel tag

    // 12.345 V travels as 12.35: echo, file and header agree.
    QTest::newRow("charge") << 0 << "lineEdit_chargingVol=12.345;lineEdit_chargingCur=2.5"
                            << "charge" << "charge" << ",MAX100CUR001,12.350,02.50,05.400,01.50,充电,";
    // The fields the row does not type keep their defaults, which appear in the header.
    QTest::newRow("discharge") << 1 << "lineEdit_dischargingVol=6.5;lineEdit_dischargingCur=2"
                               << "discharge" << "discharge" << ",MAX100CUR001,08.400,01.50,06.500,02.00,放电,";
    // The cycle row's tile shows the state "charge" while its function label shows "cycle".
    QTest::newRow("cycle") << 2 << "lineEdit_chargingVol=7.6;lineEdit_chargingCur=2;lineEdit_dischargingVol=7;lineEdit_dischargingCur=2.5;lineEdit_endChargingCur=0.3"
                           << "charge" << "cycle" << ",MAX100CUR001,07.600,02.00,07.000,02.50,循环,";
    // Balance uses the balance field for both voltages in the header.
    QTest::newRow("balance") << 3 << "lineEdit_balanceVol=7.65;lineEdit_chargingCur=1"
                             << "charge" << "balance" << ",MAX100CUR001,07.650,01.00,07.650,01.50,均衡,";
}

void TestPanels::professionalRun()
{
    QFETCH(int, item);
    QFETCH(QString, typed);
    QFETCH(QString, tileState);
    QFETCH(QString, tileFunc);
    QFETCH(QString, header);

    // Two channels refreshed every 30, with the simulator started before the window connects to
    // its port.
    wd->writeConfig(2, 30);
    startSim(2, {0.5, 0.45});
    win.reset(new MainWindow);
    win->show();
    // The spy is made before connecting, so no start signal is missed.
    QSignalSpy started(win->engine(), &MainFuncHandler::sendStartChannel);
    connectWindow();

    enter(Professional);
    clickTile(1);
    clickTile(2);
    // The function is chosen after both tiles are selected, using the arrow keys.
    choose("comboBox_funcList", item);
    // The real timer now drives refreshes, so the test waits for the fields to open.
    QTRY_VERIFY_WITH_TIMEOUT(edit("lineEdit_chargingCur")->isEnabled(), 60000);
    // Every value must get past the validator unchanged.
    for (const QString &a : typed.split(QLatin1Char(';'))) {
        const QByteArray name = a.section(QLatin1Char('='), 0, 0).toLatin1();
        type(name.constData(), a.section(QLatin1Char('='), 1));
        QCOMPARE(edit(name.constData())->text(), a.section(QLatin1Char('='), 1));
    }
    click("pushButton_setBatteryData");
    QCOMPARE(info(), QString());
    QCOMPARE(button("pushButton_setBatteryData")->text(), kSetOk);
    if (item == 0)
        QCOMPARE(edit("lineEdit_chargingVol")->text(), QStringLiteral("12.35"));

    // The tester echoes what was stored.
    for (int ch : {1, 2}) {
        QTRY_COMPARE_WITH_TIMEOUT(win->sendRecords()[ch].cmd, 2, 60000);
        const ChargeParams &p = sim->device().slot(ch)->params();
        const CmdInfo &s = win->sendRecords()[ch];
        QCOMPARE(p.chargingVol, s.chargingVol);
        QCOMPARE(p.chargingCur, s.chargingCur);
        QCOMPARE(p.dischargingVol, s.dischargingVol);
        QCOMPARE(p.dischargingCur, s.dischargingCur);
        QCOMPARE(p.endChargingCur, s.endChargingCur);
    }
    if (item == 0)
        QCOMPARE(sim->device().slot(1)->params().chargingVol, 12.35);

    // START opens only after every channel has echoed.
    QTRY_VERIFY_WITH_TIMEOUT(button("pushButton_start")->isEnabled(), 60000);
    click("pushButton_start");
    // START reopens the set-up.
    QCOMPARE(button("pushButton_setBatteryData")->text(), kSet);
    // One start signal for each channel.
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 2, 60000);
    for (int ch : {1, 2}) {
        QCOMPARE(sim->device().slot(ch)->state(), 1);
        // A started channel loses its selection.
        QVERIFY(!win->tile(ch)->isSelected());
        QVERIFY(!win->sendRecords()[ch].selected);
        QTRY_COMPARE_WITH_TIMEOUT(tileText(ch, "label_state"), tileState, 60000);
        QCOMPARE(tileText(ch, "label_func"), tileFunc);
    }
    // The set-up was stored for the started channels.
    QVERIFY(fileText(QStringLiteral("./w_work/zqprofession001.txt")).startsWith(QStringLiteral(",%1,").arg(item == 3 ? 10 : item + 1, 2, 10, QLatin1Char('0'))));

    // A few steps at this charge level leave channel 1 still running.
    for (int i = 0; i < 3; ++i) {
        sim->advance(30);
        QTest::qWait(5);
    }
    QCOMPARE(sim->device().slot(1)->state(), 1);
    // Both tiles are selected again, since starting cleared them.
    clickTile(1);
    clickTile(2);
    click("pushButton_stop");
    for (int ch : {1, 2}) {
        QTRY_COMPARE_WITH_TIMEOUT(sim->device().slot(ch)->state(), 0, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(tileText(ch, "label_state"), QStringLiteral("stop"), 60000);
        QVERIFY(win->tile(ch)->isSelected()); // stop keeps the selection
    }
    for (int ch : {1, 2}) {
        // Waits for the run to be closed before the file is read.
        QTRY_VERIFY_WITH_TIMEOUT(!win->engine()->isRunOpen(ch), 60000);
        const QString data = fileText(QStringLiteral("./w_data/zqdata%1.txt").arg(ch, 3, 10, QLatin1Char('0')));
        QVERIFY2(data.startsWith(QStringLiteral("+CH%1").arg(ch, 3, 10, QLatin1Char('0')) + header), qPrintable(data));
        // One '/' for each record the simulator logged during the run.
        QCOMPARE(data.count(QLatin1Char('/')), sim->device().slot(ch)->lastRun().records.size());
    }
}

void TestPanels::intelligentBalanceRun()
{
    // Two channels at slightly different charge levels.
    wd->writeConfig(2, 30);
    startSim(2, {0.5, 0.55});
    win.reset(new MainWindow);
    win->show();
    QSignalSpy started(win->engine(), &MainFuncHandler::sendStartChannel);
    connectWindow();

    enter(Intelligent);
    // The balance voltage is typed before the channels are selected.
    type("lineEdit_balanceVolOfIntelligent", QStringLiteral("7.65"));
    click("pushButton_allSelectIntelligent");
    QVERIFY(win->tile(1)->isSelected() && win->tile(2)->isSelected());
    // The intelligent mode has no set step; START opens once the channels are selected.
    QTRY_VERIFY_WITH_TIMEOUT(button("pushButton_start")->isEnabled(), 60000);
    click("pushButton_start");
    QCOMPARE(info(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 2, 60000);
    for (int ch : {1, 2}) {
        QCOMPARE(sim->device().slot(ch)->state(), 1);
        // Both channels run function 10, balance, at the typed voltage.
        QCOMPARE(sim->device().slot(ch)->func(), 10);
        QCOMPARE(sim->device().slot(ch)->params().chargingVol, 7.65);
        QVERIFY(!win->tile(ch)->isSelected() && !win->sendRecords()[ch].selected);
        QTRY_COMPARE_WITH_TIMEOUT(tileText(ch, "label_state"), QStringLiteral("charge"), 60000);
        QCOMPARE(tileText(ch, "label_func"), QStringLiteral("balance"));
    }
    // The "all" mode locks everything while channels run.
    QTRY_VERIFY_WITH_TIMEOUT(!button("pushButton_selectIntelligentFunc")->isEnabled(), 60000);
    QVERIFY(!button("pushButton_start")->isEnabled());
    QVERIFY(!button("pushButton_multipleSelectIntelligent")->isEnabled());

    // The runs are taken to their end on the simulated clock.
    runUntilStopped({1, 2});
    for (int ch : {1, 2}) {
        QTRY_VERIFY_WITH_TIMEOUT(!win->engine()->isRunOpen(ch), 60000);
        const QString data = fileText(QStringLiteral("./w_data/zqdata%1.txt").arg(ch, 3, 10, QLatin1Char('0')));
        // The header carries 7.65 V as both voltages.
        QVERIFY2(data.startsWith(QStringLiteral("+CH%1,MAX100CUR001,07.650,01.50,07.650,01.50,均衡,").arg(ch, 3, 10, QLatin1Char('0'))),
                 qPrintable(data));
        QCOMPARE(data.count(QLatin1Char('/')), sim->device().slot(ch)->lastRun().records.size());
    }
    // The locks lift once no channel runs.
    QTRY_VERIFY_WITH_TIMEOUT(button("pushButton_selectIntelligentFunc")->isEnabled(), 60000);
    QVERIFY(button("pushButton_multipleSelectIntelligent")->isEnabled());
}

void TestPanels::diyRun()
{
    wd->writeConfig(2, 30);
    startSim(2, {0.5, 0.45});
    // Channel 2's tester holds another DIY3 than the PC's file.
    DiyStepInfo other = SimChannel::defaultDiyBlock(6);
    other.chargingVol = 16.0;
    sim->device().slot(2)->setDiyBlock(other);
    win.reset(new MainWindow);
    win->show();
    QSignalSpy started(win->engine(), &MainFuncHandler::sendStartChannel);
    connectWindow();
    QCOMPARE(info(), QStringLiteral("warning!---> channal-2 -<自定义 012> function data synchronization excetion!"));

    enter(Diy);
    // The DIY list starts at its first entry.
    QCOMPARE(combo("comboBox_diyList")->currentText(), QStringLiteral("1-自定义 06"));
    choose("comboBox_diyList", 1);
    QCOMPARE(combo("comboBox_diyList")->currentText(), QStringLiteral("2-自定义 08"));
    clickTile(1);
    clickTile(2);
    // The stored DIY2 shows: 2 decimals from 10 V up, 3 below.
    QCOMPARE(edit("lineEdit_chargingVol")->text(), QStringLiteral("11.20"));
    QCOMPARE(edit("lineEdit_dischargingVol")->text(), QStringLiteral("7.200"));
    QCOMPARE(edit("lineEdit_cycleNum")->text(), QStringLiteral("1"));
    QCOMPARE(edit("lineEdit_sleepTime")->text(), QStringLiteral("1"));
    QCOMPARE(edit("lineEdit_endChargingVol")->text(), QStringLiteral("0.000"));
    // The fields open with the next real refresh.
    QTRY_VERIFY_WITH_TIMEOUT(edit("lineEdit_chargingVol")->isEnabled(), 60000);
    type("lineEdit_chargingVol", QStringLiteral("7.6"));
    type("lineEdit_chargingCur", QStringLiteral("2"));
    type("lineEdit_dischargingVol", QStringLiteral("7.3"));
    type("lineEdit_dischargingCur", QStringLiteral("3"));
    type("lineEdit_endChargingCur", QStringLiteral("0.5"));
    click("pushButton_setBatteryData");
    QCOMPARE(info(), QString());
    QCOMPARE(button("pushButton_setBatteryData")->text(), kSetOk);

    // The file entry for DIY02 with the typed values: 7.6 V, 2 A, 7.3 V, 3 A, and a stop current
    // of 0.5 A.
    const QString entry = QStringLiteral(",DIY02[5][1][    1][    1][0][ 0.000][12][ 7.600][ 2.00][ 0.50][ 7.300][ 3.00],");
    for (int ch : {1, 2}) {
        // The DIY block is echoed back to 2 in the same way as professional parameters.
        QTRY_COMPARE_WITH_TIMEOUT(win->sendRecords()[ch].cmd, 2, 60000); // command 5 echoed alike
        QVERIFY(fileText(QStringLiteral("./w_work/zqdiy%1.txt").arg(ch, 2, 10, QLatin1Char('0'))).contains(entry));
        DiyStepInfo local;
        // The window's copy of function 5 must equal the simulator's block.
        QVERIFY(win->engine()->readDiyFunction(ch, 5, local));
        QVERIFY(MainFuncHandler::diyStepEqual(local, sim->device().slot(ch)->diyBlock(5)));
    }

    QTRY_VERIFY_WITH_TIMEOUT(button("pushButton_start")->isEnabled(), 60000);
    click("pushButton_start");
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 2, 60000);
    for (int ch : {1, 2}) {
        // Both channels run function 5, shown as DIY2 on the tiles.
        QCOMPARE(sim->device().slot(ch)->func(), 5);
        QVERIFY(!win->tile(ch)->isSelected() && !win->sendRecords()[ch].selected);
        QTRY_COMPARE_WITH_TIMEOUT(tileText(ch, "label_state"), QStringLiteral("charge"), 60000);
        QCOMPARE(tileText(ch, "label_func"), QStringLiteral("DIY2"));
    }
    runUntilStopped({1, 2});
    for (int ch : {1, 2}) {
        QTRY_VERIFY_WITH_TIMEOUT(!win->engine()->isRunOpen(ch), 60000);
        const QString data = fileText(QStringLiteral("./w_data/zqdata%1.txt").arg(ch, 3, 10, QLatin1Char('0')));
        QVERIFY2(data.startsWith(QStringLiteral("+CH%1,MAX100CUR001,07.600,02.00,07.300,03.00,自定义 08,").arg(ch, 3, 10, QLatin1Char('0'))),
                 qPrintable(data));
        // The run logged two records, and the file holds one '/' for each.
        QCOMPARE(sim->device().slot(ch)->lastRun().records.size(), 2); // charge and discharge
        QCOMPARE(data.count(QLatin1Char('/')), 2);
    }
}

// START right after SET must not overtake parameters that have not reached
// the tester yet: with eight channels polled slowly, most are still waiting
// for their turn when the set-up reads as confirmed.
void TestPanels::startWaitsForConfirmedSetup()
{
    // Eight channels polled every 150, so most still wait for their turn when the set-up confirms.
    const int n = 8;
    wd->writeConfig(n, 150);
    startSim(n, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5});
    win.reset(new MainWindow);
    win->show();
    QSignalSpy started(win->engine(), &MainFuncHandler::sendStartChannel);
    connectWindow();

    enter(Professional);
    // "all" selects all eight channels.
    click("pushButton_allSelectProfession");
    QTRY_VERIFY_WITH_TIMEOUT(edit("lineEdit_chargingVol")->isEnabled(), 60000);
    type("lineEdit_chargingVol", QStringLiteral("7.7"));
    click("pushButton_setBatteryData");
    QCOMPARE(button("pushButton_setBatteryData")->text(), kSetOk);
    // The operator presses START as soon as it can be pressed.
    QTRY_VERIFY_WITH_TIMEOUT(button("pushButton_start")->isEnabled(), 60000);
    click("pushButton_start");
    // Every channel must start, each with the new voltage.
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), n, 60000);
    for (int ch = 1; ch <= n; ++ch) {
        QCOMPARE(sim->device().slot(ch)->state(), 1);
        // A channel started ahead of its parameters would still hold its old charge voltage.
        QVERIFY2(sim->device().slot(ch)->params().chargingVol == 7.7, qPrintable(QString::number(ch)));
    }
}

// The replenish voltage of a DIY set-up must not follow into a later
// professional set-up: the parameter line carries 0 V and the tester does
// no replenish charge after the cycle.
void TestPanels::noReplenishOutsideDiy()
{
    wd->writeConfig(1, 30);
    startSim(1, {0.5});
    win.reset(new MainWindow);
    win->show();
    // Records every line the window sends.
    QSignalSpy sent(win.get(), &MainWindow::sendCmd);
    QSignalSpy started(win->engine(), &MainFuncHandler::sendStartChannel);
    connectWindow();

    enter(Diy);
    clickTile(1);
    QTRY_VERIFY_WITH_TIMEOUT(edit("lineEdit_endChargingVol")->isEnabled(), 60000);
    // The replenish voltage of the first DIY entry, function 4.
    type("lineEdit_endChargingVol", QStringLiteral("8.2"));
    click("pushButton_setBatteryData");
    QCOMPARE(info(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(win->sendRecords()[1].cmd, 2, 60000);
    // The simulator's copy of DIY function 4 holds the 8.2 V.
    QCOMPARE(sim->device().slot(1)->diyBlock(4).replenishVol, 8.2);
    enter(Diy); // leave

    enter(Professional);
    clickTile(1);
    // Index 2 is the cycle function.
    choose("comboBox_funcList", 2);
    QCOMPARE(combo("comboBox_funcList")->currentText(), QStringLiteral("cycle"));
    QTRY_VERIFY_WITH_TIMEOUT(edit("lineEdit_chargingVol")->isEnabled(), 60000);
    type("lineEdit_chargingVol", QStringLiteral("7.9"));
    type("lineEdit_dischargingVol", QStringLiteral("6.5"));
    // Only the lines from the professional set remain in the spy.
    sent.clear();
    click("pushButton_setBatteryData");
    QCOMPARE(info(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(win->sendRecords()[1].cmd, 2, 60000);
    QStringList paramLines;
    for (const QList<QVariant> &args : sent) {
        const QString line = args.first().toString();
        // Keeps the lines whose characters 3 to 5 read "010", the ones the test treats as
        // parameter lines.
        if (line.mid(3, 3) == QLatin1String("010"))
            paramLines << line;
    }
    QVERIFY(!paramLines.isEmpty());
    for (const QString &line : paramLines)
        QVERIFY2(line.contains(QLatin1String("V7.900C01.50E00.20v6.500c01.50e0.000L0000")), qPrintable(line));
    QCOMPARE(sim->device().slot(1)->params().replenishVol, 0.0);

    QTRY_VERIFY_WITH_TIMEOUT(button("pushButton_start")->isEnabled(), 60000);
    click("pushButton_start");
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 60000);
    // Function 3 is the cycle, item 2 + 1.
    QCOMPARE(sim->device().slot(1)->func(), 3);
    // The window must have seen it run, or the end goes unnoticed.
    QTRY_COMPARE_WITH_TIMEOUT(tileText(1, "label_state"), QStringLiteral("charge"), 60000);
    runUntilStopped({1});
    // Only charge and discharge were logged; no replenish step was added.
    QCOMPARE(sim->device().slot(1)->lastRun().records.size(), 2); // charge and discharge, no replenish
    QTRY_VERIFY_WITH_TIMEOUT(!win->engine()->isRunOpen(1), 60000);
    QCOMPARE(fileText(QStringLiteral("./w_data/zqdata001.txt")).count(QLatin1Char('/')), 2);
}

// ---------------------------------------------------------------- look

void TestPanels::panelScreenshots()
{
    // Skips the test unless the screenshot environment variable names a folder.
    const QString dir = qEnvironmentVariable("VOLTARYX_SCREENSHOTS");
    if (dir.isEmpty())
        QSKIP("VOLTARYX_SCREENSHOTS names no folder");
    QDir().mkpath(dir);
    makeWindow(16);
    // Channels 1 to 12 are online at 7.05 to 7.60 V; channels 13 to 16 stay offline.
    for (int ch = 1; ch <= 12; ++ch)
        setOnline(ch, 7.0 + ch * 0.05);
    // Channel 3 is shown as running.
    win->replyRecords()[3].state = 1;
    win->replyRecords()[3].phase = 1;
    win->replyRecords()[3].func = 1;
    tick();
    auto shot = [&](const QString &name) {
        // Pending events are processed first, so the grab includes the latest repaints.
        QApplication::processEvents();
        QVERIFY(win->grab().save(dir + QStringLiteral("/panels-%1.png").arg(name)));
    };
    shot(QStringLiteral("none"));

    enter(Intelligent);
    type("lineEdit_balanceVolOfIntelligent", QStringLiteral("7.65"));
    clickTile(1);
    clickTile(2);
    tick();
    shot(QStringLiteral("intelligent"));
    // Leaves the intelligent panel so professional can be entered.
    enter(Intelligent);
    QCOMPARE(win->currentWorkMode(), -1);

    enter(Professional);
    clickTile(1);
    clickTile(2);
    tick();
    // Set and refresh, so the picture shows the confirmed state; the set-up is then reopened and
    // the panel left.
    click("pushButton_setBatteryData");
    tick();
    shot(QStringLiteral("professional"));
    click("pushButton_setBatteryData");
    enter(Professional);

    enter(Diy);
    QCOMPARE(win->currentWorkMode(), 3);
    // The third DIY entry with tile 4 selected.
    choose("comboBox_diyList", 2);
    clickTile(4);
    tick();
    shot(QStringLiteral("diy"));
}

// Builds the application and runs every private slot, with init() and cleanup() around each test
// and each data row.
QTEST_MAIN(TestPanels)
#include "tst_panels.moc"
