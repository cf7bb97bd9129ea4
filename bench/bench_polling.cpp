// Polling against the tester simulator (a separate voltaryx-sim process):
// commands sent per second at the configured period, resident memory over
// time, and optionally a screenshot with every channel running.
//
//   bench_polling --sim <voltaryx-sim> [--seconds 60] [--channels 99]
//                 [--period 30] [--speed 60] [--run] [--end] [--screenshot file.png]
//
// With --run it also reports the GUI thread's load (guimeter.h) while every
// channel starts at once, and with --end while every run ends together (all
// stopped at once, then downloaded); the steady figure covers the measured
// seconds.
#include "benchsim.h"
#include "form_dev.h"
#include "mainfunchandler.h"
#include "mainwindow.h"

#include "guimeter.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

// Returns the resident set size in kB from the VmRSS line, or -1 when the status file cannot be
// opened or has no such line.
static long residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // mid(6) drops "VmRSS:", and the first space-separated field is the number. For example,
    // "VmRSS:   81234 kB" gives 81234.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

int main(int argc, char **argv)
{
    MeterApp app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QCommandLineParser p;
    p.addOptions({{"sim", "voltaryx-sim executable", "path"},
                  {"seconds", "measured seconds", "n", "60"},
                  {"channels", "channels", "n", "99"},
                  {"period", "poll period, ms", "ms", "30"},
                  {"speed", "simulator speed-up", "x", "60"},
                  {"run", "start every channel (cycle)"},
                  {"end", "with --run: stop every channel at once and wait for the downloads"},
                  {"screenshot", "save a screenshot after the start", "file"}});
    p.process(app);
    const int channels = p.value("channels").toInt();
    const int period = p.value("period").toInt();
    const int seconds = p.value("seconds").toInt();
    QTextStream out(stdout);

    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    {
        QFile f(QStringLiteral("zqconfig.txt"));
        f.open(QIODevice::WriteOnly);
        // The configuration is written before the window is built. Channels are padded to 3 digits
        // and the period to 5, so 99 and 30 give "MAX_CHANNEL-099;SPEED-00030".
        f.write(QStringLiteral("MAX_CHANNEL-%1;SPEED-%2").arg(channels, 3, 10, QLatin1Char('0')).arg(period, 5, 10, QLatin1Char('0')).toLatin1());
    }
    // The port name carries this process's id, so two benchmark runs at once get different names.
    const QString portName = QStringLiteral("bench-%1").arg(QCoreApplication::applicationPid());
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(p.value("sim"), {"--channels", QString::number(channels), "--speed", p.value("speed"), "--port-name", portName, "--seed", "3"});
    if (!sim.waitForStarted(5000)) {
        out << "cannot start the simulator\n";
        return 1;
    }
    QTest::qWait(500);

    MainWindow w;
    w.show();
    // The benchmark exits with status 1 when the window cannot join the simulator's port.
    if (!joinSimulator(w, portName, out))
        return 1;

    CmdInfo *set = w.sendRecords();
    if (p.isSet("run")) {
        // This waits up to 120 s until every channel's send record shows cmd 2. Each record is
        // then filled, set to cmd 0 and waited back to 2 before the start.
        waitFor([&] {
            for (int ch = 1; ch <= channels; ++ch)
                if (set[ch].cmd != 2)
                    return false;
            return true;
        }, 120000);
        for (int ch = 1; ch <= channels; ++ch) {
            CmdInfo &s = set[ch];
            s.chargingVol = 8.4; s.chargingCur = 1.5; s.endChargingCur = 0.2;
            // Functions rotate by channel: channel 1 gets 1, channel 2 gets 3 and channel 3 gets
            // 2.
            s.dischargingVol = 5.4; s.dischargingCur = 1.5; s.func = ch % 3 == 0 ? 2 : (ch % 3 == 1 ? 1 : 3);
            s.selected = true;
            w.tile(ch)->setSelected(true);
            s.cmd = 0;
        }
        waitFor([&] {
            for (int ch = 1; ch <= channels; ++ch)
                if (set[ch].cmd != 2)
                    return false;
            return true;
        }, 120000);
        // This meter covers only the start of all channels and the wait for every reply to show
        // state 1.
        GuiLoad meter(app);
        meter.start();
        QElapsedTimer startClock;
        startClock.start();
        w.engine()->startSelectedChannels(set, w.replyRecords(), channels);
        // Started means the time stamp is confirmed and the run header open.
        const bool allStarted = waitFor([&] {
            for (int ch = 1; ch <= channels; ++ch)
                if (w.replyRecords()[ch].state != 1 || set[ch].cmd != 2)
                    return false;
            return true;
        }, 120000);
        meter.stop();
        out << QStringLiteral("start all %1: %2 in %3 s\n")
                   .arg(channels)
                   .arg(allStarted ? "started" : "NOT all started")
                   .arg(startClock.elapsed() / 1000.0, 0, 'f', 1);
        out << meter.report(QStringLiteral("start all"));
        out.flush();
        // The loop waits 3 s after the start before the optional screenshot.
        QTest::qWait(3000);
        if (p.isSet("screenshot")) {
            w.grab().save(p.value("screenshot"));
            out << "screenshot " << p.value("screenshot") << "\n";
        }
    }

    int sent = 0;
    int ticks = 0;
    // Every sendCmd emission counts as one command. The per-second loop adds the count to the
    // total and resets it.
    QObject::connect(&w, &MainWindow::sendCmd, [&sent] { ++sent; });
    QElapsedTimer gapClock;
    gapClock.start();
    qint64 lastTick = 0;
    int longGaps = 0;
    qint64 worstGap = 0;
    QObject::connect(w.pollTimer(), &QTimer::timeout, [&] {
        ++ticks;
        const qint64 now = gapClock.nsecsElapsed();
        const qint64 gap = now - lastTick;
        // A gap counts as long past 1.5 periods: at 30 ms that is 45,000,000 ns. The zero lastTick
        // skips the first tick, which has no predecessor.
        if (lastTick && gap > qint64(period) * 1500000)
            ++longGaps;
        worstGap = qMax(worstGap, gap);
        lastTick = now;
    });
    GuiLoad steadyMeter(app);
    steadyMeter.start();
    out << "second  commands/s  rss_kb\n";
    out.flush();
    QElapsedTimer t;
    t.start();
    int total = 0;
    for (int s = 1; s <= seconds; ++s) {
        // Each wait runs to s whole seconds after t started, so the time a second's work takes
        // does not push later seconds back.
        QTest::qWait(int(s * 1000 - t.elapsed()));
        total += sent;
        // A line is printed every tenth second and at the last one, but every second adds to the
        // total.
        if (s % 10 == 0 || s == seconds)
            out << s << "  " << sent << "  " << residentKb() << "\n";
        out.flush();
        sent = 0;
    }
    steadyMeter.stop();
    const double rate = total * 1000.0 / t.elapsed();
    out << QStringLiteral("poll ticks per second: %1 (gaps over 1.5 periods: %2, longest %3 ms)\n")
               .arg(ticks * 1000.0 / t.elapsed(), 0, 'f', 2).arg(longGaps).arg(worstGap / 1e6, 0, 'f', 1);
    // The ideal rate is one command per period: 1000 / 30 ≈ 33.33 per second.
    const double ideal = 1000.0 / period;
    out << QStringLiteral("commands per second: %1 of %2 (%3%)\n").arg(rate, 0, 'f', 2).arg(ideal, 0, 'f', 2).arg(100.0 * rate / ideal, 0, 'f', 1);
    out << steadyMeter.report(QStringLiteral("steady polling"));
    out.flush();

    if (p.isSet("run") && p.isSet("end")) {
        // Every channel is selected again so the stop reaches all of them.
        for (int ch = 1; ch <= channels; ++ch)
            set[ch].selected = true;
        GuiLoad meter(app);
        meter.start();
        QElapsedTimer endClock;
        endClock.start();
        w.engine()->stopSelectedChannels(set, channels);
        // Ended means stopped, downloaded and the run header closed.
        const bool allEnded = waitFor([&] {
            for (int ch = 1; ch <= channels; ++ch)
                if (w.replyRecords()[ch].state != 0 || set[ch].cmd != 2)
                    return false;
            // Besides state 0 and cmd 2 everywhere, the wait ends only once this file opens and
            // holds no ':'. It gives up after 180 s.
            QFile dir(QStringLiteral("w_data/zqdata000.txt"));
            return dir.open(QIODevice::ReadOnly) && !dir.readAll().contains(':');
        }, 180000);
        meter.stop();
        out << QStringLiteral("end all %1: %2 in %3 s\n")
                   .arg(channels)
                   .arg(allEnded ? "downloaded" : "NOT all downloaded")
                   .arg(endClock.elapsed() / 1000.0, 0, 'f', 1);
        out << meter.report(QStringLiteral("end all"));
        out.flush();
    }
    // The window disconnects through its own button, then after 200 ms the simulator is terminated
    // and given 3 s to finish.
    w.findChild<QPushButton *>(QStringLiteral("pushButton_disconnect"))->click();
    QTest::qWait(200);
    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}
