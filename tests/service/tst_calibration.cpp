// The calibration and clock windows driving the link against the tester
// simulator, through the main window.
#include "adjustform.h"
#include "adminloginform.h"
#include "formconfiguration.h"
#include "formsynctime.h"
#include "mainfunchandler.h"
#include "mainwindow.h"
#include "protocol.h"
#include "simchannel.h"
#include "testersim.h"
#include "windowfixture.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// Takes its argument by value, so the reversal works on a copy and the literal the caller passed
// is left as written.
QString reversed(QString s)
{
    std::reverse(s.begin(), s.end());
    return s;
}
// Built once at startup by reversing the literal; this is the text typed into the configuration
// window's calibration field and into the clock login field.
const QString kService = reversed(QStringLiteral("81349061725_tvmq"));

// A missing button fails through QVERIFY2 with the object name as the message; that returns only
// from this helper, so the calling test goes on but is already marked failed.
void click(QWidget *w, const char *button)
{
    auto *b = w->findChild<QPushButton *>(QLatin1String(button));
    QVERIFY2(b, button);
    QTest::mouseClick(b, Qt::LeftButton);
}

// Looks for a QLabel of that object name first and falls back to a QPushButton, so one helper
// reads both value labels and button captions.
QString text(QWidget *w, const char *name)
{
    if (auto *l = w->findChild<QLabel *>(QLatin1String(name)))
        return l->text();
    return w->findChild<QPushButton *>(QLatin1String(name))->text();
}

// The body of a calibration line: channel, 3, item, state, action, multiple.
QString body(const QByteArray &line)
{
    // Drops the three leading bytes and the last four (two checksum digits plus CR LF, as the
    // clock line format below shows). For example, a framed "0230010" line gives back "0230010",
    // so its byte 5 is the body's third character, the command digit '3'.
    return QString::fromLatin1(line.mid(3, line.size() - 7));
}

} // namespace

// Each test builds a simulator, a main window connected to it and a work directory, then drives
// the calibration or clock window through the real main window.
class TestCalibration : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void clockLineFormat();
    void nothingSentBeforeAChannelIsTaken();
    void stepsGoOutOnceAndNeverAsMinusOne();
    void saveWaitsForItsOwnAcknowledgement();
    void stepArmedBeforeTakingIsNeverSent();
    void stopGoesOutWhileSaveWaits();
    void quitResumesPolling();
    void frameCloseEndsCalibration_data();
    void frameCloseEndsCalibration();
    void replyOfAnotherChannelIsIgnored();
    void runningChannelIsRefused();
    void clockIsSet_data();
    void clockIsSet();
    void clockWithClosedPort();
    void screenshots();

private:
    // Callers may pass a SimConfig for fault settings, but channel count, manual clock, seed and
    // port name are always overwritten here.
    void start(SimConfig cfg = SimConfig());
    AdjustForm *openCalibration();
    FormSyncTime *openClock();
    void take(AdjustForm *form, int ch);
    // Lines of command 3 that reached the tester since the last call.
    QList<QByteArray> takeCalibrationLines();
    // The body of the newest calibration line seen, without taking it.
    QString lastCalibrationBody() const;

    std::unique_ptr<WorkDir> wd;
    std::unique_ptr<TesterSim> sim;
    std::unique_ptr<MainWindow> win;
    // Lines seen by the simulator since the last clear; takeCalibrationLines and several tests
    // empty it to look only at newer traffic.
    QList<QByteArray> wire;
    // Every line the simulator received during the current test, never cleared until init, so
    // checks over the whole run can use it.
    QList<QByteArray> everything;
};

void TestCalibration::init()
{
    // Debug output stays muted unless VOLTARYX_DEBUG is set in the environment.
    if (qEnvironmentVariableIsEmpty("VOLTARYX_DEBUG"))
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    // A fresh WorkDir per test keeps config, logs and history files from leaking between tests.
    wd.reset(new WorkDir);
    wire.clear();
    everything.clear();
}

// Tears down in reverse order of creation: the window that talks over the port, then the
// simulator, then the work directory.
void TestCalibration::cleanup()
{
    win.reset();
    if (sim)
        sim->shutdown();
    sim.reset();
    wd.reset();
}

