/*
 * Drives one broker connection on the publisher's thread. run() alternates between connecting with
 * a doubling pause and, once connected, turning libmosquitto's network loop and pumping the shared
 * queue: a retained presence message, run events at QoS 1 with a cap on unacknowledged ones, and
 * retained channel states limited to one per channel per second. The libmosquitto callbacks
 * receive this link as user data and record the CONNACK code, acknowledgements and disconnects. On
 * any loss the handle is destroyed and unacknowledged events are handed back to the queue; on stop
 * an offline presence goes out before the disconnect.
 */
#include "mqttlink.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTcpSocket>
#include <QThread>

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

Q_LOGGING_CATEGORY(lcPublish, "voltaryx.publish")

namespace {

MqttLink *linkOf(void *obj)
{
    // obj is the user-data pointer passed to mosquitto_new in connectOnce, which is this link.
    return static_cast<MqttLink *>(obj);
}

void onConnect(mosquitto *, void *obj, int rc)
{
    linkOf(obj)->handleConnack(rc);
}

void onPublish(mosquitto *, void *obj, int mid)
{
    linkOf(obj)->handlePublished(mid);
}

void onDisconnect(mosquitto *, void *obj, int rc)
{
    linkOf(obj)->handleDisconnect(rc);
}

QString mosquittoError(int rc)
{
    // With MOSQ_ERR_ERRNO the cause is in errno, so the system's text is used.
    if (rc == MOSQ_ERR_ERRNO)
        return QString::fromLocal8Bit(strerror(errno));
    return QString::fromUtf8(mosquitto_strerror(rc));
}

} // namespace

MqttLink::MqttLink(std::shared_ptr<PublishQueue> q, const MqttSettings &s, Reporter r)
    : queue(std::move(q))
    , settings(s)
    , reporter(std::move(r))
{
    // The library is initialised once per process, however many links are created.
    static std::once_flag init;
    std::call_once(init, [] { mosquitto_lib_init(); });
}

MqttLink::~MqttLink()
{
    // Destroys any remaining handle and hands unacknowledged events back to the queue.
    dropConnection();
}

QString MqttLink::where() const
{
    return QStringLiteral("%1:%2").arg(settings.host).arg(settings.port);
}

void MqttLink::report(Level level, const QString &message)
{
    // The same trouble again is not said again: the information line
    // belongs to the tester first.
    const QString gist = message.section(QStringLiteral("; trying again"), 0, 0);
    if (gist == lastReport)
        return;
    lastReport = gist;
    qCDebug(lcPublish) << message;
    if (reporter)
        reporter(level, message, connected);
}

void MqttLink::run()
{
    clock.start();
    // After each failure the pause doubles: 1, 2, 4, 8, 16, then 30 s at most.
    int backoff = kMinBackoffMs;
    qint64 nextAttempt = 0;
    while (!stopping) {
        readStoredRuns();
        if (!mosq) {
            // Waits in kIdleWaitMs slices so that requestStop is noticed within 200 ms.
            if (clock.elapsed() < nextAttempt) {
                QThread::msleep(kIdleWaitMs);
                continue;
            }
            QString error;
            if (connectOnce(error)) {
                backoff = kMinBackoffMs;
                ++connects;
                report(Level::Info, QStringLiteral("MQTT: publishing to %1 as station \"%2\"").arg(where(), settings.station));
                // The broker may have restarted without its retained states.
                for (int ch = 1; ch < PublishQueue::kChannels; ++ch) {
                    pending[ch] = everSeen[ch];
                    lastSent[ch] = -kStateIntervalMs;
                }
                // -1 never equals a channel count, so pump() publishes presence again.
                presenceChannels = -1;
            } else {
                dropConnection();
                // Integer division: a backoff of 1000 ms is shown as "1 s".
                report(Level::Error, QStringLiteral("%1; trying again in %2 s").arg(error).arg(backoff / 1000));
                nextAttempt = clock.elapsed() + backoff;
                backoff = std::min(backoff * 2, kMaxBackoffMs);
            }
            continue;
        }
        // Wakes for the broker's packets at once, for the queue within a
        // fraction of the housekeeping period.
        const int rc = mosquitto_loop(mosq, kIdleWaitMs, 1);
        // connected turns false when handleDisconnect has run during the loop.
        if (rc != MOSQ_ERR_SUCCESS || !connected) {
            const QString why = rc != MOSQ_ERR_SUCCESS ? mosquittoError(rc) : QStringLiteral("disconnected");
            dropConnection();
            report(Level::Warning, QStringLiteral("MQTT: connection to %1 lost (%2); reconnecting").arg(where(), why));
            // backoff was reset on the last successful connect, so the first reconnect after a
            // loss waits 1 s.
            nextAttempt = clock.elapsed() + backoff;
            backoff = std::min(backoff * 2, kMaxBackoffMs);
            continue;
        }
        pump();
    }
    if (mosq && connected) {
        // Said explicitly: the last will is only for a connection that breaks.
        int mid = 0;
        publish(LabPayload::presenceTopic(settings.station), LabPayload::presence(false, 0), 1, true, &mid);
        QElapsedTimer t;
        t.start();
        // Gives the offline presence up to 1 s to leave while the library still has data to write.
        while (connected && t.elapsed() < 1000 && mosquitto_want_write(mosq))
            mosquitto_loop(mosq, 20, 1);
        mosquitto_disconnect(mosq);
        // One more loop turn to send the DISCONNECT packet.
        mosquitto_loop(mosq, 20, 1);
    }
    dropConnection();
}

