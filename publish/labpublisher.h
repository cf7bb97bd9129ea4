#ifndef VOLTARYX_LABPUBLISHER_H
#define VOLTARYX_LABPUBLISHER_H

#include "cmdinfo.h"
#include "mqttsettings.h"
#include "publishqueue.h"

#include <QObject>
#include <QPointer>
#include <QVector>

#include <memory>

class MqttLink;
class QThread;

// The station's publisher, on the GUI side: hands channel states and run
// events to the MQTT thread through a bounded queue and never waits for
// the network. Off until configured with usable settings.
class LabPublisher : public QObject
{
    Q_OBJECT
public:
    struct Stats
    {
        quint64 statesSent = 0;
        quint64 eventsSent = 0;
        quint64 eventsDropped = 0;
        quint64 statesSuperseded = 0;
        quint64 connects = 0;
        int eventsWaiting = 0;
    };

    explicit LabPublisher(QObject *parent = nullptr);
    ~LabPublisher() override;

    // Stops any running connection, then starts one when `s` is enabled and
    // usable; a problem is reported through statusChanged.
    void configure(const MqttSettings &s);
    // Stops publishing. Waiting, the station says goodbye first (a few
    // seconds at most); otherwise the old connection winds down on its own.
    void stop(bool wait = false);
    const MqttSettings &settings() const { return current; }
    bool isActive() const { return link != nullptr; }
    bool isConnected() const;
    QString statusText() const { return status; }
    Stats stats() const;

    void setChannelCount(int n);
    void publishStates(const QVector<ChannelSnapshot> &states);
    void runStarted(const CmdInfo &send);
    void runEnded(const CmdInfo &reply);
    // The run was stored at the top of `dataFile`.
    void runStored(int ch, const QString &dataFile);

    // The program's publisher, for its settings window; null when there is none.
    static LabPublisher *instance();
    void makeInstance();

signals:
    // level: "info", "warning" or "error", as the information line takes it.
    void statusChanged(QString level, QString message);

private:
    void queueEvent(quint64 seq, int ch, const QByteArray &payload, const QString &dataFile);

    MqttSettings current;
    std::shared_ptr<PublishQueue> queue;
    MqttLink *link = nullptr;
    QThread *thread = nullptr;
    QList<QThread *> retiring; // stopped, maybe still saying goodbye
    QString status;
    int channelCount = 0;
    quint64 nextSeq = 1;
    int generation = 0;
    static QPointer<LabPublisher> theInstance;
};

#endif
