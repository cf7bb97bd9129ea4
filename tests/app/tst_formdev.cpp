/*
 * Checks the Form_Dev channel tile by feeding CmdInfo records through refreshData() and reading
 * back its labels, style sheets, selection signals and painted pixels. running() builds a record
 * of a running channel for the tests to vary. showLook() puts a tile into one of eight looks, with
 * values that change per step. The later tests check what the texts cannot show: that new values
 * cause no layout requests, that the tile paints itself as its child widgets would, that partial
 * repaints leave nothing stale on screen, and that a tile hidden before its window showed looks
 * the same once shown.
 */
#include "form_dev.h"

#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

namespace {

QString text(Form_Dev &t, const char *name)
{
    return t.findChild<QLabel *>(QLatin1String(name))->text();
}

QString style(Form_Dev &t, const char *name)
{
    return t.findChild<QWidget *>(QLatin1String(name))->styleSheet();
}

CmdInfo running(int phase, double cap)
{
    // A running, online record: state 1, the given phase and capacity, function 1, 8.0 V and a
    // connect counter of 50.
    CmdInfo r;
    r.ch = 5;
    r.state = 1;
    r.phase = phase;
    r.func = 1;
    r.cap = cap;
    r.vol = 8.0;
    r.connectCnt = 50;
    return r;
}

} // namespace

class TestFormDev : public QObject
{
    Q_OBJECT
private slots:
    void initialForm();
    void stateTexts_data();
    void stateTexts();
    void values_data();
    void values();
    void diyCurrentDisplay_data();
    void diyCurrentDisplay();
    void capacityCycle();
    void displayDisabledShowsOnlyChannel();
    void click_data();
    void click();
    void clearData();
    void channelLabel_data();
    void channelLabel();
    void newValuesDoNotLayOutTheTileAgain();
    void paintedAsItsWidgetsPaint_data();
    void paintedAsItsWidgetsPaint();
    void repaintsLeaveNothingStale();
    void hiddenUntilDataLooksTheSame();
};

void TestFormDev::initialForm()
{
    Form_Dev t;
    // Before any data the tile shows placeholder texts, an unstyled channel label and a disabled
    // select button.
    QCOMPARE(t.windowTitle(), QStringLiteral("device 01"));
    QCOMPARE(style(t, "frame_cell"), QStringLiteral("QFrame{border:2px solid rgb(0,0,0);border-radius:5px;}"));
    QCOMPARE(style(t, "label_vol"), QStringLiteral("border:0px"));
    QCOMPARE(style(t, "label_channel"), QString());
    QVERIFY(!t.findChild<QPushButton *>(QStringLiteral("pushButton_select"))->isEnabled());
    QCOMPARE(text(t, "label_vol"), QStringLiteral("00.000"));
    QCOMPARE(text(t, "label_res"), QStringLiteral("0.000"));
    QCOMPARE(text(t, "label_15"), QStringLiteral("mΩ"));
    QCOMPARE(text(t, "label_startTime"), QStringLiteral("start:9-15-13:00"));
}

void TestFormDev::stateTexts_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("phase");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("labelStyle");
    // States 3 and above share the white "no data" look.
    const QString none = QStringLiteral("QLabel{background-color: rgb(255,255,255); color: rgb(0,0,0)}");
    QTest::newRow("stopped") << 0 << 2 << "stop" << "QLabel{background-color: rgb(0,0,255);color: rgb(255,255,0)}";
    QTest::newRow("charging") << 1 << 1 << "charge" << "QLabel{background-color: rgb(255,0,0)}";
    QTest::newRow("discharging") << 1 << 2 << "discharge" << "QLabel{background-color: rgb(0,170,0)}";
    QTest::newRow("waiting") << 1 << 3 << "wait" << "QLabel{background-color: rgb(255,170,255)}";
    // Running with phase 0 leaves the text and style as they were, here the initial ones.
    QTest::newRow("running, other phase: unchanged") << 1 << 0 << "state" << "";
    // Paused changes the text but keeps the previous style.
    QTest::newRow("paused keeps style") << 2 << 1 << "PAUSE" << "";
    QTest::newRow("no data") << 3 << 0 << "state" << none;
    QTest::newRow("above 3") << 7 << 0 << "state" << none;
}

