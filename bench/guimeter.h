// What the program's own work costs the GUI thread, measured so that it
// means something on a shared machine:
//   - the longest single event the GUI thread delivered (time inside
//     QApplication::notify, outermost events only), with its receiver, in
//     wall time and in the thread's own CPU time (a busy shared machine
//     stretches the first, not the second);
//   - the longest gap between the ticks of a 2 ms GUI-thread timer (what an
//     operator feels, but also every time the machine took the core away);
//   - the longest gap an idle thread that only sleeps 2 ms sees, in the same
//     run: the machine's own jitter, which no change of ours can remove.
#ifndef VOLTARYX_BENCH_GUIMETER_H
#define VOLTARYX_BENCH_GUIMETER_H

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QVector>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <time.h>

inline double threadCpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

class MeterApp : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        // Events of the workers' threads pass through here too.
        if (!watch || QThread::currentThread() != thread() || depth > 0)
            return QApplication::notify(receiver, event);
        ++depth;
        // A receiver may delete itself while handling its event.
        const QPointer<QObject> alive(receiver);
        const char *className = receiver->metaObject()->className();
        QElapsedTimer t;
        t.start();
        const double cpu0 = threadCpuMs();
        const int type = event->type();
        const bool r = QApplication::notify(receiver, event);
        const double ms = t.nsecsElapsed() / 1e6;
        longestEventCpuMs = std::max(longestEventCpuMs, threadCpuMs() - cpu0);
        --depth;
        if (ms > longestEventMs) {
            longestEventMs = ms;
            longestWhat = QStringLiteral("%1 %2, event %3")
                              .arg(QLatin1String(className), alive ? alive->objectName() : QStringLiteral("(deleted)"))
                              .arg(type);
        }
        if (receiver == tracked && type == QEvent::Timer)
            trackedMs.push_back(ms);
        if (profile) {
            // A timer is named after the object it works for.
            const QObject *owner = alive && qobject_cast<QTimer *>(alive.data()) && alive->parent() ? alive->parent() : nullptr;
            Cost &c = costs[QStringLiteral("%1%2 event %3")
                                .arg(QLatin1String(className),
                                     owner ? QStringLiteral(" of ") + QLatin1String(owner->metaObject()->className()) : QString())
                                .arg(type)];
            c.ms += ms;
            c.worst = std::max(c.worst, ms);
            ++c.count;
        }
        return r;
    }

    struct Cost
    {
        double ms = 0;
        double worst = 0;
        int count = 0;
    };
    // The event kinds that took the GUI thread longest in all, as lines.
    QString topCosts(int n) const
    {
        QVector<QPair<double, QString>> all;
        for (auto it = costs.begin(); it != costs.end(); ++it)
            all.append(qMakePair(it.value().ms, QStringLiteral("  %1: %2 ms in %3 events, longest %4 ms\n")
                                                    .arg(it.key()).arg(it.value().ms, 0, 'f', 0).arg(it.value().count)
                                                    .arg(it.value().worst, 0, 'f', 1)));
        std::sort(all.begin(), all.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        QString out;
        for (int i = 0; i < std::min(n, int(all.size())); ++i)
            out += all[i].second;
        return out;
    }

    void resetEvents()
    {
        costs.clear();
        longestEventMs = 0;
        longestEventCpuMs = 0;
        longestWhat.clear();
        trackedMs.clear();
    }

    bool watch = false;
    int depth = 0;
    double longestEventMs = 0;
    double longestEventCpuMs = 0;
    QString longestWhat;
    QObject *tracked = nullptr;    // timer events of this object are kept apart
    std::vector<double> trackedMs;
    bool profile = false;          // add up what each kind of event costs
    QHash<QString, Cost> costs;
};

inline double medianOf(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

inline double worstOf(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// The longest gap between the ticks of a 2 ms timer on the GUI thread.
class TickGapMeter : public QObject
{
public:
    TickGapMeter()
    {
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            worst = std::max(worst, now - last);
            last = now;
        });
        clock.start();
        timer.start(2);
    }
    void reset()
    {
        worst = 0;
        last = clock.nsecsElapsed();
    }
    double worstMs() const { return worst / 1e6; }

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
};

// A thread that only sleeps 2 ms at a time: its longest gap is what the
// machine alone does to any thread.
class IdleJitterMeter
{
public:
    IdleJitterMeter()
        : worker([this] {
            auto last = std::chrono::steady_clock::now();
            while (!stop.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                const auto now = std::chrono::steady_clock::now();
                const qint64 gap = std::chrono::duration_cast<std::chrono::nanoseconds>(now - last).count();
                if (resetAsked.exchange(false))
                    worst.store(0);
                else if (gap > worst.load())
                    worst.store(gap);
                last = now;
            }
        })
    {
    }
    ~IdleJitterMeter()
    {
        stop.store(true);
        worker.join();
    }
    void reset() { resetAsked.store(true); }
    double worstMs() const { return worst.load() / 1e6; }

private:
    std::atomic<bool> stop{false};
    std::atomic<bool> resetAsked{false};
    std::atomic<qint64> worst{0};
    std::thread worker;
};

// All three over one stretch of a run.
class GuiLoad
{
public:
    explicit GuiLoad(MeterApp &app)
        : app(app)
    {
    }
    void start()
    {
        app.resetEvents();
        ticks.reset();
        idle.reset();
        app.watch = true;
    }
    void stop() { app.watch = false; }
    QString report(const QString &what) const
    {
        return QStringLiteral("%1: longest GUI-thread event %2 ms (%3), longest in CPU time %6 ms; longest tick gap %4 ms; idle thread's longest gap %5 ms\n")
            .arg(what)
            .arg(app.longestEventMs, 0, 'f', 1)
            .arg(app.longestWhat.isEmpty() ? QStringLiteral("none") : app.longestWhat)
            .arg(ticks.worstMs(), 0, 'f', 1)
            .arg(idle.worstMs(), 0, 'f', 1)
            .arg(app.longestEventCpuMs, 0, 'f', 1);
    }
    double longestEventMs() const { return app.longestEventMs; }
    double longestEventCpuMs() const { return app.longestEventCpuMs; }
    double tickGapMs() const { return ticks.worstMs(); }
    double idleGapMs() const { return idle.worstMs(); }

private:
    MeterApp &app;
    TickGapMeter ticks;
    IdleJitterMeter idle;
};

#endif
