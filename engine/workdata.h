#ifndef VOLTARYX_WORKDATA_H
#define VOLTARYX_WORKDATA_H

#include <QList>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

// One procedure entry of a downloaded work record.
struct DevWorkData
{
    quint8 mainfuncNum = 0;
    quint16 recNo = 0;
    quint8 recSubFunc = 0;
    double recRes = 0.0; // mOhm
    quint16 recHour = 0;
    quint16 recMinute = 0;
    double recCap = 0.0; // AH
};

// One downloaded work-record packet, as it is stored in a channel data file.
struct WorkData
{
    qint32 func = 0;
    QString startTimeText;
    QString endTimeText;
    QList<DevWorkData> devWorkData;
    bool recLast = false;
};

// One finished run read back from a channel data file.
struct HistoryRecord
{
    int runNo = 0;
    double chargingVol = 0.0;
    double chargingCur = 0.0;
    double dischargingVol = 0.0;
    double dischargingCur = 0.0;
    QString funcName;
    QString startTimeText;
    QString endTimeText;
    QList<DevWorkData> devWorkData; // as in the file: newest entry first
};

Q_DECLARE_METATYPE(DevWorkData)
Q_DECLARE_METATYPE(WorkData)
Q_DECLARE_METATYPE(HistoryRecord)

#endif