void TestFormDev::stateTexts()
{
    QFETCH(int, state);
    QFETCH(int, phase);
    QFETCH(QString, label);
    QFETCH(QString, labelStyle);
    Form_Dev t;
    t.setDisplayEnabled(true);
    CmdInfo r;
    r.ch = 3;
    r.state = state;
    r.phase = phase;
    t.refreshData(r);
    QCOMPARE(text(t, "label_state"), label);
    QCOMPARE(style(t, "label_state"), labelStyle);
}

void TestFormDev::values_data()
{
    QTest::addColumn<double>("vol");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<int>("func");
    QTest::addColumn<QString>("volText");
    QTest::addColumn<QString>("timeText");
    QTest::addColumn<QString>("funcText");
    // Hours are padded with spaces to three characters. Function codes map to names, and codes 8
    // and 0 show nothing.
    QTest::newRow("9.999 V, three decimals") << 9.999 << 1 << 5 << 1 << "9.999" << "  1h05min" << "charge";
    QTest::newRow("10 V, two decimals") << 10.0 << 123 << 59 << 10 << "10.00" << "123h59min" << "balance";
    QTest::newRow("DIY3") << 7.5 << 0 << 0 << 6 << "7.500" << "  0h00min" << "DIY3";
    QTest::newRow("unused code 8") << 0.0 << 12 << 7 << 8 << "0.000" << " 12h07min" << "";
    QTest::newRow("none") << 5.4 << 0 << 0 << 0 << "5.400" << "  0h00min" << "";
}

void TestFormDev::values()
{
    QFETCH(double, vol);
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(int, func);
    Form_Dev t;
    t.setDisplayEnabled(true);
    CmdInfo r;
    r.ch = 9;
    r.state = 0;
    r.vol = vol;
    r.hour = hour;
    r.minute = minute;
    r.func = func;
    r.cur = 1.456;
    r.res = 45.678;
    t.refreshData(r);
    QTEST(text(t, "label_vol"), "volText");
    QTEST(text(t, "label_time"), "timeText");
    QTEST(text(t, "label_func"), "funcText");
    QCOMPARE(text(t, "label_cur"), QStringLiteral("1.46"));
    QCOMPARE(text(t, "label_res"), QStringLiteral("45.68"));
    // voltage() returns the value as displayed: 9.999 stays 9.999, and 10.0 shows as "10.00".
    QCOMPARE(t.voltage(), QString::number(vol, 'f', vol < 10 ? 3 : 2).toDouble());
    QCOMPARE(text(t, "label_startTime"), QString());
    // The default record reads as offline, so the channel label is yellow; a counter of 1 below
    // turns it green.
    QCOMPARE(style(t, "label_channel"), QStringLiteral("QLabel{background-color: rgb(255,255,0)}"));

    // A non-zero start time fills the "start:" label; zero leaves it empty.
    r.startTime = 1700000000u;
    r.connectCnt = 1;
    t.refreshData(r);
    QCOMPARE(text(t, "label_startTime"),
             QStringLiteral("start:") + QDateTime::fromSecsSinceEpoch(1700000000).toString(QStringLiteral("MM-dd hh:mm:ss")));
    QCOMPARE(style(t, "label_channel"), QStringLiteral("QLabel{background-color: rgb(85,170,0)}"));
}

void TestFormDev::diyCurrentDisplay_data()
{
    QTest::addColumn<int>("phase");
    QTest::addColumn<double>("measured");
    QTest::addColumn<double>("shown");
    QTest::newRow("charge 1.60 measured") << 1 << 1.60 << 1.60;
    // With function 5 and a set charge current of 2.0, a measurement 0.20 from the set value shows
    // the set value, and one 0.40 away shows as measured.
    QTest::newRow("charge 1.80 set") << 1 << 1.80 << 2.00;
    QTest::newRow("charge 2.20 set") << 1 << 2.20 << 2.00;
    QTest::newRow("charge 2.40 measured") << 1 << 2.40 << 2.40;
    QTest::newRow("discharge 1.1 to 1.0") << 2 << 1.1 << 1.0;
    QTest::newRow("wait untouched") << 3 << 1.9 << 1.9;
}

