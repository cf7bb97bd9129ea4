#ifndef VOLTARYX_CMDINFO_H
#define VOLTARYX_CMDINFO_H

#include <QMetaType>
#include <QString>
#include <QtGlobal>

// One block of DIY programme parameters.
struct DiyStepInfo
{
    quint8 diyFunc = 4;
    QString diyName = QStringLiteral("DIY1");
    bool cycleEnable = false;
    quint16 cycleTimes = 0;
    quint16 sleepTime = 1;
    bool replenishEnable = false;
    double replenishVol = 0.0;
    quint8 cycleOrder = 12; // 12 charge then discharge, 21 discharge then charge
    double chargingVol = 0.0;
    double chargingCur = 0.0;
    double endChargingCur = 0.0;
    double dischargingVol = 0.0;
    double dischargingCur = 0.0;
};

// The command to and the reply from one channel. Fields the tester leaves
// undefined start at 0 so that a fresh record is always deterministic.
struct CmdInfo
{
    quint16 ch = 0;
    quint16 oldCh = 0;
    quint16 newCh = 0;
    qint32 cmd = -1;
    qint32 state = 0;
    qint32 func = 0;
    qint32 phase = 0;
    double chargingVol = 0.0;
    double chargingCur = 0.0;
    double endChargingCur = 0.0;
    double dischargingVol = 0.0;
    double dischargingCur = 0.0;
    double replenishVol = 0.0;
    double balanceVol = 0.0;
    double spareVal = 0.0;
    quint16 cycleTimes = 0;
    quint16 sleepTime = 0;
    qint32 statusMode = 1;
    double statusValue = 0.0;
    double vol = 0.0;
    double cur = 0.0;
    double res = 0.0;
    double cap = 0.0;
    qint32 hour = 0;
    qint32 minute = 0;
    qint32 second = 0;
    QString funcName = QStringLiteral("");
    QString startTimeText = QStringLiteral("");
    qint32 adjustItem = 0;
    DiyStepInfo diySteps[5];
    quint8 recMainFunc = 0;
    quint16 recNo = 0;
    quint8 recSubFunc = 0;
    double recRes = 0.0;
    quint16 recHour = 0;
    quint16 recMinute = 0;
    double recCap = 0.0;
    bool recLast = false;
    quint16 adjustMultiple = 0;
    quint8 adjustAction = 0;
    quint16 statusCode = 0;
    bool statusFlag = false;
    bool selected = false;
    quint32 startTime = 0;
    quint32 workTime = 0;
    quint16 connectCnt = 0;
    quint16 statusNum = 0;
    QString spareText1;
    QString spareText2;
};

Q_DECLARE_METATYPE(CmdInfo)

// Function codes.
enum FuncCode : int {
    FuncNone = 0,
    FuncCharge = 1,
    FuncDischarge = 2,
    FuncCycle = 3,
    FuncDiy1 = 4,
    FuncDiy2 = 5,
    FuncDiy3 = 6,
    FuncBalance = 10,
};

// Both record arrays hold this many entries, indexed by channel number.
constexpr int kRecordCount = 108;
constexpr int kMaxChannel = 99;

#endif
