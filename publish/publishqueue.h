#ifndef VOLTARYX_PUBLISHQUEUE_H
#define VOLTARYX_PUBLISHQUEUE_H

#include "labpayload.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QVector>

// A run event waiting for the broker's acknowledgement. A stored event is
// queued with the data file to read; the sending side reads it.
struct RunEvent
{
    quint64 seq = 0;
    int ch = 0;
    QByteArray payload;
    QString dataFile;
    bool inFlight = false;
};

// The hand-over between the GUI thread and the MQTT thread. Channel
// states: the newest per channel wins. Run events: kept, oldest first,
// until acknowledged; past the bound the oldest is dropped.
class PublishQueue
{
public:
    static constexpr int kChannels = 100;
    static constexpr int kDefaultEventLimit = 1000;

    explicit PublishQueue(int eventLimit = kDefaultEventLimit);

    // GUI side.
    void putStates(const QVector<ChannelSnapshot> &states);
    // Returns the number of events dropped to make room.
    int putEvent(const RunEvent &event);

    // MQTT side.
    // The channels whose state changed since the last call, newest value.
    QVector<ChannelSnapshot> takeStates();
    // Up to `max` events not yet sent, marked in flight.
    QList<RunEvent> takeUnsent(int max);
    // Stored events whose data file has not been read yet.
    QList<RunEvent> withoutPayload() const;
    // Sets the payload of a stored event once its file has been read.
    void setPayload(quint64 seq, const QByteArray &payload);
    void acknowledge(quint64 seq);
    // The connection went away: every event in flight is sent again.
    void resendInFlight();

    int eventCount() const;
    quint64 droppedEvents() const;
    quint64 supersededStates() const;

private:
    mutable QMutex mutex;
    const int eventLimit;
    ChannelSnapshot latest[kChannels];
    bool dirty[kChannels] = {};
    QList<RunEvent> events;
    quint64 dropped = 0;
    quint64 superseded = 0;
};

#endif