void TestFormDev::diyCurrentDisplay()
{
    QFETCH(int, phase);
    QFETCH(double, measured);
    QFETCH(double, shown);
    Form_Dev t;
    t.setDisplayEnabled(true);
    CmdInfo r = running(phase, 0.5);
    r.func = 5;
    r.cur = measured;
    r.diySteps[0].chargingCur = 2.0;
    r.diySteps[0].dischargingCur = 1.0;
    t.refreshData(r);
    // refreshData() writes the shown value back into the record, so code that reads r afterwards
    // sees 2.00 for a measured 1.80.
    QCOMPARE(r.cur, shown); // later readers of the record see it too
    QCOMPARE(text(t, "label_cur"), QString::number(shown, 'f', 2));

    // A non-DIY function always shows the measured value.
    r = running(phase, 0.5);
    r.cur = measured;
    r.diySteps[0].chargingCur = 2.0;
    t.refreshData(r);
    // Function 1 keeps the measurement even when a DIY current is set.
    QCOMPARE(r.cur, measured);
}

void TestFormDev::capacityCycle()
{
    Form_Dev t;
    t.setDisplayEnabled(true);
    CmdInfo r = running(1, 1.25);
    // The first running sample resets both capacities to zero; only the next sample shows the
    // capacity.
    t.refreshData(r); // first running sample clears
    QCOMPARE(t.chargeCapacity(), 0.0);
    t.refreshData(r);
    QCOMPARE(text(t, "label_cap"), QStringLiteral("1.25"));
    r = running(2, 0.75);
    t.refreshData(r);
    // In the discharge phase the charge capacity keeps its last value, and the discharge label
    // shows the new one.
    QCOMPARE(text(t, "label_cap"), QStringLiteral("1.25"));
    QCOMPARE(text(t, "label_cap_dis"), QStringLiteral("0.75"));

    // Stop, then a restart shows zeros once before the new capacity.
    CmdInfo stopped = r;
    stopped.state = 0;
    t.refreshData(stopped);
    // Stopping keeps the last capacities on show.
    QCOMPARE(text(t, "label_cap"), QStringLiteral("1.25"));
    r = running(1, 0.1);
    t.refreshData(r);
    QCOMPARE(text(t, "label_cap"), QStringLiteral("0.00"));
    QCOMPARE(text(t, "label_cap_dis"), QStringLiteral("0.00"));
    t.refreshData(r);
    QCOMPARE(text(t, "label_cap"), QStringLiteral("0.10"));
}

void TestFormDev::displayDisabledShowsOnlyChannel()
{
    Form_Dev t;
    CmdInfo r = running(1, 1.0);
    r.ch = 42;
    r.vol = 8.1;
    t.refreshData(r);
    QCOMPARE(text(t, "label_channel"), QStringLiteral("42"));
    // Without setDisplayEnabled(true), only the channel number changes and the other labels keep
    // their initial texts.
    QCOMPARE(text(t, "label_vol"), QStringLiteral("00.000"));
    QCOMPARE(text(t, "label_state"), QStringLiteral("state"));
}

void TestFormDev::click_data()
{
    QTest::addColumn<double>("vol");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("clickEnabled");
    QTest::addColumn<bool>("selects");
    // A click selects only with the left button, a voltage above zero and clicking enabled.
    QTest::newRow("left on a cell") << 8.1 << int(Qt::LeftButton) << true << true;
    QTest::newRow("no cell") << 0.0 << int(Qt::LeftButton) << true << false;
    QTest::newRow("right button") << 8.1 << int(Qt::RightButton) << true << false;
    QTest::newRow("all mode") << 8.1 << int(Qt::LeftButton) << false << false;
}

