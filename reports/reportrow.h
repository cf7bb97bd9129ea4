#ifndef VOLTARYX_REPORTROW_H
#define VOLTARYX_REPORTROW_H

#include "workdata.h"

#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

Q_DECLARE_LOGGING_CATEGORY(lcReports)

// Per-channel history arrays of the windows hold this many slots, indexed
// by channel number.
constexpr int kHistorySlots = 100;

// Counts the procedure entries of channels 1..count: maxdataItem[ch] for
// each channel, maxdataItem[0] the most of any. Returns the most runs of any
// channel.
quint32 countEntries(const QList<HistoryRecord> *history, int count, quint32 *maxdataItem);

// Where entry k of a channel (counted from its newest record, in file order)
// stands: the record and the entry's position inside it.
bool findEntry(const QList<HistoryRecord> &records, quint32 k, int &record, int &j);

// "充电" and the other stored function names as the windows show them;
// DIY names stay as they are.
QString functionText(const QString &storedName);

// One channel's line of the report: entry k of its stored runs.
struct ReportRow
{
    QString funcName;
    QString startTime;
    QString stopTime;
    QString phaseText;
    QString index;
    QString resistance;
    QString runTime;
    QString capacity;
    double chargingVol = 0.0;
    double chargingCur = 0.0;
    double dischargingVol = 0.0;
    double dischargingCur = 0.0;

    // Empty texts when the channel holds no entry k.
    static ReportRow build(const QList<HistoryRecord> &records, quint32 entryCount, quint32 k);
};

#endif
