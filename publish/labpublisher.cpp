/*
 * Runs MQTT publishing from the GUI thread. configure() stops any earlier link, checks the
 * settings, creates a shared PublishQueue and an MqttLink, and starts the link's run() on its own
 * idle-priority QThread, which deletes the link when run() returns. After that the GUI side only
 * puts channel states and run events into the queue, and the link takes them out on its thread.
 * Status messages come back through a queued invokeMethod, where a generation counter drops those
 * from links already stopped. Stopped threads stay in `retiring` until they have finished and can
 * be deleted.
 */
#include "labpublisher.h"

#include "mqttlink.h"

#include <QDateTime>
#include <QFileInfo>
#include <QThread>

QPointer<LabPublisher> LabPublisher::theInstance;

LabPublisher::LabPublisher(QObject *parent)
    : QObject(parent)
{
}

LabPublisher::~LabPublisher()
{
    // Passing true lets each retiring thread say goodbye before it is deleted; a thread still
    // unfinished after its wait is kept in the list.
    stop(true);
}

LabPublisher *LabPublisher::instance()
{
    // theInstance is a QPointer, so this turns null once the registered publisher is destroyed.
    return theInstance.data();
}

void LabPublisher::makeInstance()
{
    theInstance = this;
}

void LabPublisher::configure(const MqttSettings &s)
{
    // Stopping first bumps the generation, so statuses still queued from the old link are ignored
    // once the new one starts.
    stop();
    current = s;
    // When disabled, the status text changes but statusChanged is not emitted.
    if (!s.enabled) {
        status = QStringLiteral("MQTT: publishing is off");
        return;
    }
    const QString problem = s.problem();
    if (!problem.isEmpty()) {
        status = problem;
        emit statusChanged(QStringLiteral("error"), problem);
        return;
    }
    queue = std::make_shared<PublishQueue>();
    QPointer<LabPublisher> self(this);
    // Each link's reporter captures its own generation; stop() increments the counter, so the
    // check below rejects messages from any earlier link.
    const int gen = ++generation;
    link = new MqttLink(queue, s, [self, gen](MqttLink::Level level, const QString &message, bool) {
        // On the MQTT thread: the window hears of it on its own thread.
        QMetaObject::invokeMethod(
            self.data(),
            [self, gen, level, message] {
                // self is null when the publisher was destroyed before the queued call ran.
                if (!self || self->generation != gen)
                    return;
                self->status = message;
                emit self->statusChanged(level == MqttLink::Level::Info      ? QStringLiteral("info")
                                             : level == MqttLink::Level::Warning ? QStringLiteral("warning")
                                                                                 : QStringLiteral("error"),
                                         message);
            },
            Qt::QueuedConnection);
    });
    // A count set before configure reaches the new link, so its first presence message carries it.
    link->setChannelCount(channelCount);
    // The thread captures a plain copy of the pointer because stop() nulls `link` while the thread
    // may still be running the object.
    MqttLink *l = link;
    // The link lives as long as its thread runs: a stopped one may still be
    // finishing a connection attempt when a new one starts.
    thread = QThread::create([l] {
        l->run();
        // The thread owns the link: it is deleted here, on its own thread, only after run() has
        // returned.
        delete l;
    });
    thread->setObjectName(QStringLiteral("voltaryx-mqtt"));
    status = QStringLiteral("MQTT: connecting to %1:%2").arg(s.host).arg(s.port);
    // Only what the polling leaves over: a slow broker must never cost a command.
    thread->start(QThread::IdlePriority);
}

void LabPublisher::stop(bool wait)
{
    if (link) {
        // Increments before the link stops, so any status it sends while winding down is discarded
        // by the generation check.
        ++generation;
        link->requestStop();
        link = nullptr;
        retiring.append(thread);
        thread = nullptr;
        // Only this side's share is dropped; the link keeps its own shared_ptr until it is
        // deleted. With queue null, the publish and run methods below do nothing.
        queue.reset();
    }
    // Walks backwards so removeAt does not shift entries not yet visited.
    for (int i = retiring.size() - 1; i >= 0; --i) {
        QThread *t = retiring.at(i);
        // Up to kProbeTimeoutMs + 3000 = 8000 ms per thread.
        if (wait)
            t->wait(MqttLink::kProbeTimeoutMs + 3000);
        // One stuck in the system's connect is left to end with the process.
        if (t->isFinished()) {
            delete t;
            retiring.removeAt(i);
        }
    }
}

bool LabPublisher::isConnected() const
{
    // connected is an atomic written by the MQTT thread.
    return link && link->connected;
}

LabPublisher::Stats LabPublisher::stats() const
{
    Stats s;
    // An inactive publisher reports all counters as zero.
    if (!link)
        return s;
    s.statesSent = link->statesSent;
    s.eventsSent = link->eventsSent;
    s.connects = link->connects;
    s.eventsDropped = queue->droppedEvents();
    s.statesSuperseded = queue->supersededStates();
    s.eventsWaiting = queue->eventCount();
    return s;
}

void LabPublisher::setChannelCount(int n)
{
    // Remembered so that a link created later by configure gets it too.
    channelCount = n;
    if (link)
        link->setChannelCount(n);
}

void LabPublisher::publishStates(const QVector<ChannelSnapshot> &states)
{
    if (queue)
        queue->putStates(states);
}

void LabPublisher::queueEvent(quint64 seq, int ch, const QByteArray &payload, const QString &dataFile)
{
    if (!queue)
        return;
    RunEvent e;
    e.ch = ch;
    e.payload = payload;
    e.dataFile = dataFile;
    e.seq = seq;
    // A positive result from putEvent is reported as dropped events.
    if (queue->putEvent(e) > 0)
        emit statusChanged(QStringLiteral("warning"),
                           QStringLiteral("MQTT: the broker is away too long; the oldest run events were dropped"));
}

void LabPublisher::runStarted(const CmdInfo &send)
{
    if (!queue)
        return;
    // One counter numbers all three kinds of event from 1 upward, so seq gives their order across
    // started, ended and stored.
    const quint64 seq = nextSeq++;
    queueEvent(seq, send.ch, LabPayload::runStarted(seq, send, QDateTime::currentMSecsSinceEpoch()), QString());
}

void LabPublisher::runEnded(const CmdInfo &reply)
{
    if (!queue)
        return;
    const quint64 seq = nextSeq++;
    queueEvent(seq, reply.ch, LabPayload::runEnded(seq, reply, QDateTime::currentMSecsSinceEpoch()), QString());
}

void LabPublisher::runStored(int ch, const QString &dataFile)
{
    if (!queue)
        return;
    // The payload is left empty for the link's readStoredRuns to fill on its thread; the path is
    // made absolute now so a later change of working directory does not matter.
    queueEvent(nextSeq++, ch, QByteArray(), QFileInfo(dataFile).absoluteFilePath());
}
