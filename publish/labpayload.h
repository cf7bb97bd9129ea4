#ifndef VOLTARYX_LABPAYLOAD_H
#define VOLTARYX_LABPAYLOAD_H

#include "cmdinfo.h"
#include "workdata.h"

#include <QByteArray>
#include <QString>

// The payloads a station publishes: compact JSON, each with the format
// version "v". Topics are lower case below "voltaryx/<station>/".
namespace LabPayload {

constexpr int kVersion = 1;

QString presenceTopic(const QString &station);
// "voltaryx/<station>/channel/07"
QString channelTopic(const QString &station, int ch);
QString runTopic(const QString &station);
// The channel's last stored run, retained for pages opened later.
QString lastRunTopic(const QString &station, int ch);

QByteArray presence(bool online, int channels);

} // namespace LabPayload

// What one channel shows, as the tile shows it.
struct ChannelSnapshot
{
    int ch = 0;
    int linkCnt = 0;
    int state = 3;
    int phase = 0;
    int func = 0;
    double vol = 0.0;
    double cur = 0.0;
    double chargeCap = 0.0;
    double dischargeCap = 0.0;
    double res = 0.0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    quint32 startTime = 0;

    static ChannelSnapshot of(const CmdInfo &reply, double chargeCap, double dischargeCap);
    // Equal in everything the payload shows.
    bool sameAs(const ChannelSnapshot &o) const;
    QByteArray toJson(qint64 msecsSinceEpoch) const;
};

namespace LabPayload {

// Run events; `seq` counts this station's events from its start, so a
// subscriber can drop a copy sent again after a reconnect.
QByteArray runStarted(quint64 seq, const CmdInfo &send, qint64 msecsSinceEpoch);
QByteArray runEnded(quint64 seq, const CmdInfo &reply, qint64 msecsSinceEpoch);
// The run as stored at the top of the channel's data file.
QByteArray runStored(quint64 seq, int ch, const HistoryRecord &run, qint64 msecsSinceEpoch);
// Reads the data file; an empty payload when it holds no run.
QByteArray runStoredFromFile(quint64 seq, int ch, const QString &dataFile, qint64 msecsSinceEpoch);

QString stateText(int state, int phase);
QString phaseText(int phase);

} // namespace LabPayload

#endif
