// The curve window against the tester simulator (a separate voltaryx-sim
// process) with every channel running and recording:
//   live   the window's 50 ms tick, commands per second at the poll period,
//          the longest GUI-thread stall;
//   hover  one hover lookup on a 24-hour table;
//   catchup the live view opened late on 99 channels that ran 24 hours;
//   fill   resident memory and one redraw with 99 channels x 24 hours of points;
//   load   history mode: loading 99 channels of 17,280 rows each, a few
//          times, beside polling; the polls against those of the same run
//          without a load.
//
//   bench_curve --mode live --sim <voltaryx-sim> [--seconds 60] [--channels 99]
//               [--period 30] [--speed 60] [--screenshot file.png]
//   bench_curve --mode hover|fill [--channels 99] [--screenshot file.png]
//   bench_curve --mode load --sim <voltaryx-sim> [--rounds 3] [--baseline 6]
#include "benchsim.h"
#include "curvelayer.h"
#include "form_dev.h"
#include "formdatacurve.h"
#include "filedialogs.h"
#include "historyreader.h"
#include "mainfunchandler.h"
#include "mainwindow.h"
#include "mychartview.h"
#include "mylineseries.h"

#include "guimeter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLineParser>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <vector>

// Resident set size of this process in kB, taken from the VmRSS line of /proc/self/status. Returns
// -1 when the file cannot be opened or has no such line, as on a system without procfs.
static long residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Timings in milliseconds, all kept, so that the median and the worst can be taken at the end.
struct Stats
{
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    double median()
    {
        if (ms.empty())
            return 0;
        // Works on a copy, so nth_element does not reorder the stored samples.
        std::vector<double> c = ms;
        // Upper median: with an even count, e.g. four samples, it takes the element at sorted
        // index 2 rather than the mean of the middle two.
        std::nth_element(c.begin(), c.begin() + c.size() / 2, c.end());
        return c[c.size() / 2];
    }
    double worst() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

static void writeConfig(int channels, int period)
{
    QFile f(QStringLiteral("zqconfig.txt"));
    f.open(QIODevice::WriteOnly);
    // The channel count is padded to three digits and the period to five, e.g. 99 and 30 give
    // MAX_CHANNEL-099;SPEED-00030, written to the current directory.
    f.write(QStringLiteral("MAX_CHANNEL-%1;SPEED-%2").arg(channels, 3, 10, QLatin1Char('0')).arg(period, 5, 10, QLatin1Char('0')).toLatin1());
}

// A run database of one procedure table with rows 0 … rows-1 at 5 s each.
static void writeDay(const QString &base, const QString &table, quint32 rows, bool noCharge, bool falling = false, int ch = 0)
{
    // The connection is named after the database. The table is filled inside one transaction, and
    // then the connection is removed.
    SqliteDataHandler::openDatabase(base, base);
    SqliteDataHandler::createTable(base, table);
    {
        QSqlDatabase db = QSqlDatabase::database(base, true);
        // One transaction, so all the rows are committed together rather than one by one.
        db.transaction();
        for (quint32 i = 0; i < rows; ++i) {
            SaveData d;
            d.id = i;
            d.name = QStringLiteral("T562");
            d.procedure = 1;
            // f runs from 0 toward 1 across the rows.
            const double f = double(i) / rows;
            // A falling run goes from 8.4 V down toward 7.2 V. Otherwise the voltage rises from
            // 7.0 V by 1.4·f·(1.2−0.2f), which reaches 8.4 V as f nears 1. Each channel is lowered
            // by 2 mV per channel number.
            d.vol = falling ? 8.4 - 1.2 * f - 0.002 * ch : 7.0 + 1.4 * f * (1.2 - 0.2 * f) - 0.002 * ch;
            // Current is zero on the first row only and 1.5 A on every row after it.
            d.cur = i == 0 ? 0.0 : 1.5;
            // 5 s per row, so 17,280 rows span 86,400 s, which is 24 hours.
            d.tim = quint64(i) * 5;
            // Capacity is 1.5 A times the hours elapsed, e.g. the row at 3600 s gives 1.5; it
            // stays zero throughout when noCharge is set.
            d.cap = noCharge ? 0.0 : 1.5 * d.tim / 3600.0;
            SqliteDataHandler::insertData(base, table, d);
        }
        db.commit();
    }
    // The inner block ends the db handle before the connection is removed, as
    // QSqlDatabase::removeDatabase expects no handle still in use.
    SqliteDataHandler::removeConnection(base);
}

// Maps a data value on series s to a global screen position. It goes from value to chart
// coordinates, then to the scene, then to the view's viewport, then to the screen, so the cursor
// can be placed on it.
static QPointF seriesPointOnScreen(MyChartView *view, MyLineSeries *s, const QPointF &value)
{
    const QPointF inChart = view->chart()->mapToPosition(value, s);
    const QPoint inView = view->mapFromScene(view->chart()->mapToScene(inChart));
    return view->viewport()->mapToGlobal(inView);
}

static void screenshot(const QString &file, QWidget *w)
{
    // Waits 600 ms for the window to settle. If grabbing the whole primary screen yields nothing
    // usable, such as on a display-less setup, it grabs the widget instead.
    QTest::qWait(600);
    QScreen *screen = QGuiApplication::primaryScreen();
    QPixmap shot = screen->grabWindow(0);
    if (shot.isNull() || shot.width() < 10)
        shot = w->grab();
    shot.save(file);
}

// Starts the simulator on a port name unique to this process and joins the main window to it. It
// then configures and starts every channel, opens the curve window, and counts commands sent per
// second while the GUI load meter runs.
static int runLive(MeterApp &app, QCommandLineParser &p, QTextStream &out)
{
    const int channels = p.value("channels").toInt();
    const int period = p.value("period").toInt();
    const int seconds = p.value("seconds").toInt();
    writeConfig(channels, period);
    const QString portName = QStringLiteral("bench-curve-%1").arg(QCoreApplication::applicationPid());
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(p.value("sim"), {"--channels", QString::number(channels), "--speed", p.value("speed"), "--port-name", portName, "--seed", "3"});
    if (!sim.waitForStarted(5000)) {
        out << "cannot start the simulator\n";
        return 1;
    }
    // Gives the simulator half a second before the window tries to join its port.
    QTest::qWait(500);

    MainWindow w;
    w.show();
    if (!joinSimulator(w, portName, out))
        return 1;

    // Indexed by channel number from 1 to channels; index 0 is not touched here.
    CmdInfo *set = w.sendRecords();
    auto allCmd2 = [&] {
        for (int ch = 1; ch <= channels; ++ch)
            if (set[ch].cmd != 2)
                return false;
        return true;
    };
    // Each wait gives up after 120 s. Below, every channel's cmd is set to 0, and the second wait
    // holds until each one reads 2 again.
    waitFor(allCmd2, 120000);
    for (int ch = 1; ch <= channels; ++ch) {
        CmdInfo &s = set[ch];
        s.chargingVol = 8.4; s.chargingCur = 1.5; s.endChargingCur = 0.2;
        // func cycles 1, 3, 2 over channels 1, 2, 3, and so on, e.g. channel 4 gets 1 and channel
        // 6 gets 2.
        s.dischargingVol = 5.4; s.dischargingCur = 1.5; s.func = ch % 3 == 0 ? 2 : (ch % 3 == 1 ? 1 : 3);
        s.selected = true;
        w.tile(ch)->setSelected(true);
        s.cmd = 0;
    }
    waitFor(allCmd2, 120000);
    w.engine()->startSelectedChannels(set, w.replyRecords(), channels);
    // Starting is taken as done once every channel's shared workState reads 1.
    waitFor([&] {
        for (int ch = 1; ch <= channels; ++ch)
            if (sqlChannelInfoList[ch].workState != 1)
                return false;
        return true;
    }, 120000);

    w.findChild<QPushButton *>(QStringLiteral("pushButton_dataCurve"))->click();
    auto *curve = w.findChild<FormDataCurve *>();
    curve->resize(1400, 860);
    // Three seconds for the new window to settle before measuring starts.
    QTest::qWait(3000);

    // The tracked timer's durations end up in trackedMs, which is reported below as the live
    // tick's cost.
    app.tracked = curve->liveTickTimer();
    GuiLoad load(app);
    load.start();
    int sent = 0;
    // Counts every sendCmd emission; the loop below reads the count and resets it each second.
    QObject::connect(&w, &MainWindow::sendCmd, [&sent] { ++sent; });
    out << "second  commands/s  rss_kb  points(ch1)\n";
    out.flush();
    QElapsedTimer t;
    t.start();
    int total = 0;
    for (int s = 1; s <= seconds; ++s) {
        // Waits until the next whole second since start rather than a fixed 1000 ms, so a round
        // that runs late shortens the next wait instead of drifting.
        QTest::qWait(int(s * 1000 - t.elapsed()));
        total += sent;
        // A line every tenth second and on the last second; the other seconds still add to the
        // total.
        if (s % 10 == 0 || s == seconds)
            out << s << "  " << sent << "  " << residentKb() << "  " << curve->chartView()->pointCount(1) << "\n";
        out.flush();
        sent = 0;
    }
    load.stop();
    // The rate uses the actual elapsed time. The ideal is one command per poll period, e.g. 30 ms
    // gives 33.33 per second.
    const double rate = total * 1000.0 / t.elapsed();
    const double ideal = 1000.0 / period;
    out << QStringLiteral("curve window live tick (%1 ticks): median %2 ms, worst %3 ms\n")
               .arg(app.trackedMs.size()).arg(medianOf(app.trackedMs), 0, 'f', 3).arg(worstOf(app.trackedMs), 0, 'f', 2);
    out << QStringLiteral("commands per second: %1 of %2 (%3%)\n").arg(rate, 0, 'f', 2).arg(ideal, 0, 'f', 2).arg(100.0 * rate / ideal, 0, 'f', 1);
    out << load.report(QStringLiteral("live, curve window open"));

    if (p.isSet("screenshot")) {
        curve->findChild<QPushButton *>(QStringLiteral("pushButton_show"))->click();
        screenshot(p.value("screenshot") + QStringLiteral("-all.png"), curve);
        // Three channels shown, a hover on the middle of channel 2's voltage.
        for (int ch = 4; ch <= channels; ++ch)
            curve->channelBox(ch)->setChecked(false);
        QTest::qWait(400);
        MyChartView *view = curve->chartView();
        MyLineSeries *s = view->voltageSeries(2);
        const QVector<QPointF> pts = view->points(2, CurveStore::Voltage);
        if (pts.size() > 2) {
            // The point two thirds along, e.g. index 200 of 300 points.
            const QPointF at = pts[pts.size() * 2 / 3];
            QCursor::setPos(seriesPointOnScreen(view, s, at).toPoint());
            // Puts the cursor on the point and calls the series' hover handling directly, so the
            // hover label shows in the screenshot.
            view->handleHovered(s->getHoverName(), at, true);
        }
        screenshot(p.value("screenshot") + QStringLiteral("-3.png"), curve);
        out << "screenshots " << p.value("screenshot") << "-*.png\n";
    }
    // Disconnects the window before terminating the simulator, with 200 ms between the two steps.
    w.findChild<QPushButton *>(QStringLiteral("pushButton_disconnect"))->click();
    QTest::qWait(200);
    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}

// Times 200 hover-text lookups on a 24-hour table, once with charging capacity and once with none.
// x is in minutes: 1439.9 lies just short of 24 hours, and each lookup moves one minute earlier.
static int runHover(QTextStream &out)
{
    const quint32 rows = 17280;
    MyChartView view;
    for (bool noCharge : {false, true}) {
        const QString base = noCharge ? QStringLiteral("B20240309140530_CH7_10") : QStringLiteral("C20240309140530_CH7_01");
        const QString table = noCharge ? QStringLiteral("C001_CH007_10") : QStringLiteral("C001_CH007_01");
        writeDay(base, table, rows, noCharge);
        SqlChannelInfo names;
        names.connectionName = names.databaseName = base;
        names.tableName = table;
        // The lookup for channel 7 is pointed at the database and table just written.
        view.setLookupNames(7, names);
        Stats st;
        for (int i = 0; i < 200; ++i) {
            QElapsedTimer t;
            t.start();
            const QString text = MyChartView::hoverTextFor(QStringLiteral("The channel[7]voltage"), QPointF(1439.9 - i, 8.0));
            st.add(t.nsecsElapsed() / 1e6);
            // An empty hover text counts as a failure and ends the mode with 1.
            if (text.isEmpty())
                return 1;
        }
        out << QStringLiteral("hover lookup on a 24-hour table (%1): median %2 ms, worst %3 ms\n")
                   .arg(noCharge ? "no charge at all" : "charging").arg(st.median(), 0, 'f', 3).arg(st.worst(), 0, 'f', 3);
    }
    return 0;
}

// Waits until the picture on screen covers every change made; the time
// it took.
static double untilShown(MyChartView *view)
{
    QElapsedTimer t;
    t.start();
    // Processes events with waits of up to 5 ms. It gives up after 60 s, so the returned time is
    // capped near 60,000 ms.
    while (!view->isPictureCurrent() && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    // One more pass for events posted as the picture became current.
    QCoreApplication::processEvents();
    return t.nsecsElapsed() / 1e6;
}

// What a change costs: the GUI thread's own work for it (the change, the
// longest event until its picture is shown, and one repaint of the window),
// and how long until the picture is there.
struct ChangeCost
{
    Stats gui;
    Stats guiCpu;
    Stats ready;
    Stats idle;
    // The GUI cost is the change itself plus the larger of two times: the longest event seen while
    // waiting for the picture, and one forced repaint afterwards. e.g. a 2 ms change, a 10 ms
    // longest event and a 4 ms repaint give 12 ms.
    void measure(MeterApp &app, FormDataCurve &curve, const std::function<void()> &change)
    {
        GuiLoad load(app);
        load.start();
        QElapsedTimer t;
        t.start();
        double cpu = threadCpuMs();
        change();
        const double changeMs = t.nsecsElapsed() / 1e6;
        const double changeCpu = threadCpuMs() - cpu;
        const double readyMs = untilShown(curve.chartView());
        load.stop();
        // The repaint is timed after the meter has stopped, so the meter does not count it as one
        // of its events.
        t.restart();
        cpu = threadCpuMs();
        curve.repaint();
        const double paintMs = t.nsecsElapsed() / 1e6;
        const double paintCpu = threadCpuMs() - cpu;
        gui.add(changeMs + std::max(load.longestEventMs(), paintMs));
        guiCpu.add(changeCpu + std::max(load.longestEventCpuMs(), paintCpu));
        ready.add(readyMs);
        idle.add(load.idleGapMs());
    }
    QString text()
    {
        return QStringLiteral("GUI thread %1 ms (CPU %2 ms), picture shown after %3 ms (medians; idle thread's gap %4 ms)")
            .arg(gui.median(), 0, 'f', 1).arg(guiCpu.median(), 0, 'f', 1).arg(ready.median(), 0, 'f', 1).arg(idle.median(), 0, 'f', 1);
    }
};

// Fills a curve window with synthetic points on every channel. It then times new pictures,
// repaints with no change, one live row per channel and one point past the time axis, and reports
// memory before, while empty and when full.
static int runFill(MeterApp &app, QCommandLineParser &p, QTextStream &out)
{
    const int channels = p.value("channels").toInt();
    // Clamped to between 1 and 17,280 points.
    const quint32 points = qBound(1u, p.value("points").toUInt(), 17280u);
    const long before = residentKb();
    FormDataCurve curve(nullptr, quint16(channels));
    curve.resize(1400, 860);
    QTest::qWait(300);
    const long empty = residentKb();
    MyChartView *view = curve.chartView();
    QElapsedTimer t;
    t.start();
    for (int ch = 1; ch <= channels; ++ch) {
        QVector<SaveData> rows;
        rows.reserve(int(points));
        for (quint32 i = 0; i < points; ++i) {
            SaveData d;
            d.id = i;
            // A sawtooth from 7.4 to 8.2 V repeating every 2000 points, shifted by 97 points per
            // channel.
            d.vol = 7.4 + 0.8 * ((i + ch * 97) % 2000) / 2000.0;
            d.cur = 1.5;
            // Spreads fewer points over the same 24 hours. The division is integer, e.g. 5000
            // points give 17280/5000 = 3, so 15 s steps that cover 75,000 s.
            d.tim = quint64(i) * 5 * (17280 / points);
            d.cap = i * 0.0001;
            rows.append(d);
        }
        view->addPoints(quint16(ch), rows);
    }
    const qint64 fillMs = t.elapsed();
    untilShown(view);
    QTest::qWait(500);
    // A new picture: the voltage axis grows, every curve is drawn afresh.
    ChangeCost fresh;
    for (int i = 0; i < 5; ++i)
        fresh.measure(app, curve, [&] { view->adjustVolAxis(view->volAxis()->max() + 0.05); });
    // The same picture shown again.
    Stats repaint;
    for (int i = 0; i < 5; ++i) {
        t.restart();
        curve.repaint();
        repaint.add(t.nsecsElapsed() / 1e6);
    }
    // One live row on every channel, inside the time axis.
    ChangeCost live;
    for (int i = 0; i < 5; ++i) {
        // Between 30 and 26 below timeLength() * 60, so the rows land inside the time axis.
        const quint32 at = view->timeLength() * 60 - 30 + quint32(i);
        live.measure(app, curve, [&] {
            for (int ch = 1; ch <= channels; ++ch)
                view->addPoint(quint16(ch), at, 7.6, 1.5, 1.0);
        });
    }
    // One more point past the end of the time axis.
    ChangeCost extend;
    for (int i = 0; i < 5; ++i)
        extend.measure(app, curve, [&] { view->addPoint(1, view->timeLength() * 60 + 1, 7.5, 1.5, 1.0); });
    out << QStringLiteral("%1 channels x %2 points x 3 curves, filled in %3 ms\n").arg(channels).arg(points).arg(fillMs);
    out << QStringLiteral("new picture: %1; last drawing %2 ms on its thread\n").arg(fresh.text()).arg(view->curveLayer()->lastRenderMs(), 0, 'f', 1);
    out << QStringLiteral("repaint, data unchanged: %1 ms (median)\n").arg(repaint.median(), 0, 'f', 1);
    out << QStringLiteral("%1 live rows: %2\n").arg(channels).arg(live.text());
    out << QStringLiteral("time axis extension by one minute: %1\n").arg(extend.text());
    // Byte count turned into MB; the resident figures come from kB.
    out << QStringLiteral("curve store: %1 MB; resident memory: %2 MB before the window, %3 MB with the empty window, %4 MB with the points\n")
               .arg(view->curveStore().bytes() / 1048576.0, 0, 'f', 1)
               .arg(before / 1024.0, 0, 'f', 1).arg(empty / 1024.0, 0, 'f', 1).arg(residentKb() / 1024.0, 0, 'f', 1);
    if (p.isSet("screenshot")) {
        curve.show();
        screenshot(p.value("screenshot"), &curve);
    }
    return 0;
}

// The event loop as the program runs it, until cond holds or ms have
// passed: QTest::qWait sleeps between its rounds of events, which holds
// back whatever waits for the GUI thread.
static void runEventLoop(const std::function<bool()> &cond, int ms)
{
    QEventLoop loop;
    QTimer check;
    // Checks cond every 5 ms and quits the loop as soon as it holds. The single shot quits after
    // ms in any case.
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (cond())
            loop.quit();
    });
    check.start(5);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// History mode beside polling: 99 cycle runs whose current procedure holds
// 17,280 rows (24 hours at 5 s) are loaded while the main window polls.
static int runLoad(MeterApp &app, QCommandLineParser &p, QTextStream &out)
{
    // Writes two procedure tables per channel and has the open-files hook return those files. It
    // joins the simulator and measures polling alone, then clicks the history button rounds times.
    // It reports load times, GUI-thread CPU, the command rate and the costliest events.
    const int channels = p.value("channels").toInt();
    const int period = p.value("period").toInt();
    const quint32 rows = qBound(1u, p.value("points").toUInt(), 17280u);
    writeConfig(channels, period);
    QStringList files;
    QElapsedTimer prep;
    prep.start();
    for (int ch = 1; ch <= channels; ++ch) {
        // e.g. channel 7 gives A20240309100007_CH7_03.
        const QString base = QStringLiteral("A20240309%1_CH%2_03").arg(100000 + ch, 6, 10, QLatin1Char('0')).arg(ch);
        writeDay(base, SqliteDataHandler::tableName(1, 1, quint16(ch), 3), rows, false, false, ch);
        // A second, falling procedure with a quarter of the rows.
        writeDay(base, SqliteDataHandler::tableName(2, 2, quint16(ch), 3), rows / 4, false, true, ch);
        files << QFileInfo(SqliteDataHandler::filePrefix() + base + QStringLiteral(".db")).absoluteFilePath();
    }
    out << QStringLiteral("wrote %1 runs in %2 s\n").arg(channels).arg(prep.elapsed() / 1000.0, 0, 'f', 1);
    // Every later open-files request gets these absolute paths, with no dialog shown.
    FileDialogs::openFilesHook() = [files](const QString &, const QString &, const QString &) { return files; };

    const QString portName = QStringLiteral("bench-load-%1").arg(QCoreApplication::applicationPid());
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(p.value("sim"), {"--channels", QString::number(channels), "--port-name", portName, "--seed", "3"});
    if (!sim.waitForStarted(5000)) {
        out << "cannot start the simulator\n";
        return 1;
    }
    QTest::qWait(500);
    MainWindow w;
    w.show();
    if (!joinSimulator(w, portName, out))
        return 1;
    QTest::qWait(2000);

    w.findChild<QPushButton *>(QStringLiteral("pushButton_dataCurve"))->click();
    auto *curve = w.findChild<FormDataCurve *>();
    curve->resize(1400, 860);
    QTest::qWait(1000);

    int sent = 0;
    QObject::connect(&w, &MainWindow::sendCmd, [&sent] { ++sent; });
    // Polls without a load first, in the same run: the yardstick on a
    // machine that others use too.
    const int baselineMs = int(p.value("baseline").toDouble() * 1000);
    QElapsedTimer base;
    double baseRate = 0;
    qint64 baseMs = 0;
    {
        GuiLoad idle(app);
        idle.start();
        base.start();
        sent = 0;
        // cond is never true, so the loop runs for the whole baseline.
        runEventLoop([] { return false; }, baselineMs);
        baseMs = base.elapsed();
        // Commands per second over the measured time, e.g. 200 in 6000 ms gives 33.33.
        baseRate = sent * 1000.0 / baseMs;
        idle.stop();
        out << idle.report(QStringLiteral("polling without a load"));
    }

    // Counters read before the loads, so only the loads' redraws are reported.
    const int paintsBefore = curve->chartView()->paintCount();
    const double paintMsBefore = curve->chartView()->totalPaintMs();
    app.tracked = curve->loaderTimer();
    const int rounds = qMax(1, p.value("rounds").toInt());
    GuiLoad load(app);
    load.start();
    app.profile = true;
    qint64 loadMsAll = 0;
    int sentAll = 0;
    double firstMs = 0;
    double guiCpuMs = 0;
    Stats loadMs;
    // The first round opens the files; every later one opens them again,
    // which loads the same procedure afresh.
    for (int round = 0; round < rounds; ++round) {
        sent = 0;
        const double cpu0 = threadCpuMs();
        QElapsedTimer total;
        total.start();
        QElapsedTimer first;
        first.start();
        // The click's own time also goes into trackedMs, and the longest click over all rounds is
        // kept.
        curve->findChild<QPushButton *>(QStringLiteral("pushButton_openHistory"))->click();
        const double clickMs = first.nsecsElapsed() / 1e6;
        firstMs = std::max(firstMs, clickMs);
        app.trackedMs.push_back(clickMs);
        // Up to 10 minutes per round, until the window stops plotting.
        runEventLoop([curve] { return !curve->isPlotting(); }, 600000);
        const qint64 ms = total.elapsed();
        guiCpuMs += threadCpuMs() - cpu0;
        loadMs.add(double(ms));
        loadMsAll += ms;
        sentAll += sent;
    }
    load.stop();
    app.profile = false;
    // Taken over all rounds together rather than averaged per round.
    const double rate = sentAll * 1000.0 / loadMsAll;
    const double ideal = 1000.0 / period;
    out << QStringLiteral("loaded %1 channels x %2 rows (%3 points each) %4 times: median %5 s, longest %6 s; %7 loader passes\n")
               .arg(channels).arg(rows).arg(curve->chartView()->pointCount(1)).arg(rounds)
               .arg(loadMs.median() / 1000.0, 0, 'f', 2).arg(loadMs.worst() / 1000.0, 0, 'f', 2).arg(app.trackedMs.size());
    out << QStringLiteral("loader pass on the GUI thread: longest click %1 ms, median %2 ms, longest %3 ms\n")
               .arg(firstMs, 0, 'f', 1).arg(medianOf(app.trackedMs), 0, 'f', 1).arg(worstOf(app.trackedMs), 0, 'f', 1);
    out << QStringLiteral("GUI thread CPU during the loads: %1 ms of %2 ms (%3%)\n")
               .arg(guiCpuMs, 0, 'f', 0).arg(loadMsAll).arg(100.0 * guiCpuMs / loadMsAll, 0, 'f', 1);
    out << QStringLiteral("commands per second: %1 without a load (%2 s), %3 during the loads (%4 s); %5% of the rate without a load (ideal %6)\n")
               .arg(baseRate, 0, 'f', 2).arg(baseMs / 1000.0, 0, 'f', 1).arg(rate, 0, 'f', 2)
               .arg(loadMsAll / 1000.0, 0, 'f', 1).arg(100.0 * rate / baseRate, 0, 'f', 1).arg(ideal, 0, 'f', 2);
    out << load.report(QStringLiteral("history load"));
    out << QStringLiteral("GUI-thread events that cost most during the loads:\n") << app.topCosts(8);
    out << QStringLiteral("resident memory after the load: %1 MB\n").arg(residentKb() / 1024.0, 0, 'f', 1);
    out << QStringLiteral("chart redraws during the loads: %1, %2 ms in all, last %3 ms\n")
               .arg(curve->chartView()->paintCount() - paintsBefore).arg(curve->chartView()->totalPaintMs() - paintMsBefore, 0, 'f', 0)
               .arg(curve->chartView()->lastPaintMs(), 0, 'f', 1);
    if (p.isSet("screenshot")) {
        // One more load, outside the figures, for a picture halfway.
        curve->findChild<QPushButton *>(QStringLiteral("pushButton_openHistory"))->click();
        QTest::qWait(300);
        curve->grab().save(p.value("screenshot") + QStringLiteral("-loading.png"));
        // The figures are done, so qWait is good enough here.
        while (curve->isPlotting())
            QTest::qWait(50);
        curve->findChild<QPushButton *>(QStringLiteral("pushButton_show"))->click();
        MyChartView *view = curve->chartView();
        MyLineSeries *s = view->voltageSeries(2);
        const QVector<QPointF> pts = view->points(2, CurveStore::Voltage);
        if (pts.size() > 2) {
            const QPointF at = pts[pts.size() / 2];
            QCursor::setPos(seriesPointOnScreen(view, s, at).toPoint());
            view->handleHovered(s->getHoverName(), at, true);
        }
        screenshot(p.value("screenshot") + QStringLiteral("-loaded.png"), curve);
        curve->findChild<QPushButton *>(QStringLiteral("pushButton_next"))->click();
        while (curve->isPlotting())
            QTest::qWait(50);
        // Clears the hover, so the label does not carry into the next screenshot.
        view->handleHovered(QString(), QPointF(), false);
        screenshot(p.value("screenshot") + QStringLiteral("-next.png"), curve);
        out << "screenshots " << p.value("screenshot") << "-*.png\n";
    }
    w.findChild<QPushButton *>(QStringLiteral("pushButton_disconnect"))->click();
    QTest::qWait(200);
    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}

// A curve window opened when 99 running channels have recorded 24 hours:
// how long the live view takes to catch up, and what its ticks cost.
static int runCatchUp(MeterApp &app, QCommandLineParser &p, QTextStream &out)
{
    // Writes a day of rows for every channel. In sqlChannelInfoList and sqlChannelRowsWritten it
    // marks each channel as running with every row written. It then opens a curve window and times
    // how long until every channel's live counter reaches the row count.
    const int channels = p.value("channels").toInt();
    const quint32 rows = qBound(1u, p.value("points").toUInt(), 17280u);
    for (int ch = 1; ch <= channels; ++ch) {
        const QString base = QStringLiteral("C20240309%1_CH%2_01").arg(100000 + ch, 6, 10, QLatin1Char('0')).arg(ch);
        const QString table = SqliteDataHandler::tableName(1, 1, quint16(ch), 1);
        writeDay(base, table, rows, false, false, ch);
        SqlChannelInfo &pub = sqlChannelInfoList[ch];
        pub.connectionName = pub.databaseName = base;
        pub.tableName = table;
        pub.workState = 1;
        sqlChannelRowsWritten[ch] = rows;
    }
    FormDataCurve curve(nullptr, quint16(channels));
    curve.resize(1400, 860);
    app.tracked = curve.liveTickTimer();
    GuiLoad load(app);
    load.start();
    QElapsedTimer t;
    t.start();
    // Gives up after 10 minutes, and the elapsed time is reported either way.
    waitFor([&] {
        for (int ch = 1; ch <= channels; ++ch)
            if (curve.liveCounter(ch) < rows)
                return false;
        return true;
    }, 600000);
    const qint64 ms = t.elapsed();
    // Three more seconds of ticks after catching up go into the tick figures.
    QTest::qWait(3000);
    load.stop();
    out << QStringLiteral("caught up with %1 channels x %2 rows in %3 s (%4 points each)\n")
               .arg(channels).arg(rows).arg(ms / 1000.0, 0, 'f', 1).arg(curve.chartView()->pointCount(1));
    out << QStringLiteral("live tick while catching up (%1 ticks): median %2 ms, worst %3 ms\n")
               .arg(app.trackedMs.size()).arg(medianOf(app.trackedMs), 0, 'f', 1).arg(worstOf(app.trackedMs), 0, 'f', 1);
    out << QStringLiteral("chart redraws %1, last %2 ms\n").arg(curve.chartView()->paintCount()).arg(curve.chartView()->lastPaintMs(), 0, 'f', 1);
    out << load.report(QStringLiteral("catching up"));
    out << QStringLiteral("resident memory: %1 MB\n").arg(residentKb() / 1024.0, 0, 'f', 1);
    return 0;
}

int main(int argc, char **argv)
{
    MeterApp app(argc, argv);
    // Debug output of every category is turned off.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QCommandLineParser p;
    p.addOptions({{"mode", "live, hover, fill or load", "mode", "live"},
                  {"sim", "voltaryx-sim executable", "path"},
                  {"seconds", "measured seconds", "n", "60"},
                  {"channels", "channels", "n", "99"},
                  {"period", "poll period, ms", "ms", "30"},
                  {"speed", "simulator speed-up", "x", "60"},
                  {"points", "fill: points per channel", "n", "17280"},
                  {"rounds", "load: how many times the history is loaded", "n", "3"},
                  {"baseline", "load: seconds of polling measured without a load", "s", "6"},
                  {"screenshot", "save a screenshot", "file"}});
    p.process(app);
    QTextStream out(stdout);
    QTemporaryDir dir;
    // Every file a mode writes lands in this temporary directory, which is removed when main
    // returns.
    QDir::setCurrent(dir.path());
    const QString mode = p.value("mode");
    if (mode == QLatin1String("live"))
        return runLive(app, p, out);
    if (mode == QLatin1String("hover"))
        return runHover(out);
    if (mode == QLatin1String("fill"))
        return runFill(app, p, out);
    if (mode == QLatin1String("catchup"))
        return runCatchUp(app, p, out);
    if (mode == QLatin1String("load"))
        return runLoad(app, p, out);
    out << "unknown mode\n";
    return 1;
}
