/*
 * Declares the link, which owns one libmosquitto handle and runs on its own thread. The GUI thread
 * touches it only through requestStop, setChannelCount and the atomic counters and flag; every
 * other member is used only from run()'s thread, whose callbacks run there too.
 */
#ifndef VOLTARYX_MQTTLINK_H
#define VOLTARYX_MQTTLINK_H

#include "mqttsettings.h"
#include "publishqueue.h"

#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

struct mosquitto;

// The connection to the broker, run on the publisher's own thread: takes
// what the queue holds and publishes it, reconnects with a growing pause,
// and subscribes to nothing.
class MqttLink
{
public:
    // Mapped by the publisher to "info", "warning" and "error".
    enum class Level { Info, Warning, Error };
    using Reporter = std::function<void(Level level, const QString &message, bool connected)>;

    // The first pause after a failed or lost connection; it doubles up to kMaxBackoffMs.
    static constexpr int kMinBackoffMs = 1000;
    static constexpr int kMaxBackoffMs = 30000;
    static constexpr int kStateIntervalMs = 1000;
    // LabPublisher::stop also waits this long, plus 3000 ms, for a retiring thread.
    static constexpr int kProbeTimeoutMs = 5000;
    static constexpr int kConnackTimeoutMs = 5000;
    // Cap on run events published but not yet acknowledged.
    static constexpr int kMaxEventsInFlight = 50;
    // Cap on unacknowledged non-event publishes; when reached, states wait in pending.
    static constexpr int kMaxStatesInFlight = 200;
    static constexpr int kIdleWaitMs = 200;

    MqttLink(std::shared_ptr<PublishQueue> queue, const MqttSettings &settings, Reporter reporter);
    ~MqttLink();

    // The thread's body; returns after requestStop(), having said goodbye.
    void run();
    void requestStop() { stopping = true; }
    void setChannelCount(int n) { channels = n; }

    std::atomic<quint64> statesSent{0};
    std::atomic<quint64> eventsSent{0};
    std::atomic<quint64> connects{0};
    std::atomic<bool> connected{false};

    // Callbacks of libmosquitto, on this thread.
    void handleConnack(int rc);
    void handlePublished(int mid);
    void handleDisconnect(int rc);

private:
    bool connectOnce(QString &error);
    void dropConnection();
    void pump();
    void pumpStates(qint64 now);
    void pumpEvents();
    void readStoredRuns();
    bool publish(const QString &topic, const QByteArray &payload, int qos, bool retain, int *mid);
    void report(Level level, const QString &message);
    QString where() const;

    std::shared_ptr<PublishQueue> queue;
    const MqttSettings settings;
    Reporter reporter;
    std::atomic<bool> stopping{false};
    std::atomic<int> channels{0};
    // The channel count last published in the presence message; -1 forces a new one.
    int presenceChannels = -1;

    mosquitto *mosq = nullptr;
    // CONNACK code of the current attempt; -1 until it arrives.
    int connack = -1;
    // Never cleared, so an error is only reported again after some other message has come between.
    QString lastReport;
    QElapsedTimer clock;

    // Indexed by channel number; the loops use 1 to kChannels - 1.
    ChannelSnapshot known[PublishQueue::kChannels];
    ChannelSnapshot sent[PublishQueue::kChannels];
    bool everSeen[PublishQueue::kChannels] = {};
    bool everSent[PublishQueue::kChannels] = {};
    bool pending[PublishQueue::kChannels] = {};
    qint64 lastSent[PublishQueue::kChannels] = {};
    // Message id of each unacknowledged run event, mapped to its seq.
    QHash<int, quint64> eventMids;
    int statesInFlight = 0;
};

#endif
