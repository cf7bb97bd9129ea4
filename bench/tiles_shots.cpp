// Screenshots of the main window's tile grid in every tile look, to compare
// the drawing before and after a change: what the screen shows after the
// tick's partial repaints, and a full render of the same state.
//   tiles_shots <channels> <folder>
#include "form_dev.h"
#include "mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

// Channel by channel a different look: running phases, stop, pause, no
// data, offline, DIY current, start times.
static void fill(CmdInfo *dev, CmdInfo *set, int ch, int tick)
{
    CmdInfo &r = dev[ch];
    r.connectCnt = ch % 9 == 0 ? 0 : 50;
    const int look = (ch + tick) % 7;
    r.state = look == 4 ? 0 : look == 5 ? 2 : look == 6 ? 3 : 1;
    r.phase = look < 4 ? 1 + look % 3 : 1;
    r.func = ch % 11;
    r.vol = 3.0 + ch * 0.137 + tick * 0.011;
    r.cur = ch % 5 == 0 ? -0.25 : 0.5 + ch * 0.05;
    r.res = 20.0 + ch * 1.7;
    r.cap = ch * 0.33 + tick * 0.05;
    r.hour = ch * 7 + tick;
    r.minute = (ch * 13 + tick) % 60;
    r.diySteps[0].chargingCur = 1.0;
    set[ch].startTime = ch % 4 == 0 ? 0u : 1700000000u + uint(ch) * 4000u;
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        QTextStream(stderr) << "usage: tiles_shots <channels> <folder>\n";
        return 2;
    }
    const int channels = args.at(1).toInt();
    const QString out = QDir(args.at(2)).absolutePath();
    QDir().mkpath(out);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    {
        QFile f(QStringLiteral("zqconfig.txt"));
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("MAX_CHANNEL-%1;SPEED-00050").arg(channels, 3, 10, QLatin1Char('0')).toLatin1());
    }
    MainWindow w;
    w.housekeepingTimer()->stop();
    w.resize(1400, 900);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 1;
    for (int ch = 1; ch <= channels; ++ch) {
        w.tile(ch)->setDisplayEnabled(true);
        fill(w.replyRecords(), w.sendRecords(), ch, 0);
    }
    w.sysTimeHandler();
    for (int ch = 2; ch <= channels; ch += 3)
        if (w.tile(ch)->voltage() > 0)
            w.tile(ch)->setSelected(true);
    QTest::qWait(300);
    // New values: what reaches the screen is the tick's partial repaint.
    for (int ch = 1; ch <= channels; ++ch)
        fill(w.replyRecords(), w.sendRecords(), ch, 1);
    w.sysTimeHandler();
    QTest::qWait(300);
    const QString tag = QString::number(channels);
    w.screen()->grabWindow(w.winId()).save(out + QStringLiteral("/screen-%1.png").arg(tag));
    w.grab().save(out + QStringLiteral("/window-%1.png").arg(tag));
    auto *grid = w.findChild<QScrollArea *>(QStringLiteral("scrollArea_main"))->widget();
    grid->grab().save(out + QStringLiteral("/grid-%1.png").arg(tag));
    return 0;
}
