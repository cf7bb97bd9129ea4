/*
 * Holds the helpers both report windows share: counting entries per channel, locating the k-th
 * entry across a channel's records, turning stored function names into display words and
 * formatting one report line.
 */
#include "reportrow.h"

#include <algorithm>

Q_LOGGING_CATEGORY(lcReports, "voltaryx.reports", QtInfoMsg)

quint32 countEntries(const QList<HistoryRecord> *history, int count, quint32 *maxdataItem)
{
    // count is clamped into 0..kHistorySlots-1 and all slots are zeroed first, so old counts never
    // survive. Channel 1 with records of 3 and 5 entries and channel 2 with one record of 4 give
    // maxdataItem 8, 8, 4 and a return of 2.
    const int n = std::clamp(count, 0, kHistorySlots - 1);
    quint32 maxDataGroup = 0;
    std::fill(maxdataItem, maxdataItem + kHistorySlots, 0u);
    for (int ch = 1; ch <= n; ++ch) {
        maxDataGroup = std::max(maxDataGroup, quint32(history[ch].size()));
        quint32 entries = 0;
        for (const HistoryRecord &r : history[ch])
            entries += quint32(r.devWorkData.size());
        maxdataItem[ch] = entries;
        maxdataItem[0] = std::max(maxdataItem[0], entries);
    }
    return maxDataGroup;
}

bool findEntry(const QList<HistoryRecord> &records, quint32 k, int &record, int &j)
{
    quint64 first = 0;
    for (int i = 0; i < records.size(); ++i) {
        const quint64 size = quint64(records.at(i).devWorkData.size());
        // Each record covers entries first..first+size-1: with sizes 3 and 5, k = 4 lands in
        // record 1 at j = 1, and k of 8 or more returns false and leaves record and j untouched.
        if (k < first + size) {
            record = i;
            j = int(k - first);
            return true;
        }
        first += size;
    }
    return false;
}

// Only the four stored names listed here are replaced; any other name comes back unchanged.
QString functionText(const QString &storedName)
{
    if (storedName == QStringLiteral("充电"))
        return QStringLiteral("charge");
    if (storedName == QStringLiteral("放电"))
        return QStringLiteral("discharge");
    if (storedName == QStringLiteral("循环"))
        return QStringLiteral("cycle");
    if (storedName == QStringLiteral("均衡"))
        return QStringLiteral("balance");
    return storedName;
}

ReportRow ReportRow::build(const QList<HistoryRecord> &records, quint32 entryCount, quint32 k)
{
    ReportRow row;
    int r = 0;
    int j = 0;
    // Any of the three conditions leaves every text empty and the numbers at 0.
    if (k > entryCount || records.isEmpty() || !findEntry(records, k, r, j))
        return row;
    const HistoryRecord &h = records.at(r);
    const DevWorkData &e = h.devWorkData.at(j);
    row.funcName = h.funcName;
    row.startTime = h.startTimeText;
    row.stopTime = h.endTimeText;
    if (e.recSubFunc == 1)
        row.phaseText = QStringLiteral("charge");
    else if (e.recSubFunc == 2)
        row.phaseText = QStringLiteral("discharge");
    row.index = QString::number(k);
    row.resistance = QStringLiteral("%1").arg(e.recRes, 6, 'f', 2, QLatin1Char(' '));
    row.runTime = QStringLiteral("%1h%2").arg(e.recHour, 3, 10, QLatin1Char(' ')).arg(e.recMinute, 2, 10, QLatin1Char('0'));
    row.capacity = QStringLiteral("%1").arg(e.recCap, 6, 'f', 2, QLatin1Char(' '));
    row.chargingVol = h.chargingVol;
    row.chargingCur = h.chargingCur;
    row.dischargingVol = h.dischargingVol;
    row.dischargingCur = h.dischargingCur;
    return row;
}