void TestCalibration::start(SimConfig cfg)
{
    // Three channels, a manual clock and a fixed seed make simulator behaviour repeatable; the
    // process id in the port name keeps parallel test processes off each other's port.
    cfg.channels = 3;
    cfg.manualClock = true;
    cfg.seed = 11;
    cfg.portName = QStringLiteral("tst-cal-%1").arg(QCoreApplication::applicationPid());
    sim.reset(new TesterSim(cfg));
    QString error;
    QVERIFY2(sim->start(&error), qPrintable(error));
    // Every received line goes to both lists: wire for windowed checks, everything for whole-test
    // checks.
    connect(sim.get(), &TesterSim::lineReceived, this, [this](const QByteArray &l) {
        wire << l;
        everything << l;
    });
    // Three channels and a 30 ms poll period; quitResumesPolling later checks the timer against
    // this 30.
    wd->writeConfig(3, 30);
    win.reset(new MainWindow);
    win->show();
    connectToPort(win.get(), sim->portPath());
    // Startup is complete only when each of the three channels has finished its initial read-back
    // and its send record has settled on command 2; the wait allows a full minute per channel.
    for (int ch = 1; ch <= 3; ++ch)
        QTRY_COMPARE_WITH_TIMEOUT(win->sendRecords()[ch].cmd, 2, 60000); // read-back done
}

// The main button opens the configuration window, whose calibration field takes the service
// password; the AdjustForm is found afterwards as a child of the main window and is null if the
// login did not open it.
AdjustForm *TestCalibration::openCalibration()
{
    click(win.get(), "pushButton_dataAdjust");
    auto *conf = win->findChild<FormConfiguration *>();
    conf->findChild<QLineEdit *>(QStringLiteral("lineEdit_dataAdjust"))->setText(kService);
    click(conf, "pushButton_dataAdjust");
    return win->findChild<AdjustForm *>();
}

// Same path through the administrator login window, using its clock login field and button.
FormSyncTime *TestCalibration::openClock()
{
    click(win.get(), "pushButton_logAdmin");
    auto *login = win->findChild<AdminLoginForm *>();
    login->findChild<QLineEdit *>(QStringLiteral("lineEdit_syncTimePassword"))->setText(kService);
    click(login, "pushButton_syncTimeLogin");
    return win->findChild<FormSyncTime *>();
}

// Types the channel number and presses the channel button; the window decides whether the channel
// is actually taken.
void TestCalibration::take(AdjustForm *form, int ch)
{
    form->findChild<QLineEdit *>(QStringLiteral("lineEdit_setChannel"))->setText(QString::number(ch));
    click(form, "pushButton_setChannel");
}

// A calibration line is longer than six bytes with '3' at byte 5, the command digit of the body.
// Clearing wire afterwards means each call sees only lines that arrived after the previous call,
// and non-calibration lines are discarded with them.
QList<QByteArray> TestCalibration::takeCalibrationLines()
{
    QList<QByteArray> out;
    for (const QByteArray &l : qAsConst(wire)) {
        if (l.size() > 6 && l.at(5) == '3')
            out << l;
    }
    wire.clear();
    return out;
}

// Walks from the newest line backwards and leaves wire untouched; an empty result means no
// calibration line has arrived yet, which tests use as a wait condition.
QString TestCalibration::lastCalibrationBody() const
{
    for (auto it = wire.crbegin(); it != wire.crend(); ++it) {
        if (it->size() > 6 && it->at(5) == '3')
            return body(*it);
    }
    return QString();
}

// The expected clock line is "_28", the body, the CRC-8 of the body as two upper-case hex digits
// padded with '0', then CR LF. The body spells the time as fixed-width fields tagged Y, M, D, H, m
// and s after "FFF".
void TestCalibration::clockLineFormat()
{
    const QString line = FormSyncTime::clockLine(QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9)));
    const QString body = QStringLiteral("FFFY2026M03D05H07m08s09");
    QCOMPARE(line, QStringLiteral("_28") + body
                       + QStringLiteral("%1").arg(calcCrc8(body.toLatin1()), 2, 16, QLatin1Char('0')).toUpper()
                       + QStringLiteral("\r\n"));
}

