// The 500 ms housekeeping tick with 99 channels, all online and running:
// tiles refreshed, pictures, run-end check, voltage extremes, visibility,
// button states.
#include "form_dev.h"
#include "mainwindow.h"

#include "guimeter.h"

#include <QTimer>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

static void fill(CmdInfo *dev, int ch, int tick)
{
    CmdInfo &r = dev[ch];
    r.connectCnt = 50;
    r.state = 1;
    r.phase = 1 + (ch + tick / 8) % 2;
    r.func = ch % 7 == 0 ? 4 : 3;
    r.vol = 6.0 + (ch % 20) * 0.1 + tick * 0.001;
    r.cur = 1.5;
    r.res = 50.0 + ch * 0.1;
    r.cap = tick * 0.01;
    r.hour = tick / 3600;
    r.minute = tick / 60 % 60;
    r.second = tick % 60;
}

static void runTick(benchmark::State &state, bool paint)
{
    QTemporaryDir dir;
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    {
        QFile f(QStringLiteral("zqconfig.txt"));
        f.open(QIODevice::WriteOnly);
        f.write("MAX_CHANNEL-099;SPEED-00030");
    }
    {
        MainWindow w;
        w.housekeepingTimer()->stop();
        w.show();
        // A while up, as before an operator has joined a port: the window
        // finishes what it put off at start.
        QEventLoop settle;
        QTimer::singleShot(1500, &settle, &QEventLoop::quit);
        settle.exec();
        for (int ch = 1; ch <= 99; ++ch) {
            w.tile(ch)->setDisplayEnabled(true);
            fill(w.replyRecords(), ch, 0);
        }
        QElapsedTimer clock;
        auto runOneTick = [&] {
            clock.start();
            w.sysTimeHandler();
            if (paint)
                QApplication::processEvents(); // the repaint the tick causes
            return clock.nsecsElapsed() / 1e6;
        };
        // The first tick shows all 99 tiles at once (first values, styles,
        // drawing), as when a service window shows every tile: once in a
        // run, timed on its own.
        const double revealMs = runOneTick();
        int tick = 0;
        std::vector<double> commonMs, stateMs;
        auto *app = static_cast<MeterApp *>(qApp);
        GuiLoad load(*app);
        load.start();
        for (auto _ : state) {
            state.PauseTiming();
            ++tick;
            for (int ch = 1; ch <= 99; ++ch)
                fill(w.replyRecords(), ch, tick); // new values every tick, as on the wire
            state.ResumeTiming();
            (tick % 8 == 0 ? stateMs : commonMs).push_back(runOneTick());
        }
        load.stop();
        // The tick itself is called directly; the events are its repaints.
        state.counters["longest_event_ms"] = load.longestEventMs();
        state.counters["idle_gap_ms"] = load.idleGapMs();
        // Every eighth tick all 99 channels change phase together (a new
        // state text and colour): the mean carries those, the medians tell
        // the common tick and such a tick apart.
        state.counters["tick_median_ms"] = medianOf(commonMs);
        state.counters["state_tick_median_ms"] = medianOf(stateMs);
        state.counters["reveal_ms"] = revealMs;
    }
    QDir::setCurrent(old);
}
static void BM_HousekeepingTick99(benchmark::State &state) { runTick(state, false); }
static void BM_HousekeepingTick99WithRepaint(benchmark::State &state) { runTick(state, true); }

static double median(const std::vector<double> &v)
{
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return s[s.size() / 2];
}

BENCHMARK(BM_HousekeepingTick99)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("median", median);
BENCHMARK(BM_HousekeepingTick99WithRepaint)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("median", median);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    MeterApp app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
