// Kills the program at random moments while runs end and are downloaded,
// restarts it each time, and at the end lets it download every open run.
// Then every run the simulated tester finished must be in its channel's
// data file exactly once and whole, and no work file may ever be torn.
//
//   killrun [kills] [channels] [seed] [simulator speed]
//
// The simulator runs in this process, so it outlives every kill.
#include "testersim.h"
#include "virtualports.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <csignal>

namespace {

// What the watcher has seen on one channel of the simulator. The slots are indexed by channel
// number from 1, and slot 0 goes unused.
struct Ledger
{
    // The simulator's finished-run count at the last look. A higher count means a new run has
    // finished.
    int seen = 0;
    // One entry per finish seen. When two runs finish between looks, only the last one is
    // recorded.
    QList<SimRun> runs; // oldest first
};

QString fileText(const QString &path)
{
    // A file that cannot be opened reads as empty. An empty data file splits into a single
    // section, so it has no stored runs.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// Why a work file cannot be read back as the program writes it (empty
// when it can).
QString tornReason(const QString &path, int channels)
{
    const QString text = fileText(path);
    // The run directory: the section for channel n comes after the n-th '+'. It holds either
    // "CH00n" alone, when no run is open, or an open run's header ending in a start time. Section
    // 0 is not checked.
    if (path.endsWith(QLatin1String("zqdata000.txt"))) {
        const QStringList s = text.split(QLatin1Char('+'));
        if (s.size() < 100)
            return QStringLiteral("run directory has %1 sections").arg(s.size());
        static const QRegularExpression open(
            QStringLiteral("^CH\\d{3},MAX100CUR\\d{3},[\\d.]+,[\\d.]+,[\\d.]+,[\\d.]+,[^,]+,\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
        for (int ch = 1; ch <= channels; ++ch) {
            const QString sec = s.at(ch);
            if (sec != QStringLiteral("CH%1").arg(ch, 3, 10, QLatin1Char('0')) && !open.match(sec).hasMatch())
                return QStringLiteral("run directory section %1: %2").arg(ch).arg(sec);
        }
        return QString();
    }
    // A run section in a channel data file is a header with two 19-character times, followed by
    // one or more entries of the form "/dd,d,ddddd,xxxxxx,xxxxxx,".
    static const QRegularExpression section(
        QStringLiteral("^CH\\d{3},MAX100CUR\\d{3},[\\d.]+,[\\d.]+,[\\d.]+,[\\d.]+,[^,]+,[\\d: -]{19},[\\d: -]{19},"
                       "(/\\d\\d,\\d,\\d{5},[\\d.-]{6},[\\d.-]{6},)+$"));
    static const QRegularExpression entries(QStringLiteral("^(/\\d\\d,\\d,\\d{5},[\\d.-]{6},[\\d.-]{6},)*$"));
    const QStringList s = text.split(QLatin1Char('+'));
    // Entries written ahead of the first header may be absent, so an empty file passes.
    if (!entries.match(s.first()).hasMatch())
        return QStringLiteral("entries on top: %1").arg(s.first().left(80));
    for (int i = 1; i < s.size(); ++i)
        if (!section.match(s.at(i)).hasMatch())
            return QStringLiteral("run %1: %2").arg(i).arg(s.at(i).left(120));
    return QString();
}

// The stored runs of a channel, oldest first: each as its entry count.
QList<int> storedRuns(int ch, QStringList *headers)
{
    const QString text = fileText(QStringLiteral("w_data/zqdata%1.txt").arg(ch, 3, 10, QLatin1Char('0')));
    QList<int> out;
    const QStringList s = text.split(QLatin1Char('+'));
    // The sections are walked from last to first, so the section at the end of the file comes out
    // first. Section 0, the entries ahead of the first header, is skipped.
    for (int i = s.size() - 1; i >= 1; --i) {
        // A run's record count is the number of '/' in its section.
        out << int(s.at(i).count(QLatin1Char('/')));
        *headers << s.at(i).section(QLatin1Char(','), 0, 1);
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    // The defaults are 150 kills, 8 channels, seed 1 and simulator speed 600.
    const int kills = args.value(1, QStringLiteral("150")).toInt();
    const int channels = args.value(2, QStringLiteral("8")).toInt();
    const quint32 seed = args.value(3, QStringLiteral("1")).toUInt();
    const QString program = QDir(app.applicationDirPath()).filePath(QStringLiteral("killrun_program"));

    QTemporaryDir work;
    // The program is given this folder as its working folder, so the relative "w_data" paths here
    // name its files.
    QDir::setCurrent(work.path());
    {
        QFile f(QStringLiteral("zqconfig.txt"));
        f.open(QIODevice::WriteOnly);
        // For example, 8 channels gives "MAX_CHANNEL-008;SPEED-00030". The file is closed at the
        // end of the block, before the program is started.
        f.write(QStringLiteral("MAX_CHANNEL-%1;SPEED-00030").arg(channels, 3, 10, QLatin1Char('0')).toLatin1());
    }
    SimConfig c;
    c.channels = channels;
    c.speed = args.value(4, QStringLiteral("600")).toDouble();
    c.seed = seed;
    // The process id keeps the port names of runs in parallel apart.
    c.portName = QStringLiteral("killrun-%1").arg(QCoreApplication::applicationPid());
    TesterSim sim(c);
    QString error;
    if (!sim.start(&error)) {
        out << "simulator: " << error << "\n";
        return 1;
    }
    const QString port = QDir(virtualPortDir()).filePath(c.portName);

    QVector<Ledger> ledger(channels + 1);
    // Polled every 5 ms, and once more right before each kill and after the drain.
    auto watch = [&] {
        for (int ch = 1; ch <= channels; ++ch) {
            SimChannel *s = sim.device().slot(ch);
            Ledger &l = ledger[ch];
            if (s->runsFinished() > l.seen) {
                if (s->runsFinished() > l.seen + 1)
                    out << "channel " << ch << ": two runs finished between looks\n";
                l.seen = s->runsFinished();
                l.runs << s->lastRun();
            } else if (!l.runs.isEmpty()) {
                // A stamp may reach a run that has just ended.
                l.runs.last().startStamp = s->lastRun().startStamp;
            }
        }
    };
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, watch);
    watcher.start(5);

    // The same seed as the simulator's, so a seed replays the same kill moments.
    QRandomGenerator rng(seed);
    int torn = 0;
    int temporaries = 0;
    QStringList tornSeen;
    auto checkFiles = [&] {
        const QDir data(QStringLiteral("w_data"));
        for (const QString &name : data.entryList({QStringLiteral("zqdata*")}, QDir::Files)) {
            // Temporaries are counted, not checked, because a kill may cut a rewrite before its
            // rename.
            if (name.contains(QLatin1String("~voltaryx-tmp-"))) {
                ++temporaries;
                continue;
            }
            // Other names, such as moved-aside files, are not checked.
            if (!name.endsWith(QLatin1String(".txt")))
                continue;
            const QString why = tornReason(data.filePath(name), channels);
            if (!why.isEmpty()) {
                ++torn;
                tornSeen << name + QStringLiteral(": ") + why;
            }
        }
    };

    QElapsedTimer total;
    total.start();
    int killedDuringWork = 0;
    for (int k = 0; k < kills; ++k) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(program, {work.path(), port, QStringLiteral("run")});
        if (!p.waitForStarted(10000)) {
            out << "cannot start " << program << "\n";
            return 1;
        }
        // A wait of 300 to 4299 ms, since bounded(4000) returns 0 to 3999.
        const int ms = 300 + int(rng.bounded(4000));
        QTest::qWait(ms);
        if (p.state() != QProcess::Running) {
            out << "program ended by itself (exit " << p.exitCode() << ")\n";
            return 1;
        }
        // A run the tester finished that is not yet closed in its file: the
        // kill lands in a download or its writes.
        watch();
        bool downloading = false;
        for (int ch = 1; ch <= channels && !downloading; ++ch) {
            QStringList headers;
            // A channel with fewer stored runs than runs seen has a download pending, so the kill
            // is counted as landing during work.
            downloading = storedRuns(ch, &headers).size() < ledger[ch].runs.size();
        }
        killedDuringWork += downloading ? 1 : 0;
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished(10000);
        // The files are checked after every kill, before the next start could rewrite a torn file.
        checkFiles();
        if ((k + 1) % 25 == 0)
            out << "kills " << (k + 1) << ", " << total.elapsed() / 1000 << " s\n" << Qt::flush;
    }
    // A last start that downloads every open run and ends by itself.
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // In drain mode the program ends by itself. It gets up to 300 s, checked every 50 ms.
    p.start(program, {work.path(), port, QStringLiteral("drain")});
    p.waitForStarted(10000);
    QElapsedTimer drainClock;
    drainClock.start();
    while (p.state() == QProcess::Running && drainClock.elapsed() < 300000)
        QTest::qWait(50);
    watch();
    // A drain that timed out or failed is killed, and the check still goes on, so the counts show
    // what is missing.
    if (p.state() == QProcess::Running || p.exitCode() != 0) {
        out << "the last start did not store every run (exit " << p.exitCode() << ")\n";
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished(10000);
    }
    checkFiles();

    int finished = 0;
    int lost = 0;
    int duplicated = 0;
    int partial = 0;
    int unstamped = 0;
    for (int ch = 1; ch <= channels; ++ch) {
        QStringList headers;
        const QList<int> stored = storedRuns(ch, &headers);
        const QList<SimRun> &runs = ledger[ch].runs;
        finished += runs.size();
        QStringList seen;
        // A header seen earlier in the same channel file counts as one duplicate.
        for (const QString &h : headers)
            if (seen.contains(h))
                ++duplicated;
            else
                seen << h;
        // Stored runs are the finished ones in order, each whole.
        int i = 0;
        // The finished runs are matched in order against the stored ones. For example, finished
        // records [12, 30, 7] and stored [12, 7] give: 12 is whole; 7 < 30 counts as partial and
        // uses up the stored 7; the last 7 has nothing left and is lost.
        for (const SimRun &r : runs) {
            if (r.startStamp == 0)
                ++unstamped;
            if (i < stored.size() && stored.at(i) == r.records.size()) {
                ++i;
                continue;
            }
            if (i < stored.size() && stored.at(i) < r.records.size() && stored.at(i) > 0) {
                ++partial;
                ++i;
                continue;
            }
            ++lost;
            out << "channel " << ch << ": finished run of " << r.records.size() << " records (stamp "
                << r.startStamp << ") is not stored\n";
        }
        // Stored runs left after matching are extra. For example, 4 stored runs with 3 matched add
        // 1 duplicate.
        if (stored.size() > i)
            duplicated += int(stored.size()) - i;
        // When the counts differ, both lists are printed: finished runs as
        // func:records:stamp:seconds, and stored runs as header:records.
        if (stored.size() != runs.size()) {
            QStringList l;
            for (const SimRun &r : runs)
                l << QStringLiteral("%1:%2:%3:%4s").arg(r.func).arg(r.records.size()).arg(r.startStamp).arg(r.seconds);
            QStringList st;
            for (int k = 0; k < stored.size(); ++k)
                st << QStringLiteral("%1:%2").arg(headers.at(k)).arg(stored.at(k));
            out << "channel " << ch << " finished " << l.join(QLatin1Char(' ')) << "\n  stored "
                << st.join(QLatin1Char(' ')) << "\n";
        }
    }
    // Leftover files are only reported and do not change the exit code.
    const QStringList left = QDir(QStringLiteral("w_data")).entryList({QStringLiteral("*.leftover-*")});
    out << "kills " << kills << " (" << killedDuringWork << " during a download), runs finished by the tester " << finished << " (" << unstamped
        << " never stamped), torn files " << torn << ", lost runs " << lost << ", runs stored in part " << partial
        << ", duplicated runs " << duplicated << ", temporaries left by kills " << temporaries
        << ", leftover files " << left.size() << ", " << total.elapsed() / 1000 << " s\n";
    // At most the first 10 torn reasons are printed.
    for (const QString &t : tornSeen.mid(0, 10))
        out << "torn: " << t << "\n";
    sim.shutdown();
    if (qEnvironmentVariableIsSet("KILLRUN_KEEP")) {
        // With KILLRUN_KEEP set, the work folder survives for inspection.
        work.setAutoRemove(false);
        out << "kept " << work.path() << "\n";
    }
    // Temporaries, unstamped runs and leftovers are reported but do not make the run fail.
    return torn == 0 && lost == 0 && duplicated == 0 && partial == 0 ? 0 : 1;
}