void TestCalibration::nothingSentBeforeAChannelIsTaken()
{
    start();
    AdjustForm *form = openCalibration();
    QVERIFY(form);
    // Opening calibration holds status polling and stops the poll timer.
    QVERIFY(win->isPollingHeld());
    QVERIFY(!win->pollTimer()->isActive());
    // The configuration window closes itself once the login succeeds.
    QTRY_VERIFY(!win->findChild<FormConfiguration *>());
    wire.clear();
    // 300 ms with no channel taken: any calibration line in that window would be a request sent
    // for no channel.
    QTest::qWait(300);
    // Status polls already under way may still arrive; nothing else does.
    QVERIFY(takeCalibrationLines().isEmpty());

    // Taking channel 2 changes the channel button's caption, which is what shows the channel as
    // taken.
    take(form, 2);
    QCOMPARE(text(form, "pushButton_setChannel"), QStringLiteral("当前通道"));
    QTRY_VERIFY(wire.size() >= 3);
    const QList<QByteArray> lines = takeCalibrationLines();
    QVERIFY(!lines.isEmpty());
    // Each line must read channel 02, command 3, item 0, state 0, action 1, multiple 0, following
    // the body layout noted above.
    for (const QByteArray &l : lines)
        QCOMPARE(body(l), QStringLiteral("0230010"));
    // The voltage label is filled from the tester's replies and shown with a trailing "V".
    QTRY_VERIFY(!text(form, "label_voltage").isEmpty());
    QVERIFY(text(form, "label_voltage").endsWith(QLatin1Char('V')));
}

void TestCalibration::stepsGoOutOnceAndNeverAsMinusOne()
{
    start();
    AdjustForm *form = openCalibration();
    take(form, 2);
    SimChannel *c = sim->device().channel(2);
    // Selecting the voltage item changes its button caption to "...".
    click(form, "pushButton_enableVoltage");
    QCOMPARE(text(form, "pushButton_enableVoltage"), QStringLiteral("..."));
    click(form, "pushButton_add");
    // Waits for the first calibration line after pressing add, then discards everything seen so
    // far so the ×100 step is counted on its own.
    QTRY_VERIFY(!lastCalibrationBody().isEmpty());
    takeCalibrationLines();
    const double before = c->volOffset();

    // A ×100 step must appear in exactly one line, as multiple digit 3 ("0230003"), and the stream
    // must fall back to multiple 0. On the simulated channel it moves the voltage offset by
    // exactly 0.01, checked to within 1e-9.
    click(form, "pushButton_x100");
    QTRY_VERIFY(wire.size() >= 10);
    QList<QByteArray> lines = takeCalibrationLines();
    QCOMPARE(std::count_if(lines.begin(), lines.end(), [](const QByteArray &l) { return body(l) == QStringLiteral("0230003"); }), 1);
    QCOMPARE(body(lines.last()), QStringLiteral("0230000"));
    QVERIFY(qAbs(c->volOffset() - before - 0.01) < 1e-9);

    // No ×1000 on an offset; deselecting and stepping put nothing new out.
    click(form, "pushButton_enableChargeOffset");
    click(form, "pushButton_x1000");
    click(form, "pushButton_enableChargeOffset");
    QCOMPARE(text(form, "pushButton_enableChargeOffset"), QStringLiteral("调整"));
    click(form, "pushButton_x1");
    click(form, "pushButton_stopCharge");
    // Lines already under way may still arrive: wait for the new one.
    QTRY_COMPARE(lastCalibrationBody(), QStringLiteral("0232000"));
    // After the stop, ten further lines must all read "0232000" (item 2, state 0, action 0,
    // multiple 0), so neither the ×1000 nor the ×1 press produced a step.
    wire.clear();
    QTRY_VERIFY(wire.size() >= 10);
    for (const QByteArray &l : takeCalibrationLines())
        QCOMPARE(body(l), QStringLiteral("0232000"));
    // Checked across the whole test: no line the tester received ever contained "-1".
    for (const QByteArray &l : qAsConst(everything))
        QVERIFY2(!l.contains("-1"), l.constData());
}

