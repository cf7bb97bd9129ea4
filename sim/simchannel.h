#ifndef VOLTARYX_SIMCHANNEL_H
#define VOLTARYX_SIMCHANNEL_H

#include "cmdinfo.h"

#include <QVector>

// Open-circuit voltage of a two-cell lithium pack (5.4 V empty, 8.4 V full)
// against state of charge 0..1.
double packOcv(double soc);

// Set values written by command 0.
struct ChargeParams
{
    double chargingVol = 8.4;
    double chargingCur = 1.5;
    double endChargingCur = 0.2;
    double dischargingVol = 5.4;
    double dischargingCur = 1.5;
    double replenishVol = 0.0;
};

// One procedure of a run.
struct SimProcedure
{
    enum Kind { Charge, Discharge, Sleep };
    Kind kind = Charge;
    double targetVol = 0.0;  // charge: constant-voltage level; discharge: cut-off
    double current = 0.0;    // A
    double finishCur = 0.0;  // ends the constant-voltage phase
    bool hold = false;       // discharge: hold the cut-off voltage like a charge holds its level
    int sleepSeconds = 0;
};

// One stored work record: one charge or discharge procedure.
struct SimWorkRecord
{
    int subFunc = 1; // 1 charge, 2 discharge
    double resMilliOhm = 0.0;
    int seconds = 0;
    double capAh = 0.0;
};

struct SimRun
{
    int func = 0;
    quint32 startStamp = 0;
    int seconds = 0; // simulated seconds while running (pauses excluded)
    QVector<SimWorkRecord> records;
};

// Why a channel is stopped, shown as the two-digit status code.
enum SimStatusCode {
    StatusOk = 0,
    StatusNoCell = 1,
    StatusFull = 2,  // a charge could take no more
    StatusEmpty = 3, // a discharge reached the bottom of the cell
};

// One channel of the rack and the cell in it, advanced in steps of one
// simulated second so that a test clock gives exact results.
class SimChannel
{
public:
    SimChannel(int number, bool hasCell, double capacityAh, double resOhm, double soc);

    int address() const { return addr; }
    void setAddress(int a) { addr = a; }
    int slot() const { return slotNumber; }

    bool hasCell() const { return cell; }
    double capacityAh() const { return capacity; }
    double resistanceOhm() const { return resistance; }
    double soc() const { return charge; }
    void setSoc(double s);
    // Total charge that has flowed in (positive) or out, AH.
    double netChargeAh() const { return netAh; }

    // Run control (command 1). A start of the running function changes
    // nothing, so a repeated command after a lost reply is harmless.
    bool start(int func);
    void stop();
    void pause();
    void step(); // one simulated second

    int state() const { return runState; }
    int func() const { return runFunc; }
    int phase() const;
    int procedureNumber() const { return runState == 0 ? 0 : planIndex + 1; }
    int cyclesDone() const { return cycles; }
    int statusCode() const { return status; }
    bool inConstantVoltage() const { return cv; }

    // Measurements as reported, calibration offsets applied.
    double reportedVoltage() const;
    double reportedCurrent() const; // magnitude, A
    double reportedResistance() const; // mΩ
    double displayCapAh() const { return procAh; }
    int runSeconds() const { return active.seconds; }

    const ChargeParams &params() const { return chargeParams; }
    void setParams(const ChargeParams &p) { chargeParams = p; }
    DiyStepInfo diyBlock(int diyFunc) const;
    void setDiyBlock(const DiyStepInfo &d);
    static DiyStepInfo defaultDiyBlock(int diyFunc);

    // The stamp goes to the active run, else to the most recent one.
    void setStartStamp(quint32 stamp);
    bool hasFinishedRun() const { return haveLast; }
    const SimRun &lastRun() const { return finished; }
    // How many runs have finished since the channel was made.
    int runsFinished() const { return finishedCount; }
    // The run command 9 reports: the active one, else the last finished.
    const SimRun &reportedRun() const { return runState != 0 ? active : finished; }

    // Calibration (command 3): item 0..4 selects the measurement nudged,
    // runState 1 runs at the item's calibration current.
    void calibrate(int item, int calState, int action, int multiple);
    void saveCalibration();
    // A save or quit request with state 0 also ends a calibration run.
    void stopCalibrationRun();
    void quitCalibration();
    int calibrationFunc() const;
    int calibrationState() const { return calState; }
    double volOffset() const { return offVol; }
    double chargeCurOffset() const { return offChg; }
    double dischargeCurOffset() const { return offDis; }

private:
    QVector<SimProcedure> buildPlan(int func) const;
    void finishProcedure();
    void finishRun();
    double ocv() const { return packOcv(charge); }
    void stepCalibration();

    int slotNumber;
    int addr;
    bool cell;
    double capacity;
    double resistance;
    double charge;
    double netAh = 0.0;

    ChargeParams chargeParams;
    DiyStepInfo diy[3];

    int runState = 0;
    int runFunc = 0;
    int status = StatusOk;
    QVector<SimProcedure> plan;
    int planIndex = 0;
    int procSeconds = 0;
    double procAh = 0.0;
    double current = 0.0; // signed, positive into the cell
    bool cv = false;
    int cycles = 0;
    SimRun active;
    int finishedCount = 0;
    SimRun finished;
    bool haveLast = false;

    int calState = 0;
    int calItem = -1;
    double offVol = 0.0, offChg = 0.0, offDis = 0.0;
    double savedVol = 0.0, savedChg = 0.0, savedDis = 0.0;
};

#endif
