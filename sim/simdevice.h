#ifndef VOLTARYX_SIMDEVICE_H
#define VOLTARYX_SIMDEVICE_H

#include "simchannel.h"
#include "simconfig.h"

#include <QByteArray>
#include <QDateTime>
#include <QLoggingCategory>
#include <QVector>

Q_DECLARE_LOGGING_CATEGORY(lcSim)

// The tester's firmware without the line: takes one received line and
// gives the line to answer with, if any. Knows nothing of time on the wire.
class SimDevice
{
public:
    enum Outcome { Rejected, Reply, ClockEcho, Held };
    struct Result
    {
        Outcome outcome = Rejected;
        QByteArray bytes;  // the framed answer
        int channel = 0;   // the number the command was addressed to
        int cmd = -1;
        QString reason;    // why a line was refused
    };

    explicit SimDevice(const SimConfig &cfg);

    Result handleLine(const QByteArray &line);
    void advance(int seconds);

    int channelCount() const { return chans.size(); }
    // The channel now answering to a number, or nullptr.
    SimChannel *channel(int address);
    // The channel in rack position 1..count, whatever its number.
    SimChannel *slot(int position);
    QDateTime clock() const;
    qint64 simSeconds() const { return elapsed; }

    // Takes requests for work record recNo of the channel now answering to
    // address without answering them, as a tester busy reading its store,
    // until released. recNo 0 holds every record of the channel.
    void holdRecord(int address, int recNo);
    void releaseRecords();
    bool isHeld(int address, int recNo) const;
    quint64 heldRequests() const { return held; }

    // Reply bodies, also used by tests to know what to expect.
    static QByteArray statusBody(const SimChannel &c);
    static QByteArray diyBody(int address, char digit, const DiyStepInfo &d);

private:
    Result refuse(const QString &why, int ch = 0, int cmd = -1) const;
    Result answer(int ch, int cmd, const QByteArray &body) const;
    Result handleClock(const QByteArray &line, const QByteArray &body);
    Result handleCommand(SimChannel &c, int cmd, const QByteArray &args, const QByteArray &body);

    QVector<SimChannel> chans;
    QVector<QPair<int, int>> holds;
    quint64 held = 0;
    qint64 elapsed = 0;
    QDateTime clockBase;
    qint64 clockSetAt = 0;
};

// The body of a command line as encodeCommand builds it.
QByteArray commandBody(const CmdInfo &info);

#endif