void TestCalibration::saveWaitsForItsOwnAcknowledgement()
{
    start();
    AdjustForm *form = openCalibration();
    take(form, 2);
    auto *quit = form->findChild<QPushButton *>(QStringLiteral("pushButton_quit"));
    // Selecting the charge current and saving disables the quit button until the save is
    // acknowledged.
    click(form, "pushButton_enableChargeCurrent");
    click(form, "pushButton_save");
    QVERIFY(!quit->isEnabled());
    QTRY_VERIFY(quit->isEnabled());
    // The acknowledgement was consumed: the record no longer says "saved".
    QCOMPARE(win->replyRecords()[2].adjustItem, 0);
    // After the save the item stays selected and the stream goes back to item 1 with action 1.
    QCOMPARE(text(form, "pushButton_enableChargeCurrent"), QStringLiteral("..."));
    QTRY_COMPARE(lastCalibrationBody(), QStringLiteral("0231010"));

    // A second save waits for a fresh acknowledgement: none comes while
    // the tester is silent, though replies of other kinds were seen.
    sim->setFaultRates([] { SimFaultRates r; r.drop = 1.0; return r; }());
    click(form, "pushButton_save");
    QTest::qWait(400);
    QVERIFY(!quit->isEnabled());
    // While a save waits, the item digit reads 5; it reverts to the selected item (1) only once
    // the acknowledgement comes.
    QCOMPARE(lastCalibrationBody(), QStringLiteral("0235010"));
    sim->setFaultRates(SimFaultRates());
    QTRY_VERIFY(quit->isEnabled());
    QTRY_COMPARE(lastCalibrationBody(), QStringLiteral("0231010"));
}

// A ×10 step pressed before any channel was taken must not reach the
// channel taken afterwards.
void TestCalibration::stepArmedBeforeTakingIsNeverSent()
{
    start();
    AdjustForm *form = openCalibration();
    // Selects, then presses ×10 with no channel taken, lets ticks pass, toggles the item off and
    // on, and presses ×10 once more just before taking channel 2.
    click(form, "pushButton_enableChargeCurrent");
    click(form, "pushButton_x10");
    QTest::qWait(100); // ticks go by with no channel taken
    click(form, "pushButton_enableChargeCurrent");
    click(form, "pushButton_enableChargeCurrent");
    click(form, "pushButton_x10"); // and one right before taking
    take(form, 2);
    // Reads everything rather than wire so the check sees every calibration line from the start,
    // without consuming any.
    auto calibrationLines = [this] {
        QList<QByteArray> out;
        for (const QByteArray &l : qAsConst(everything))
            if (l.size() > 6 && l.at(5) == '3')
                out << l;
        return out;
    };
    QTRY_VERIFY(calibrationLines().size() >= 5);
    const QList<QByteArray> cal = calibrationLines();
    // The first line is the taken channel without a step, and so are all.
    QCOMPARE(cal.first(), frameBody(QStringLiteral("0231010")).toLatin1());
    for (const QByteArray &l : cal)
        QCOMPARE(body(l), QStringLiteral("0231010"));
    // The simulated charge current offset never moved, so neither armed ×10 step reached the
    // tester.
    QCOMPARE(sim->device().channel(2)->chargeCurOffset(), 0.0);
}

