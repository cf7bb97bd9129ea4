// Polling with the station publishing to a real Mosquitto: commands per
// second with 99 running channels while the broker is up, down and
// throttled, the messages per second, and the publisher's added cost per
// housekeeping tick.
//
//   bench_publish --sim <voltaryx-sim> [--seconds 20] [--period 30] [--speed 60]
//
// Throttled: the broker process is stopped 900 ms of every second
// (SIGSTOP / SIGCONT), so it takes in a tenth of what it could.
#include "benchsim.h"
#include "form_dev.h"
#include "labpublisher.h"
#include "mainfunchandler.h"
#include "mainwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <csignal>

// Runs a private Mosquitto for the benchmark. The constructor picks a port and writes the
// configuration into the given folder, start() launches it, and the destructor stops it.
class BenchBroker
{
public:
    explicit BenchBroker(const QString &dir)
    {
        // Binding to port 0 lets the system choose a free loopback port. The server is closed
        // again so that the broker can take that port.
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        port = s.serverPort();
        s.close();
        conf = dir + QStringLiteral("/mosquitto.conf");
        QFile f(conf);
        f.open(QIODevice::WriteOnly);
        // The broker accepts anonymous clients on loopback only and writes no log.
        f.write(QStringLiteral("user root\nlog_dest none\nlistener %1 127.0.0.1\nallow_anonymous true\n").arg(port).toUtf8());
    }
    ~BenchBroker() { stop(); }
    bool start()
    {
        proc.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), conf});
        // Succeeds only if the process starts within 5 s and a TCP connect to the port then
        // succeeds within 5 s of polling. Each connect attempt waits at most 100 ms.
        return proc.waitForStarted(5000) && waitFor([this] {
                   QTcpSocket s;
                   s.connectToHost(QHostAddress::LocalHost, port);
                   return s.waitForConnected(100);
               }, 5000);
    }
    void stop()
    {
        // Calling stop() twice, or after a failed start, does nothing.
        if (proc.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(proc.processId()), SIGCONT);
        proc.kill();
        proc.waitForFinished(3000);
    }
    // SIGSTOP freezes the whole broker process, so it reads nothing until SIGCONT resumes it.
    void pause(bool on) { ::kill(pid_t(proc.processId()), on ? SIGSTOP : SIGCONT); }

    quint16 port = 0;
    QString conf;
    QProcess proc;
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QCommandLineParser p;
    p.addOptions({{"sim", "voltaryx-sim executable", "path"},
                  {"seconds", "measured seconds per phase", "n", "20"},
                  {"period", "poll period, ms", "ms", "30"},
                  {"speed", "simulator speed-up", "x", "60"}});
    p.process(app);
    const int channels = 99;
    const int period = p.value("period").toInt();
    const int seconds = p.value("seconds").toInt();
    QTextStream out(stdout);

    const QString simPath = QFileInfo(p.value("sim")).absoluteFilePath();
    QTemporaryDir dir;
    // The program writes its work files in the current folder, so they all go into the temporary
    // folder.
    QDir::setCurrent(dir.path());
    {
        QFile f(QStringLiteral("zqconfig.txt"));
        f.open(QIODevice::WriteOnly);
        // The channel count is padded to 3 digits and the period to 5. With the defaults this
        // writes "MAX_CHANNEL-099;SPEED-00030".
        f.write(QStringLiteral("MAX_CHANNEL-%1;SPEED-%2").arg(channels, 3, 10, QLatin1Char('0')).arg(period, 5, 10, QLatin1Char('0')).toLatin1());
    }
    BenchBroker broker(dir.path());
    if (!broker.start()) {
        out << "cannot start mosquitto\n";
        return 1;
    }
    // The process id in the port name keeps runs that overlap from joining each other's simulator.
    const QString portName = QStringLiteral("bench-pub-%1").arg(QCoreApplication::applicationPid());
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The fixed seed gives the simulator the same start on every run.
    sim.start(simPath, {"--channels", QString::number(channels), "--speed", p.value("speed"), "--port-name", portName, "--seed", "3"});
    if (!sim.waitForStarted(5000)) {
        out << "cannot start the simulator\n";
        return 1;
    }
    // Gives the simulator half a second before the window goes looking for its port.
    QTest::qWait(500);

    MainWindow w;
    if (!joinSimulator(w, portName, out))
        return 1;

    CmdInfo *set = w.sendRecords();
    // Records are indexed by channel from 1 to 99. The check holds only when every one of them has
    // cmd 2.
    auto allIdle = [&] {
        for (int ch = 1; ch <= channels; ++ch)
            if (set[ch].cmd != 2)
                return false;
        return true;
    };
    // Both waits allow up to 120 s, and their results are ignored. A timeout only delays the run.
    waitFor(allIdle, 120000);
    for (int ch = 1; ch <= channels; ++ch) {
        CmdInfo &s = set[ch];
        s.chargingVol = 8.4; s.chargingCur = 1.5; s.endChargingCur = 0.2;
        s.dischargingVol = 5.4; s.dischargingCur = 1.5; s.func = 3;
        s.selected = true;
        // Each record gets the run parameters and cmd 0. The wait below lasts until every record
        // is back at cmd 2.
        s.cmd = 0;
    }
    waitFor(allIdle, 120000);
    w.engine()->startSelectedChannels(set, w.replyRecords(), channels);
    // Every channel must report state 1 and have cmd 2 before the phases begin.
    const bool started = waitFor([&] {
        for (int ch = 1; ch <= channels; ++ch)
            if (w.replyRecords()[ch].state != 1 || set[ch].cmd != 2)
                return false;
        return true;
    }, 120000);
    out << (started ? "99 channels running\n" : "NOT all channels running\n");

    int sent = 0;
    // Counts each sendCmd signal. phase() sets the count to zero before it measures.
    QObject::connect(&w, &MainWindow::sendCmd, [&sent] { ++sent; });
    LabPublisher *pub = w.labPublisher();
    MqttSettings settings;
    settings.enabled = true;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = broker.port;
    settings.station = QStringLiteral("bench");

    // For example, a 30 ms period gives an ideal of 33.33 commands/s, and 30 commands/s is then
    // shown as 90.00% of it.
    const double ideal = 1000.0 / period;
    out << "phase        commands/s  of ideal  messages/s  events waiting\n";
    // qWait keeps the event loop running, so polling, publishing and the optional duty callback
    // all go on during the measured time. The callback runs every 100 ms. The result is the
    // difference in the publisher's counters over the elapsed seconds.
    auto phase = [&](const char *name, const std::function<void()> &during) {
        QTimer duty;
        if (during) {
            QObject::connect(&duty, &QTimer::timeout, during);
            duty.start(100);
        }
        const LabPublisher::Stats before = pub->stats();
        sent = 0;
        QElapsedTimer t;
        t.start();
        QTest::qWait(seconds * 1000);
        const double secs = t.elapsed() / 1000.0;
        const LabPublisher::Stats after = pub->stats();
        const double rate = sent / secs;
        // Counts states and events together. For example, 2000 more over 20 s gives 100.0
        // messages/s.
        const double msgs = ((after.statesSent + after.eventsSent) - (before.statesSent + before.eventsSent)) / secs;
        // A negative width pads the phase name on the right, which left-aligns it.
        out << QStringLiteral("%1  %2  %3%  %4  %5\n")
                   .arg(QLatin1String(name), -11)
                   .arg(rate, 10, 'f', 2)
                   .arg(100.0 * rate / ideal, 7, 'f', 2)
                   .arg(msgs, 10, 'f', 1)
                   .arg(after.eventsWaiting, 14);
        out.flush();
    };

    // The phases run in this order: off before the publisher is configured, up once it reports a
    // connection, throttled, down after the broker is killed, and off again after the publisher is
    // stopped.
    phase("off", nullptr);
    pub->configure(settings);
    // The connection wait allows 10 s, and its result is ignored.
    waitFor([&] { return pub->isConnected(); }, 10000);
    phase("up", nullptr);
    // The publisher's part of one housekeeping tick: 99 snapshots handed over.
    QVector<ChannelSnapshot> states;
    QElapsedTimer t;
    // The loop runs outside any phase, while the broker is up. Each round builds 99 snapshots and
    // publishes them.
    const int rounds = 20000;
    t.start();
    for (int i = 0; i < rounds; ++i) {
        states.clear();
        states.reserve(channels);
        for (int ch = 1; ch <= channels; ++ch)
            states.append(ChannelSnapshot::of(w.replyRecords()[ch], w.tile(ch)->chargeCapacity(), w.tile(ch)->dischargeCapacity()));
        pub->publishStates(states);
    }
    // Nanoseconds are divided by 1000 and then by the rounds. For example, 2,000,000,000 ns over
    // 20,000 rounds gives 100.0 us.
    out << QStringLiteral("  added cost per housekeeping tick (99 channels): %1 us\n").arg(t.nsecsElapsed() / 1000.0 / rounds, 0, 'f', 1);
    int tick = 0;
    // tick runs 1, 2, …, 10: ticks 1 to 9 pause the broker, and tick 10 resumes it. The cycle then
    // repeats.
    phase("throttled", [&] { broker.pause(++tick % 10 != 0); });
    // The broker is resumed before it is killed, so the down phase starts with no stopped process.
    broker.pause(false);
    broker.stop();
    phase("down", nullptr);
    pub->stop(true);
    phase("off again", nullptr);

    // The window disconnects from the port before the simulator is terminated.
    w.findChild<QPushButton *>(QStringLiteral("pushButton_disconnect"))->click();
    QTest::qWait(200);
    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}