void TestFormDev::click()
{
    QFETCH(double, vol);
    QFETCH(int, button);
    QFETCH(bool, clickEnabled);
    QFETCH(bool, selects);
    Form_Dev t;
    t.setChannel(7);
    t.setDisplayEnabled(true);
    t.setClickEnabled(clickEnabled);
    CmdInfo r;
    r.ch = 7;
    r.state = 0;
    r.vol = vol;
    t.refreshData(r);
    QSignalSpy on(&t, &Form_Dev::clickedCheckBox);
    QSignalSpy off(&t, &Form_Dev::cancelCheckBox);
    QTest::mouseClick(&t, Qt::MouseButton(button));
    QCOMPARE(t.isSelected(), selects);
    QCOMPARE(on.count(), selects ? 1 : 0);
    if (selects) {
        // The signal carries the channel as a quint8.
        QCOMPARE(on.at(0).at(0).value<quint8>(), quint8(7));
        QCOMPARE(style(t, "pushButton_select"), QStringLiteral("QPushButton{background-color: rgb(255,0,0);}"));
        // A second left click deselects, emits cancelCheckBox and turns the button white again.
        QTest::mouseClick(&t, Qt::LeftButton);
        QVERIFY(!t.isSelected());
        QCOMPARE(off.count(), 1);
        QCOMPARE(style(t, "pushButton_select"), QStringLiteral("QPushButton{background-color: rgb(255,255,255);}"));
    }
}

void TestFormDev::clearData()
{
    Form_Dev t;
    t.setChannel(4);
    t.setDisplayEnabled(true);
    CmdInfo r = running(1, 1.0);
    r.ch = 4;
    r.startTime = 1700000000u;
    t.refreshData(r);
    t.setSelected(true);
    QSignalSpy off(&t, &Form_Dev::cancelCheckBox);
    t.clearData();
    // Clearing a selected tile emits cancelCheckBox once, as a deselect would.
    QCOMPARE(off.count(), 1);
    QVERIFY(!t.isSelected());
    QCOMPARE(text(t, "label_state"), QStringLiteral("state"));
    QCOMPARE(style(t, "label_channel"), QStringLiteral("QLabel{background-color: rgb(255,255,0)}"));
    for (const char *name : {"label_vol", "label_cur", "label_time", "label_cap", "label_cap_dis", "label_res",
                             "label_func", "label_startTime"})
        QCOMPARE(text(t, name), QString());
    QCOMPARE(t.voltage(), 0.0);
}

void TestFormDev::channelLabel_data()
{
    QTest::addColumn<int>("ch");
    QTest::addColumn<QString>("label");
    // The channel label has no leading zero.
    QTest::newRow("one digit") << 3 << "3";
    QTest::newRow("two digits") << 42 << "42";
}

void TestFormDev::channelLabel()
{
    QFETCH(int, ch);
    Form_Dev t;
    t.setChannel(quint8(ch));
    QTEST(text(t, "label_channel"), "label");
}

namespace {

// Counts the layout requests that reach any widget of a tile.
class LayoutRequests : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::LayoutRequest) {
            ++count;
            qDebug() << "layout request for" << o->objectName();
        }
        // Returning false lets each event go on to its widget; the filter only counts.
        return false;
    }
};

} // namespace

