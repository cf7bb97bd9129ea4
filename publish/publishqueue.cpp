/*
 * Passes data between threads under one mutex: putStates and putEvent fill the queue, and
 * takeStates and takeUnsent drain it. Each channel slot keeps only its latest snapshot and a dirty
 * flag. An event stays in the list from putEvent until acknowledge removes it. It is marked in
 * flight while it is sent and unmarked by resendInFlight. takeUnsent passes over events whose
 * payload is still empty, so such an event waits until setPayload fills it.
 */
#include "publishqueue.h"

#include <QMutexLocker>

PublishQueue::PublishQueue(int limit)
    : eventLimit(limit)
{
}

void PublishQueue::putStates(const QVector<ChannelSnapshot> &states)
{
    QMutexLocker lock(&mutex);
    for (const ChannelSnapshot &s : states) {
        // Channel 0 and channels of kChannels (100) or more are ignored, so the arrays are only
        // ever indexed by 1 to 99.
        if (s.ch < 1 || s.ch >= kChannels)
            continue;
        // A channel that is put again before takeStates overwrites an unsent snapshot, and
        // superseded counts each such overwrite.
        if (dirty[s.ch])
            ++superseded;
        latest[s.ch] = s;
        dirty[s.ch] = true;
    }
}

int PublishQueue::putEvent(const RunEvent &event)
{
    QMutexLocker lock(&mutex);
    int n = 0;
    // An event in flight may still be acknowledged; drop the oldest waiting one.
    while (events.size() >= eventLimit && !events.isEmpty()) {
        int victim = 0;
        while (victim < events.size() - 1 && events.at(victim).inFlight)
            ++victim;
        events.removeAt(victim);
        ++dropped;
        ++n;
    }
    events.append(event);
    // A queued event always starts out not in flight, whatever the caller set.
    events.last().inFlight = false;
    return n;
}

QVector<ChannelSnapshot> PublishQueue::takeStates()
{
    QMutexLocker lock(&mutex);
    QVector<ChannelSnapshot> out;
    for (int ch = 1; ch < kChannels; ++ch) {
        if (dirty[ch]) {
            out.append(latest[ch]);
            dirty[ch] = false;
        }
    }
    return out;
}

QList<RunEvent> PublishQueue::takeUnsent(int max)
{
    QMutexLocker lock(&mutex);
    QList<RunEvent> out;
    for (RunEvent &e : events) {
        if (out.size() >= max)
            break;
        // Events without a payload are skipped and do not count against max.
        if (e.inFlight || e.payload.isEmpty())
            continue;
        e.inFlight = true;
        out.append(e);
    }
    return out;
}

QList<RunEvent> PublishQueue::withoutPayload() const
{
    QMutexLocker lock(&mutex);
    QList<RunEvent> out;
    for (const RunEvent &e : events)
        if (e.payload.isEmpty())
            out.append(e);
    return out;
}

void PublishQueue::setPayload(quint64 seq, const QByteArray &payload)
{
    QMutexLocker lock(&mutex);
    for (RunEvent &e : events)
        if (e.seq == seq)
            e.payload = payload;
}

void PublishQueue::acknowledge(quint64 seq)
{
    QMutexLocker lock(&mutex);
    for (int i = 0; i < events.size(); ++i) {
        if (events.at(i).seq == seq) {
            // Only the first event with that seq is removed; an unknown seq does nothing.
            events.removeAt(i);
            return;
        }
    }
}

void PublishQueue::resendInFlight()
{
    QMutexLocker lock(&mutex);
    for (RunEvent &e : events)
        e.inFlight = false;
}

int PublishQueue::eventCount() const
{
    QMutexLocker lock(&mutex);
    return events.size();
}

quint64 PublishQueue::droppedEvents() const
{
    QMutexLocker lock(&mutex);
    return dropped;
}

quint64 PublishQueue::supersededStates() const
{
    QMutexLocker lock(&mutex);
    return superseded;
}