// Stop during a save the tester does not acknowledge: the request goes on
// with state 0, so the calibration current ends.
void TestCalibration::stopGoesOutWhileSaveWaits()
{
    start();
    AdjustForm *form = openCalibration();
    take(form, 3);
    auto *quit = form->findChild<QPushButton *>(QStringLiteral("pushButton_quit"));
    // Starts the discharge calibration on channel 3 and waits until the simulator reports
    // calibration state 1.
    click(form, "pushButton_runDischargeMin");
    QTRY_COMPARE(sim->device().channel(3)->calibrationState(), 1);
    sim->setFaultRates([] { SimFaultRates r; r.drop = 1.0; return r; }());
    click(form, "pushButton_save");
    // With all replies dropped, the save line carries item 5 and state 1 ("0335110"); pressing
    // stop changes only the state digit to 0.
    QTRY_COMPARE(lastCalibrationBody(), QStringLiteral("0335110"));
    click(form, "pushButton_stopDischarge");
    QTRY_COMPARE(lastCalibrationBody(), QStringLiteral("0335010"));
    // Every line after the stop is the same framed "0335010", and the simulator acts on it:
    // calibration state 0 even though it sends no acknowledgement.
    wire.clear();
    QTRY_VERIFY(wire.size() >= 5);
    for (const QByteArray &l : takeCalibrationLines())
        QCOMPARE(l, frameBody(QStringLiteral("0335010")).toLatin1());
    QCOMPARE(sim->device().channel(3)->calibrationState(), 0);
    // Quit stays disabled because the save is still unacknowledged.
    QVERIFY(!quit->isEnabled());
    // The acknowledgement comes: the item returns, still stopped.
    sim->setFaultRates(SimFaultRates());
    QTRY_VERIFY(quit->isEnabled());
    // Once the acknowledgement arrives, the item digit returns to 4 and the state stays 0.
    QTRY_COMPARE(lastCalibrationBody(), QStringLiteral("0334010"));
    QCOMPARE(sim->device().channel(3)->calibrationState(), 0);
}

void TestCalibration::quitResumesPolling()
{
    start();
    QVERIFY(win->pollTimer()->isActive());
    AdjustForm *form = openCalibration();
    take(form, 2);
    click(form, "pushButton_runChargeMax");
    QTRY_COMPARE(sim->device().channel(2)->calibrationState(), 1);
    // QPointer becomes null when the form is deleted, which is how the test sees that quit
    // actually destroys the window.
    QPointer<AdjustForm> gone(form);
    click(form, "pushButton_quit");
    QTRY_VERIFY(gone.isNull());
    // Quitting ends the calibration current on the simulated channel and releases polling at the
    // configured 30 ms period.
    QCOMPARE(sim->device().channel(2)->calibrationState(), 0);
    QVERIFY(!win->isPollingHeld());
    QVERIFY(win->pollTimer()->isActive());
    QCOMPARE(win->pollTimer()->interval(), 30);
    // Tiles follow status replies again.
    wire.clear();
    // Bytes 3 to 5 being "012" mean channel 01, command 2, the status poll, going out again.
    QTRY_VERIFY(std::any_of(wire.begin(), wire.end(), [](const QByteArray &l) { return l.mid(3, 3) == "012"; }));
}

void TestCalibration::frameCloseEndsCalibration_data()
{
    QTest::addColumn<bool>("silent");
    QTest::newRow("tester answers") << false;
    QTest::newRow("tester silent: closes after the wait") << true;
}

void TestCalibration::frameCloseEndsCalibration()
{
    // In the silent row every reply is dropped before the window is closed.
    QFETCH(bool, silent);
    start();
    AdjustForm *form = openCalibration();
    take(form, 2);
    click(form, "pushButton_runDischargeMax");
    QTRY_COMPARE(sim->device().channel(2)->calibrationState(), 1);
    if (silent)
        sim->setFaultRates([] { SimFaultRates r; r.drop = 1.0; return r; }());
    QPointer<AdjustForm> gone(form);
    // close() does not destroy the window at once: it stays alive while the end request goes out,
    // and disappears within 15 s whether or not the tester answers.
    form->close();
    QVERIFY(!gone.isNull());
    QTRY_VERIFY_WITH_TIMEOUT(gone.isNull(), 15000);
    // The last calibration line carries item 6, the item whose reply closes the window (see
    // replyOfAnotherChannelIsIgnored).
    QVERIFY(lastCalibrationBody().startsWith(QStringLiteral("0236")));
    // A dropped answer still left the tester out of calibration.
    QCOMPARE(sim->device().channel(2)->calibrationState(), 0);
    // The calibration current opened no run in the history store.
    QVERIFY(QDir(QStringLiteral("w_zqvmdb")).entryList(QDir::Files).isEmpty());
    QVERIFY(win->pollTimer()->isActive());
}