bool MqttLink::connectOnce(QString &error)
{
    // A probe with a time limit first: the library's own connect waits as
    // long as the system lets it, and names causes less plainly.
    {
        QTcpSocket probe;
        probe.connectToHost(settings.host, quint16(settings.port));
        if (!probe.waitForConnected(kProbeTimeoutMs)) {
            switch (probe.error()) {
            case QAbstractSocket::HostNotFoundError:
                error = QStringLiteral("MQTT: no such host \"%1\"").arg(settings.host);
                break;
            case QAbstractSocket::ConnectionRefusedError:
                error = QStringLiteral("MQTT: %1 refused the connection (no broker listening there?)").arg(where());
                break;
            case QAbstractSocket::SocketTimeoutError:
                error = QStringLiteral("MQTT: no answer from %1").arg(where());
                break;
            default:
                error = QStringLiteral("MQTT: cannot reach %1: %2").arg(where(), probe.errorString());
                break;
            }
            return false;
        }
        // The probe is closed; libmosquitto opens a connection of its own below.
        probe.abort();
    }

    // The process id keeps two programs with the same station apart; the id is cut to 60
    // characters.
    const QByteArray clientId = QStringLiteral("voltaryx-%1-%2")
                                    .arg(settings.station)
                                    .arg(QCoreApplication::applicationPid())
                                    .left(60)
                                    .toUtf8();
    // Clean session, with this link as user data for the callbacks above.
    mosq = mosquitto_new(clientId.constData(), true, this);
    if (!mosq) {
        error = QStringLiteral("MQTT: cannot create a client: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    mosquitto_int_option(mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(mosq, onConnect);
    mosquitto_publish_callback_set(mosq, onPublish);
    mosquitto_disconnect_callback_set(mosq, onDisconnect);
    if (!settings.user.isEmpty()) {
        const QByteArray user = settings.user.toUtf8();
        const QByteArray pass = settings.password.toUtf8();
        // A user name without a password passes a null password.
        mosquitto_username_pw_set(mosq, user.constData(), settings.password.isEmpty() ? nullptr : pass.constData());
    }
    const QByteArray willTopic = LabPayload::presenceTopic(settings.station).toUtf8();
    const QByteArray will = LabPayload::presence(false, 0);
    // The will is the same retained offline presence that run() sends on a deliberate stop.
    mosquitto_will_set(mosq, willTopic.constData(), will.size(), will.constData(), 1, true);
    if (settings.tls) {
        const QByteArray ca = settings.caFile.toLocal8Bit();
        // An empty caFile falls back to the system certificate directory.
        const int rc = settings.caFile.isEmpty() ? mosquitto_tls_set(mosq, nullptr, "/etc/ssl/certs", nullptr, nullptr, nullptr)
                                                 : mosquitto_tls_set(mosq, ca.constData(), nullptr, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            error = QStringLiteral("MQTT: TLS set-up failed: %1").arg(mosquittoError(rc));
            return false;
        }
    }
    // Reset so that the wait below sees only this attempt's CONNACK.
    connack = -1;
    const QByteArray host = settings.host.toUtf8();
    // Keepalive of 30 s.
    int rc = mosquitto_connect(mosq, host.constData(), settings.port, 30);
    if (rc != MOSQ_ERR_SUCCESS) {
        if (rc == MOSQ_ERR_TLS)
            error = QStringLiteral("MQTT: TLS handshake with %1 failed (certificate or not a TLS port?)").arg(where());
        else
            error = QStringLiteral("MQTT: cannot connect to %1: %2").arg(where(), mosquittoError(rc));
        return false;
    }
    QElapsedTimer t;
    t.start();
    // Waits up to kConnackTimeoutMs = 5000 ms in 50 ms loop turns, ending early when a stop is
    // requested.
    while (connack < 0 && t.elapsed() < kConnackTimeoutMs && !stopping) {
        rc = mosquitto_loop(mosq, 50, 1);
        if (rc == MOSQ_ERR_CONN_REFUSED) {
            // The refusing answer may end the loop before its callback ran.
            if (connack < 0)
                connack = settings.user.isEmpty() ? 5 : 4;
            break;
        }
        if (rc != MOSQ_ERR_SUCCESS) {
            error = settings.tls && rc == MOSQ_ERR_TLS
                ? QStringLiteral("MQTT: TLS handshake with %1 failed (certificate or not a TLS port?)").arg(where())
                : QStringLiteral("MQTT: %1 closed the connection before accepting it (%2%3)")
                      .arg(where(), mosquittoError(rc),
                           settings.tls ? QString() : QStringLiteral("; does it want TLS?"));
            return false;
        }
    }
    // Also reached when a stop is requested before the CONNACK arrives.
    if (connack < 0) {
        error = QStringLiteral("MQTT: %1 accepted the connection but never answered as a broker").arg(where());
        return false;
    }
    if (connack != 0) {
        if (connack == 5 && settings.user.isEmpty())
            error = QStringLiteral("MQTT: %1 refused the connection: not authorised (does it need a user name?)").arg(where());
        else if (connack == 4 || connack == 5)
            error = QStringLiteral("MQTT: %1 refused the user name or password").arg(where());
        else
            error = QStringLiteral("MQTT: %1 refused the connection: %2")
                        .arg(where(), QString::fromUtf8(mosquitto_connack_string(connack)));
        return false;
    }
    // Failing paths leave mosq set; run() calls dropConnection after any failure.
    connected = true;
    return true;
}

void MqttLink::dropConnection()
{
    connected = false;
    if (mosq) {
        mosquitto_destroy(mosq);
        mosq = nullptr;
    }
    // Whatever the broker did not acknowledge goes out again on the next
    // connection; the library's own copy went with the handle.
    queue->resendInFlight();
    eventMids.clear();
    // Mids of the destroyed handle cannot be acknowledged any more, so both counts start over.
    statesInFlight = 0;
}

void MqttLink::handleConnack(int rc)
{
    connack = rc;
}

void MqttLink::handlePublished(int mid)
{
    // A mid found here is a run event; any other acknowledged mid counts against statesInFlight,
    // which includes presence and last-run copies.
    const auto it = eventMids.find(mid);
    if (it != eventMids.end()) {
        queue->acknowledge(it.value());
        eventMids.erase(it);
        ++eventsSent;
    } else if (statesInFlight > 0) {
        --statesInFlight;
    }
}

void MqttLink::handleDisconnect(int)
{
    connected = false;
}

bool MqttLink::publish(const QString &topic, const QByteArray &payload, int qos, bool retain, int *mid)
{
    const QByteArray t = topic.toUtf8();
    const int rc = mosquitto_publish(mosq, mid, t.constData(), payload.size(), payload.constData(), qos, retain);
    if (rc != MOSQ_ERR_SUCCESS)
        qCDebug(lcPublish) << "publish failed" << topic << mosquittoError(rc);
    return rc == MOSQ_ERR_SUCCESS;
}

void MqttLink::pump()
{
    // The atomic is read once, so the count compared and the count published are the same.
    const int n = channels;
    if (n != presenceChannels) {
        int mid = 0;
        if (publish(LabPayload::presenceTopic(settings.station), LabPayload::presence(true, n), 1, true, &mid)) {
            presenceChannels = n;
            ++statesInFlight; // acknowledged like a state: not a run event
        }
    }
    // Run events go out before states in each pass.
    pumpEvents();
    pumpStates(clock.elapsed());
}

void MqttLink::pumpStates(qint64 now)
{
    for (const ChannelSnapshot &s : queue->takeStates()) {
        const int ch = s.ch;
        // Only the last snapshot per channel in this batch is kept in known.
        known[ch] = s;
        everSeen[ch] = true;
        // A snapshot equal to the last one sent clears pending, so an unchanged state is not sent
        // again.
        pending[ch] = !everSent[ch] || !s.sameAs(sent[ch]);
    }
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    for (int ch = 1; ch < PublishQueue::kChannels; ++ch) {
        // At most one state per channel per kStateIntervalMs: a change 300 ms after a send waits
        // 700 ms and then goes out with the newest known value.
        if (!pending[ch] || now - lastSent[ch] < kStateIntervalMs)
            continue;
        if (statesInFlight >= kMaxStatesInFlight)
            return; // a slow broker: the newest state waits here, older ones are gone
        int mid = 0;
        // States go at QoS 0, retained, stamped with the current wall-clock time in ms.
        if (!publish(LabPayload::channelTopic(settings.station, ch), known[ch].toJson(ms), 0, true, &mid))
            return;
        ++statesInFlight;
        ++statesSent;
        sent[ch] = known[ch];
        everSent[ch] = true;
        pending[ch] = false;
        lastSent[ch] = now;
    }
}

// A stored run is read as soon as it is queued: by the time the broker is
// back, the channel may have stored another.
void MqttLink::readStoredRuns()
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    // Events queued with an empty payload, as runStored queues them.
    for (const RunEvent &e : queue->withoutPayload()) {
        QByteArray payload = LabPayload::runStoredFromFile(e.seq, e.ch, e.dataFile, ms);
        if (payload.isEmpty()) {
            // Still said, so that a watcher is not left waiting for it.
            payload = QJsonDocument(QJsonObject{{QStringLiteral("v"), LabPayload::kVersion},
                                                {QStringLiteral("event"), QStringLiteral("stored")},
                                                {QStringLiteral("seq"), double(e.seq)},
                                                {QStringLiteral("ch"), e.ch},
                                                {QStringLiteral("ts"), double(ms)},
                                                {QStringLiteral("error"), QStringLiteral("data file unreadable")}})
                          .toJson(QJsonDocument::Compact);
        }
        queue->setPayload(e.seq, payload);
    }
}

void MqttLink::pumpEvents()
{
    // At most kMaxEventsInFlight = 50 events unacknowledged: with 47 in flight, at most 3 more are
    // taken.
    const int room = kMaxEventsInFlight - eventMids.size();
    if (room <= 0)
        return;
    for (const RunEvent &e : queue->takeUnsent(room)) {
        int mid = 0;
        if (!publish(LabPayload::runTopic(settings.station), e.payload, 1, false, &mid)) {
            // As in dropConnection, the queue is asked to resend what is in flight.
            queue->resendInFlight();
            return;
        }
        // Recorded before the second publish below, which overwrites mid.
        eventMids.insert(mid, e.seq);
        // A stored event is also published retained on the channel's last-run topic; that copy's
        // mid is not in eventMids, so its acknowledgement counts against statesInFlight.
        if (e.payload.contains("\"event\":\"stored\"")
            && publish(LabPayload::lastRunTopic(settings.station, e.ch), e.payload, 1, true, &mid))
            ++statesInFlight;
    }
}