// New values on every tick must not lay out the tile (and the grid of all
// tiles) again; the values still show in full.
void TestFormDev::newValuesDoNotLayOutTheTileAgain()
{
    QWidget grid;
    auto *layout = new QGridLayout(&grid);
    Form_Dev t;
    layout->addWidget(&t, 0, 0);
    // The tile sits in a grid so that a layout request would reach a parent layout, as it would in
    // the main window.
    grid.resize(180, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    t.setDisplayEnabled(true);
    CmdInfo r = running(1, 0.5);
    r.res = 45.6;
    t.refreshData(r);
    // The first values settle through every level of layouts.
    QTest::qWait(100);
    LayoutRequests spy;
    grid.installEventFilter(&spy);
    t.installEventFilter(&spy);
    for (QWidget *w : t.findChildren<QWidget *>())
        w->installEventFilter(&spy);
    // Every value changes on each tick and grows wider. At i = 20, 8.0 + 20 × 0.137 = 10.74 V,
    // which switches to two decimals, and the hours reach 120.
    for (int i = 1; i <= 20; ++i) {
        r.vol = 8.0 + i * 0.137;
        r.cur = 1.5 + i * 0.01;
        r.cap = 0.5 + i * 1.25;
        r.res = 45.6 + i * 11.3;
        r.hour = 100 + i;
        r.minute = i;
        t.refreshData(r);
        QCoreApplication::processEvents();
    }
    QCOMPARE(spy.count, 0);
    QCOMPARE(text(t, "label_vol"), QStringLiteral("10.74"));
    QCOMPARE(text(t, "label_time"), QStringLiteral("120h20min"));
    // The widest values fit their labels.
    for (const char *name : {"label_vol", "label_cur", "label_time", "label_cap", "label_cap_dis", "label_res"}) {
        auto *l = t.findChild<QLabel *>(QLatin1String(name));
        // The text's horizontalAdvance must not exceed the label's content width, so nothing is
        // clipped.
        QVERIFY2(l->fontMetrics().horizontalAdvance(l->text()) <= l->contentsRect().width(), name);
    }
}

namespace {

// Pixels that differ by more than one step in a colour channel: drawing a
// picture first and showing it after rounds the odd edge pixel by one.
int differingPixels(QImage a, QImage b)
{
    // Both are converted to one 32-bit format so each scan line can be read as QRgb values.
    a = a.convertToFormat(QImage::Format_RGB32);
    b = b.convertToFormat(QImage::Format_RGB32);
    // -1 marks a size mismatch, which fails any comparison with 0.
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (qAbs(qRed(pa[x]) - qRed(pb[x])) > 1 || qAbs(qGreen(pa[x]) - qGreen(pb[x])) > 1
                || qAbs(qBlue(pa[x]) - qBlue(pb[x])) > 1)
                ++n;
        }
    }
    return n;
}

enum Look { Charging, Discharging, Waiting, Stopped, Paused, NoData, OfflineDiy, Cleared };

void showLook(Form_Dev &t, Look look, int step = 0)
{
    // step changes every value so that looks in a row differ. Step 2 gives 3.5 + 2 × 6.61 = 16.72
    // V and 629 hours, and odd steps have no start time.
    CmdInfo r = running(1, 1.25 + step);
    r.vol = 3.5 + step * 6.61;
    r.cur = 0.75 + step;
    r.res = 12.5 + step * 100;
    r.hour = 7 + step * 311;
    r.minute = 5 + step;
    r.startTime = step % 2 ? 0u : 1700000000u + uint(step);
    switch (look) {
    case Charging: break;
    case Discharging: r.phase = 2; r.func = 3; break;
    case Waiting: r.phase = 3; r.func = 10; break;
    case Stopped: r.state = 0; break;
    case Paused: r.state = 2; break;
    case NoData: r.state = 3; break;
    // Offline, with a yellow channel label, and running DIY function 6.
    case OfflineDiy: r.connectCnt = 0; r.func = 6; r.diySteps[0].chargingCur = 1.0; break;
    case Cleared: break;
    }
    t.refreshData(r);
    // Cleared gets data first and is then cleared, so the clear has values to remove.
    if (look == Cleared)
        t.clearData();
    // Two looks are selected, so the red select button also takes part in the comparisons.
    t.setSelected(look == Waiting || look == Paused);
}

} // namespace

// The tile draws every part of itself as its form's widgets would.
void TestFormDev::paintedAsItsWidgetsPaint_data()
{
    QTest::addColumn<int>("look");
    QTest::newRow("charging, selected: no") << int(Charging);
    QTest::newRow("discharging, cycle") << int(Discharging);
    QTest::newRow("waiting, selected") << int(Waiting);
    QTest::newRow("stopped") << int(Stopped);
    QTest::newRow("paused") << int(Paused);
    QTest::newRow("no data") << int(NoData);
    QTest::newRow("offline, DIY") << int(OfflineDiy);
    QTest::newRow("cleared") << int(Cleared);
}

