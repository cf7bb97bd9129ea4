/*
 * Runs a Mosquitto broker as a child process from a configuration generated in a temporary folder,
 * plus a mosquitto_sub watcher that turns each received message into a topic, a JSON object and an
 * arrival time. Broker picks free loopback ports in its constructor, start() waits until every
 * listener accepts connections, and stop() uses SIGTERM so the broker shuts down normally and
 * saves its sessions in the folder. A Watcher is started first and then waitReady() publishes
 * probes until one arrives. Assertions made after that only cover messages sent while the
 * subscription is live; matching() and events() filter what has been recorded.
 */
#ifndef VOLTARYX_TEST_BROKERFIXTURE_H
#define VOLTARYX_TEST_BROKERFIXTURE_H

// A real Mosquitto broker on free loopback ports, started and stopped by
// the test, and a mosquitto_sub watcher that records what it sees.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// Binds port 0 so the system picks an unused port and reports it. The listener closes when the
// function returns.
inline quint16 freeLoopbackPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

inline bool portAccepts(quint16 port)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    // Waits at most 200 ms, which keeps it short enough to call inside a polling loop.
    return s.waitForConnected(200);
}

class Broker
{
public:
    // `extra` goes into the configuration as it is.
    explicit Broker(const QString &extra = QString(), bool websockets = false, const QString &httpDir = QString())
    {
        port = freeLoopbackPort();
        // Persistence goes into the temporary folder, so sessions survive a stop and a later start
        // of the same Broker.
        QStringList conf{QStringLiteral("user root"),
                         QStringLiteral("persistence true"),
                         QStringLiteral("persistence_location %1/").arg(dir.path()),
                         QStringLiteral("log_dest file %1/broker.log").arg(dir.path()),
                         QStringLiteral("log_type all"),
                         QStringLiteral("listener %1 127.0.0.1").arg(port)};
        // A non-empty extra replaces anonymous access instead of being added beside it.
        if (extra.isEmpty())
            conf << QStringLiteral("allow_anonymous true");
        else
            conf << extra;
        if (websockets) {
            wsPort = freeLoopbackPort();
            // The websocket listener gets its own port, and start() then waits for both ports.
            conf << QStringLiteral("listener %1 127.0.0.1").arg(wsPort) << QStringLiteral("protocol websockets");
            if (!httpDir.isEmpty())
                conf << QStringLiteral("http_dir %1").arg(httpDir);
        }
        QFile f(dir.filePath(QStringLiteral("mosquitto.conf")));
        f.open(QIODevice::WriteOnly);
        f.write(conf.join(QLatin1Char('\n')).toUtf8() + '\n');
    }
    ~Broker() { stop(); }

    QString path(const QString &name) const { return dir.filePath(name); }

    bool start()
    {
        proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), dir.filePath(QStringLiteral("mosquitto.conf"))});
        if (!proc.waitForStarted(5000))
            return false;
        QElapsedTimer t;
        t.start();
        // Polls every 50 ms for up to 10 s. It gives up at once if the broker process has ended.
        while (t.elapsed() < 10000) {
            if (portAccepts(port) && (wsPort == 0 || portAccepts(wsPort)))
                return true;
            if (proc.state() != QProcess::Running)
                return false;
            QTest::qWait(50);
        }
        return false;
    }
    // Ends the broker as a system shutdown does (it saves its sessions).
    void stop()
    {
        // Returns at once when the broker is not running, so the destructor can call it after an
        // explicit stop.
        if (proc.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(proc.processId()), SIGTERM);
        // Falls back to a forced kill after 5 s.
        if (!proc.waitForFinished(5000))
            proc.kill();
        proc.waitForFinished(2000);
    }

    QTemporaryDir dir;
    quint16 port = 0;
    quint16 wsPort = 0;
    QProcess proc;
};

struct Seen
{
    QString topic;
    QJsonObject json;
    qint64 at; // ms since the watcher began
};

// mosquitto_sub with a persistent session, so that nothing published while
// it reconnects after a broker restart is lost to it.
class Watcher
{
public:
    bool start(quint16 port, const QString &filter = QStringLiteral("voltaryx/#"))
    {
        clock.start();
        // Output can arrive in pieces, so a partial line stays in buffer until its newline
        // arrives. With -v each line is the topic, a space and the payload. A line without a space
        // is skipped, and a payload that is not a JSON object gives an empty json.
        QObject::connect(&proc, &QProcess::readyReadStandardOutput, [this] {
            buffer += proc.readAllStandardOutput();
            int nl;
            while ((nl = buffer.indexOf('\n')) >= 0) {
                const QByteArray line = buffer.left(nl);
                buffer.remove(0, nl + 1);
                const int sp = line.indexOf(' ');
                if (sp < 0)
                    continue;
                seen.append({QString::fromUtf8(line.left(sp)), QJsonDocument::fromJson(line.mid(sp + 1)).object(), clock.elapsed()});
            }
        });
        // -c with a client id that is fixed for this process keeps the session at the broker.
        // Together with QoS 1, messages queued while the watcher reconnects still reach it.
        proc.start(QStringLiteral("mosquitto_sub"),
                   {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port),
                    QStringLiteral("-q"), QStringLiteral("1"), QStringLiteral("-c"), QStringLiteral("-i"),
                    QStringLiteral("watcher-%1").arg(QCoreApplication::applicationPid()), QStringLiteral("-v"),
                    QStringLiteral("-t"), filter});
        return proc.waitForStarted(5000);
    }
    // Until the watcher has subscribed, what it missed is not the publisher's fault.
    bool waitReady(quint16 port)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            QProcess::execute(QStringLiteral("mosquitto_pub"), {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                                                             QString::number(port), QStringLiteral("-t"), QStringLiteral("voltaryx/_probe"),
                                                             QStringLiteral("-m"), QStringLiteral("{}")});
            QTest::qWait(100);
            // The probe topic falls inside the default filter, so a default Watcher receives it.
            if (!matching(QStringLiteral("voltaryx/_probe")).isEmpty())
                return true;
        }
        return false;
    }
    ~Watcher()
    {
        proc.kill();
        proc.waitForFinished(2000);
    }
    QList<Seen> matching(const QString &topic) const
    {
        QList<Seen> out;
        for (const Seen &s : seen)
            if (s.topic == topic)
                out.append(s);
        return out;
    }
    // Picks the station's run messages whose JSON ch and event keys match.
    QList<Seen> events(const QString &station, int ch, const QString &event) const
    {
        QList<Seen> out;
        for (const Seen &s : matching(QStringLiteral("voltaryx/%1/run").arg(station)))
            if (s.json.value(QStringLiteral("ch")).toInt() == ch && s.json.value(QStringLiteral("event")).toString() == event)
                out.append(s);
        return out;
    }

    QProcess proc;
    QByteArray buffer;
    QList<Seen> seen;
    QElapsedTimer clock;
};

#endif