void TestCalibration::replyOfAnotherChannelIsIgnored()
{
    // A standalone AdjustForm with no main window; only the reply handler is exercised.
    AdjustForm form;
    take(&form, 2);
    CmdInfo other;
    other.ch = 3;
    other.cmd = 3;
    other.vol = 4.2;
    other.adjustItem = 6;
    QSignalSpy closed(&form, &AdjustForm::adjustWindowClose);
    // A reply for channel 3 with item 6 changes nothing on a form holding channel 2: no voltage
    // shown and no close signal.
    form.handleAdjustReply(other);
    QCOMPARE(text(&form, "label_voltage"), QString());
    QCOMPARE(closed.count(), 0);
    other.ch = 2;
    // The same reply for channel 2 shows the voltage with three decimals (4.2 becomes "4.200V")
    // and, being item 6, emits the close signal once.
    form.handleAdjustReply(other);
    QCOMPARE(text(&form, "label_voltage"), QStringLiteral("4.200V"));
    QCOMPARE(closed.count(), 1);
}

void TestCalibration::runningChannelIsRefused()
{
    start();
    // A reference into the main window's own send record for channel 3, so these run settings go
    // straight into what the poll step sends.
    CmdInfo &s = win->sendRecords()[3];
    s.chargingVol = 8.4;
    s.chargingCur = 1.5;
    s.endChargingCur = 0.2;
    s.dischargingVol = 5.4;
    s.dischargingCur = 1.5;
    s.func = 1;
    s.selected = true;
    s.cmd = 0;
    // Setting cmd to 0 and waiting for it to come back to 2 lets the poll step process the record
    // first.
    QTRY_COMPARE_WITH_TIMEOUT(s.cmd, 2, 60000);
    // The start call is expected to return false here; the channel is then expected to report
    // state 1 (running) within a minute.
    QVERIFY(!win->engine()->startSelectedChannels(win->sendRecords(), win->replyRecords(), win->channelCount()));
    QTRY_COMPARE_WITH_TIMEOUT(win->replyRecords()[3].state, 1, 60000);

    AdjustForm *form = openCalibration();
    take(form, 3);
    // Taking a running channel is refused: the channel button keeps its unselected caption and the
    // form reports no channel taken.
    QCOMPARE(text(form, "pushButton_setChannel"), QStringLiteral("通道选择"));
    QVERIFY(!form->isChannelTaken());
    QTest::qWait(200);
    // Nothing is sent for 200 ms, and the simulated channel is still running.
    QVERIFY(takeCalibrationLines().isEmpty());
    QCOMPARE(sim->device().channel(3)->state(), 1);
}

void TestCalibration::clockIsSet_data()
{
    QTest::addColumn<bool>("split");
    QTest::newRow("whole echo") << false;
    QTest::newRow("split echo") << true;
}