void TestFormDev::paintedAsItsWidgetsPaint()
{
    QFETCH(int, look);
    Form_Dev t;
    // adjustSize() gives the tile, which is never shown, a size so the grabs have a geometry.
    t.adjustSize();
    t.setDisplayEnabled(true);
    showLook(t, Look(look));
    auto *frame = t.findChild<QFrame *>(QStringLiteral("frame_2"));
    // Grabs the area of frame_2 as the tile itself paints it, before its children are allowed to
    // paint.
    const QImage painted = t.grab(frame->geometry()).toImage();
    // Now let every widget paint itself.
    frame->setUpdatesEnabled(true);
    for (QWidget *w : frame->findChildren<QWidget *>())
        w->setUpdatesEnabled(true);
    const QImage byWidgets = frame->grab().toImage();
    if (!qEnvironmentVariableIsEmpty("VOLTARYX_SCREENSHOTS")) {
        painted.save(qEnvironmentVariable("VOLTARYX_SCREENSHOTS") + QStringLiteral("/tile-%1.png").arg(look));
        byWidgets.save(qEnvironmentVariable("VOLTARYX_SCREENSHOTS") + QStringLiteral("/tile-%1-widgets.png").arg(look));
    }
    // No pixel may differ by more than one colour step.
    QCOMPARE(differingPixels(painted, byWidgets), 0);
}

// What reaches the screen tick after tick, by partial repaints, is what a
// full repaint of the same state shows: through new values, state texts
// of other widths, colours, selection and a cleared tile.
void TestFormDev::repaintsLeaveNothingStale()
{
    QWidget grid;
    auto *layout = new QGridLayout(&grid);
    // Created on the heap because the grid takes ownership through the layout.
    auto *t = new Form_Dev;
    layout->addWidget(t, 0, 0);
    grid.resize(180, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // With a scale factor other than 1, the offscreen screen grab ignores the scale, so the two
    // images could not match.
    if (grid.devicePixelRatioF() != 1.0)
        QSKIP("the offscreen platform's screen grab ignores the scale factor");
    t->setDisplayEnabled(true);
    // The looks repeat and switch between state texts of different widths, so pixels left over
    // from a wider text or an old colour would show.
    const Look looks[] = {Charging, Charging, Discharging, Waiting, Waiting, Stopped, Paused,
                          NoData, OfflineDiy, Cleared, Discharging, Charging};
    int step = 0;
    for (Look look : looks) {
        showLook(*t, look, step++);
        QCoreApplication::processEvents();
        // Two rounds of events so that the scheduled repaints reach the window before the grab.
        QCoreApplication::processEvents();
        // What is on screen after the partial repaints is compared with a full repaint of the same
        // state.
        const QImage onScreen = grid.screen()->grabWindow(grid.winId()).toImage();
        const QImage full = grid.grab().toImage();
        QVERIFY2(differingPixels(onScreen, full) == 0, qPrintable(QStringLiteral("step %1").arg(step)));
    }
}

// A tile hidden before its window shows (no cell yet) takes its style
// only when it first shows: then it looks as one never hidden.
void TestFormDev::hiddenUntilDataLooksTheSame()
{
    QWidget grid;
    auto *layout = new QGridLayout(&grid);
    auto *shown = new Form_Dev;
    auto *hidden = new Form_Dev;
    layout->addWidget(shown, 0, 0);
    layout->addWidget(hidden, 0, 1);
    // Hidden before the window shows, so frame_cell has not been shown by the time the data
    // arrives.
    hidden->setTileVisible(false);
    grid.resize(360, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QVERIFY(!hidden->findChild<QFrame *>(QStringLiteral("frame_cell"))->isVisible());
    for (Form_Dev *t : {shown, hidden}) {
        t->setDisplayEnabled(true);
        showLook(*t, Discharging);
    }
    hidden->setTileVisible(true);
    QCoreApplication::processEvents();
    // Once shown, the hidden tile must have the same size and pixels as the tile shown from the
    // start.
    QCOMPARE(hidden->size(), shown->size());
    QCOMPARE(differingPixels(hidden->grab().toImage(), shown->grab().toImage()), 0);
    if (grid.devicePixelRatioF() != 1.0)
        return; // the offscreen platform's screen grab ignores the scale factor
    const QImage onScreen = grid.screen()->grabWindow(grid.winId()).toImage();
    // On screen, the two tiles' areas must match as well.
    QCOMPARE(differingPixels(onScreen.copy(hidden->geometry()), onScreen.copy(shown->geometry())), 0);
}

QTEST_MAIN(TestFormDev)
#include "tst_formdev.moc"
