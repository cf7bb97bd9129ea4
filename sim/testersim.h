#ifndef VOLTARYX_TESTERSIM_H
#define VOLTARYX_TESTERSIM_H

#include "simconfig.h"
#include "simdevice.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QRandomGenerator>
#include <QTimer>

class QSocketNotifier;

// The simulated tester on a pseudo-terminal. The slave side is published
// as a symlink in the virtual-port folder, so the program finds it in its
// port list. Answers take their line time at 57600 baud; the line faults
// of the configuration are drawn from a seeded generator.
class TesterSim : public QObject
{
    Q_OBJECT
public:
    explicit TesterSim(const SimConfig &cfg, QObject *parent = nullptr);
    ~TesterSim() override;

    // Opens the pseudo-terminal and publishes it. False with a reason.
    bool start(QString *error = nullptr);
    // Closes the port and removes the published link.
    void shutdown();

    QString portPath() const { return linkPath; }
    QString slavePath() const { return slaveName; }
    bool isPlugged() const { return master >= 0; }
    bool isSilent() const;

    // Moves simulated time on by whole seconds (the only way it moves
    // with a manual clock).
    void advance(int seconds);

    SimDevice &device() { return dev; }
    void setFaultRates(const SimFaultRates &rates) { cfg.rates = rates; }
    const SimConfig &config() const { return cfg; }

    quint64 faultCount(SimFault f) const { return faults[int(f)]; }
    quint64 acceptedCount() const { return accepted; }
    quint64 rejectedCount() const { return rejected; }
    quint64 ignoredCount() const { return ignored; }
    quint64 writeCount() const { return writes; }

signals:
    // Every whole line that arrived, as it was on the wire.
    void lineReceived(QByteArray line);
    void commandAnswered(int channel, int cmd);
    void lineRejected(QString reason);
    // A download request taken but not answered (SimDevice::holdRecord).
    void requestHeld(int channel, int cmd);
    void faultApplied(SimFault fault);
    void pluggedChanged(bool plugged);

private slots:
    void handleReadable();
    void handleWritable();
    void handleTick();

private:
    bool openPty(QString *error);
    void closePty();
    bool publish(QString *error);
    void unpublish();
    void handleLine(const QByteArray &line);
    void sendReply(QByteArray reply);
    void writeAt(double atMs, const QByteArray &bytes);
    void flushDue();
    void queueBytes(const QByteArray &bytes);
    void unplug();
    double nowMs() const;
    bool draw(double rate);
    void countFault(SimFault f);

    SimConfig cfg;
    SimDevice dev;
    QRandomGenerator rng;
    int master = -1;
    int slaveKeep = -1; // keeps the line up while no program has it open
    QString slaveName;
    QString linkPath;
    QSocketNotifier *readNote = nullptr;
    QSocketNotifier *writeNote = nullptr;
    QByteArray inBuf;
    QByteArray outBuf;
    // Chunks waiting for their time on the line, in line order.
    struct Timed
    {
        double atMs;
        QByteArray bytes;
    };
    QList<Timed> schedule;
    QTimer scheduleTimer;
    QElapsedTimer wall;
    double lineFreeAtMs = 0.0;
    double silentUntilMs = -1.0;
    quint64 epoch = 0; // bumped on unplug and shutdown: voids a pending come-back
    QTimer tick;
    qint64 lastTickNs = 0;
    double pendingSeconds = 0.0;
    quint64 faults[kSimFaultCount] = {};
    quint64 accepted = 0;
    quint64 rejected = 0;
    quint64 ignored = 0;
    quint64 writes = 0;
};

#endif