void TestCalibration::clockIsSet()
{
    QFETCH(bool, split);
    SimConfig cfg;
    // In the split row, clock echo faults are enabled and the split rate of 1.0 applies a split to
    // every eligible line.
    cfg.clockEchoFaults = split;
    if (split)
        cfg.rates.split = 1.0;
    start(cfg);
    FormSyncTime *form = openClock();
    QVERIFY(form);
    QVERIFY(win->isPollingHeld());
    QVERIFY(!win->pollTimer()->isActive());

    // While the window is open, received text is not decoded, and a stray
    // reply before the press shows nothing.
    CmdInfo probe;
    // A status reply for channel 1 encoded by the same encoder the link uses, to be fed in as a
    // stray line.
    probe.ch = 1;
    probe.cmd = 2;
    QString stray;
    encodeCommand(probe, stray);
    // connectCnt is set to a marker value so that any decoding of incoming text would show up as a
    // change; it is restored afterwards.
    const quint16 cnt = win->replyRecords()[1].connectCnt;
    win->replyRecords()[1].connectCnt = 7;
    // A short line and a well-formed reply are both ignored while the clock window is open: the
    // info label stays empty and the counter keeps 7.
    win->handleRecvData(QStringLiteral("_1801200000000000") + QStringLiteral("00\r\n"));
    win->handleRecvData(stray);
    QCOMPARE(text(form, "label_syncInfo"), QString());
    QCOMPARE(int(win->replyRecords()[1].connectCnt), 7);
    win->replyRecords()[1].connectCnt = cnt;

    wire.clear();
    click(form, "pushButton_syncTime");
    // The success label is six characters long before the time ("同步成功! "), which is why mid(6)
    // below yields the time in yyyy-MM-dd hh:mm:ss.
    QTRY_VERIFY_WITH_TIMEOUT(text(form, "label_syncInfo").startsWith(QStringLiteral("同步成功! ")), 10000);
    QVERIFY(std::any_of(wire.begin(), wire.end(), [](const QByteArray &l) { return l.startsWith("_28FFFY"); }));
    // The simulated tester clock must be within two seconds of the host clock after the sync.
    QVERIFY(qAbs(sim->device().clock().secsTo(QDateTime::currentDateTime())) <= 2);
    const QDateTime shown = QDateTime::fromString(text(form, "label_syncInfo").mid(6), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QVERIFY(shown.isValid());
    // Confirms that the split row actually produced split lines, so its pass is not an accident.
    if (split)
        QVERIFY(sim->faultCount(SimFault::Split) > 0);

    QPointer<FormSyncTime> gone(form);
    click(form, "pushButton_cancel");
    QTRY_VERIFY(gone.isNull());
    QVERIFY(win->pollTimer()->isActive());
    // Zeroing channel 2's counter and waiting for it to rise shows that replies are being decoded
    // again after the window is cancelled.
    win->replyRecords()[2].connectCnt = 0;
    QTRY_VERIFY(win->replyRecords()[2].connectCnt > 0);
}

void TestCalibration::clockWithClosedPort()
{
    start();
    click(win.get(), "pushButton_disconnect");
    // With the port closed, a sync press fails at once, shows the failure label and sends nothing.
    QTRY_VERIFY(!win->isPortOpen());
    FormSyncTime *form = openClock();
    wire.clear();
    click(form, "pushButton_syncTime");
    QCOMPARE(text(form, "label_syncInfo"), QStringLiteral("同步时间失败!"));
    QTest::qWait(200);
    QVERIFY(wire.isEmpty());
    form->close();
    QTRY_VERIFY(!win->findChild<FormSyncTime *>());
    // Polling stays off: the port is closed.
    QVERIFY(!win->pollTimer()->isActive());
}

// Pictures for a look by eye: VOLTARYX_SHOTS=<folder>.
void TestCalibration::screenshots()
{
    // Skipped unless VOLTARYX_SHOTS names a folder; the PNG files are written there.
    const QString dir = qEnvironmentVariable("VOLTARYX_SHOTS");
    if (dir.isEmpty())
        QSKIP("VOLTARYX_SHOTS not set");
    start();
    AdjustForm *form = openCalibration();
    take(form, 2);
    click(form, "pushButton_runChargeMax");
    click(form, "pushButton_add");
    QTRY_COMPARE(sim->device().channel(2)->calibrationState(), 1);
    // Advances the simulator's manual clock so the charge current label moves off "0.00A" before
    // the picture is taken.
    sim->advance(5);
    QTRY_VERIFY(!text(form, "label_currentCharge").isEmpty() && text(form, "label_currentCharge") != QStringLiteral("0.00A"));
    form->grab().save(dir + QStringLiteral("/adjustform.png"));
    click(form, "pushButton_quit");
    QTRY_VERIFY(!win->findChild<AdjustForm *>());
    FormSyncTime *clock = openClock();
    click(clock, "pushButton_syncTime");
    QTRY_VERIFY(!text(clock, "label_syncInfo").isEmpty());
    clock->grab().save(dir + QStringLiteral("/formsynctime.png"));
}

// QTEST_MAIN provides main(); the moc include is needed because the test class is declared in this
// .cpp file.
QTEST_MAIN(TestCalibration)
#include "tst_calibration.moc"
