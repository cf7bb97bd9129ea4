/*
 * Models one tester channel and its cell in whole simulated seconds. start turns a function number
 * into a plan: a list of charge, discharge and sleep procedures built from the set values or from
 * a DIY block. Each step advances the current procedure and moves the state of charge, with
 * voltage taken from packOcv's curve plus or minus current times resistance. Each finished
 * procedure that ran stores a work record, and finishRun copies the active run into the finished
 * one that reports read. While idle, step drives any calibration run instead; the calibration
 * offsets change only the reported readings.
 */
#include "simchannel.h"

#include <QtGlobal>

#include <array>
#include <cmath>

namespace {

// Pack voltage at state of charge 0, 0.1, ... 1.0 (two cells in series).
constexpr std::array<double, 11> kOcvTable = {5.40, 6.80, 7.10, 7.24, 7.36, 7.46,
                                              7.58, 7.72, 7.88, 8.10, 8.40};

// Below this a set current counts as none: the procedure has nothing to do.
constexpr double kMinCurrent = 0.005;

// Calibration: one step unit and the current of each calibration run.
constexpr double kCalUnit = 0.0001;
// Items 1 and 3 run at the maximum calibration current, items 2 and 4 at the minimum. kCalLimit
// bounds each offset to plus or minus 1.
constexpr double kCalMaxCur = 3.0;
constexpr double kCalMinCur = 0.1;
constexpr double kCalLimit = 1.0;

SimProcedure chargeTo(double vol, double cur, double finish)
{
    SimProcedure p;
    p.kind = SimProcedure::Charge;
    p.targetVol = vol;
    p.current = cur;
    p.finishCur = finish;
    return p;
}

SimProcedure dischargeTo(double vol, double cur)
{
    SimProcedure p;
    p.kind = SimProcedure::Discharge;
    p.targetVol = vol;
    p.current = cur;
    return p;
}

// Balancing down ends at the balance voltage itself, not at the cut-off
// under load: the voltage is held until the current falls to finishCur.
SimProcedure dischargeHolding(double vol, double cur, double finishCur)
{
    SimProcedure p = dischargeTo(vol, cur);
    p.hold = true;
    p.finishCur = finishCur;
    return p;
}

SimProcedure sleepFor(int seconds)
{
    SimProcedure p;
    p.kind = SimProcedure::Sleep;
    p.sleepSeconds = seconds;
    return p;
}

// Accepts the range from charge through DIY3, plus balance; for any other number start refuses.
bool validFunc(int f)
{
    return (f >= FuncCharge && f <= FuncDiy3) || f == FuncBalance;
}

} // namespace

// Interpolates linearly between table points 0.1 apart. soc 0.35 gives s 3.5, i 3 and t 0.5, so
// 7.24 + 0.12 × 0.5 = 7.30 V. At soc 1.0 the index is capped at 9 with t 1, which gives 8.40 V
// without reading past the table.
double packOcv(double soc)
{
    const double s = qBound(0.0, soc, 1.0) * 10.0;
    const int i = qMin(int(s), 9);
    const double t = s - i;
    return kOcvTable[size_t(i)] + (kOcvTable[size_t(i) + 1] - kOcvTable[size_t(i)]) * t;
}

// An empty slot starts with the no-cell status, and each DIY block starts from its default.
SimChannel::SimChannel(int number, bool hasCell, double capacityAh, double resOhm, double soc)
    : slotNumber(number)
    , addr(number)
    , cell(hasCell)
    , capacity(capacityAh)
    , resistance(resOhm)
    , charge(qBound(0.0, soc, 1.0))
{
    for (int f = FuncDiy1; f <= FuncDiy3; ++f)
        diy[f - FuncDiy1] = defaultDiyBlock(f);
    if (!cell)
        status = StatusNoCell;
}

void SimChannel::setSoc(double s)
{
    charge = qBound(0.0, s, 1.0);
}

// An out-of-range function is clamped to DIY1 or DIY3, so the result always names one of the
// three.
DiyStepInfo SimChannel::defaultDiyBlock(int diyFunc)
{
    static const double chargeVol[3] = {8.4, 11.2, 16.8};
    static const double dischargeVol[3] = {5.4, 7.2, 10.8};
    const int i = qBound(0, diyFunc - FuncDiy1, 2);
    DiyStepInfo d;
    d.diyFunc = quint8(FuncDiy1 + i);
    d.diyName = QStringLiteral("DIY%1").arg(i + 1);
    d.cycleEnable = true;
    d.cycleTimes = 1;
    d.sleepTime = 1;
    d.replenishEnable = false;
    d.replenishVol = 0.0;
    d.cycleOrder = 12;
    d.chargingVol = chargeVol[i];
    d.chargingCur = 1.5;
    d.endChargingCur = 0.2;
    d.dischargingVol = dischargeVol[i];
    d.dischargingCur = 1.5;
    return d;
}

DiyStepInfo SimChannel::diyBlock(int diyFunc) const
{
    // Any other number gets DIY1's default rather than a stored block.
    if (diyFunc < FuncDiy1 || diyFunc > FuncDiy3)
        return defaultDiyBlock(FuncDiy1);
    return diy[diyFunc - FuncDiy1];
}

void SimChannel::setDiyBlock(const DiyStepInfo &d)
{
    // A block naming any other function is ignored.
    if (d.diyFunc < FuncDiy1 || d.diyFunc > FuncDiy3)
        return;
    diy[d.diyFunc - FuncDiy1] = d;
}

// An unknown function gives an empty plan, which finishRun ends on the first step.
QVector<SimProcedure> SimChannel::buildPlan(int f) const
{
    const ChargeParams &p = chargeParams;
    QVector<SimProcedure> out;
    switch (f) {
    case FuncCharge:
        out << chargeTo(p.chargingVol, p.chargingCur, p.endChargingCur);
        break;
    case FuncDischarge:
        out << dischargeTo(p.dischargingVol, p.dischargingCur);
        break;
    case FuncCycle:
        out << chargeTo(p.chargingVol, p.chargingCur, p.endChargingCur)
            << dischargeTo(p.dischargingVol, p.dischargingCur);
        // The cycle function adds a replenish charge only when replenishVol is above zero.
        if (p.replenishVol > 0.0)
            out << chargeTo(p.replenishVol, p.chargingCur, p.endChargingCur);
        break;
    case FuncBalance:
        // The balance voltage travels in the charge voltage field.
        if (ocv() < p.chargingVol)
            out << chargeTo(p.chargingVol, p.chargingCur, p.endChargingCur);
        else
            out << dischargeHolding(p.chargingVol, p.dischargingCur, p.endChargingCur);
        break;
    case FuncDiy1:
    case FuncDiy2:
    case FuncDiy3: {
        const DiyStepInfo &d = diy[f - FuncDiy1];
        const SimProcedure c = chargeTo(d.chargingVol, d.chargingCur, d.endChargingCur);
        const SimProcedure dc = dischargeTo(d.dischargingVol, d.dischargingCur);
        // Order 21 puts the discharge first; every other value charges first.
        const bool chargeFirst = d.cycleOrder != 21;
        const int n = d.cycleEnable ? qMax(1, int(d.cycleTimes)) : 1;
        // sleepTime is in minutes; zero adds no sleep at all.
        const int sleep = int(d.sleepTime) * 60;
        // With two cycles, one minute of sleep, order 12 and replenish on, the plan is C, S60, D,
        // S60, C, S60, D, S60, replenish. A sleep follows the last procedure only when a replenish
        // comes after it.
        for (int k = 0; k < n; ++k) {
            out << (chargeFirst ? c : dc);
            if (sleep > 0)
                out << sleepFor(sleep);
            out << (chargeFirst ? dc : c);
            if (sleep > 0 && k < n - 1)
                out << sleepFor(sleep);
        }
        if (d.replenishEnable && d.replenishVol > 0.0) {
            if (sleep > 0)
                out << sleepFor(sleep);
            out << chargeTo(d.replenishVol, d.chargingCur, d.endChargingCur);
        }
        break;
    }
    default:
        break;
    }
    return out;
}

// Starting the running function changes nothing, and starting the paused one resumes it. Any other
// start first ends the current run, which files it as finished. It then drops any calibration run,
// resets the per-run counters and builds a fresh plan.
bool SimChannel::start(int f)
{
    if (!validFunc(f))
        return false;
    if (runState == 1 && f == runFunc)
        return true;
    if (runState == 2 && f == runFunc) {
        runState = 1;
        return true;
    }
    if (runState != 0)
        stop();
    calState = 0;
    plan = buildPlan(f);
    active = SimRun();
    active.func = f;
    planIndex = 0;
    procSeconds = 0;
    procAh = 0.0;
    current = 0.0;
    cv = false;
    cycles = 0;
    status = cell ? StatusOk : StatusNoCell;
    runFunc = f;
    runState = 1;
    return true;
}

void SimChannel::stop()
{
    // When a run is active, the partial procedure gets its record and the run finishes, so a
    // stopped run also becomes lastRun.
    if (runState == 0)
        return;
    finishProcedure();
    finishRun();
}

// Only a running channel pauses. Its current drops to zero, while its plan position and counters
// stay.
void SimChannel::pause()
{
    if (runState == 1) {
        runState = 2;
        current = 0.0;
    }
}

// Returns 1 for charge, 2 for discharge and 3 for sleep, and 0 when idle or past the end of the
// plan.
int SimChannel::phase() const
{
    if (runState == 0 || planIndex >= plan.size())
        return 0;
    switch (plan[planIndex].kind) {
    case SimProcedure::Charge: return 1;
    case SimProcedure::Discharge: return 2;
    case SimProcedure::Sleep: return 3;
    }
    return 0;
}

void SimChannel::finishProcedure()
{
    if (planIndex >= plan.size())
        return;
    const SimProcedure &p = plan[planIndex];
    // A procedure that found the cell already there (a replenish after a
    // charge) did nothing and stores nothing.
    if (p.kind == SimProcedure::Sleep || procSeconds == 0)
        return;
    SimWorkRecord r;
    r.subFunc = p.kind == SimProcedure::Charge ? 1 : 2;
    r.resMilliOhm = cell ? resistance * 1000.0 : 0.0;
    r.seconds = procSeconds;
    r.capAh = procAh;
    active.records << r;
    // cycles counts discharges that ran for at least one second.
    if (p.kind == SimProcedure::Discharge)
        ++cycles;
}

void SimChannel::finishRun()
{
    // Every run leaves at least one record, so a download always ends on
    // a record flagged last.
    if (active.records.isEmpty()) {
        SimWorkRecord r;
        r.subFunc = runFunc == FuncDischarge ? 2 : 1;
        r.resMilliOhm = cell ? resistance * 1000.0 : 0.0;
        active.records << r;
    }
    // SimRun is a value type, so later changes to active leave finished as it is.
    finished = active;
    ++finishedCount;
    haveLast = true;
    runState = 0;
    current = 0.0;
    cv = false;
    plan.clear();
    planIndex = 0;
}

void SimChannel::step()
{
    // Paused and idle channels carry no current; only an idle channel advances a calibration run.
    if (runState != 1) {
        current = 0.0;
        if (runState == 0)
            stepCalibration();
        return;
    }
    // Counted only while running, so pauses are left out.
    ++active.seconds;
    // A channel with no cell ends any run on its first step, with the no-cell status.
    if (!cell) {
        status = StatusNoCell;
        finishProcedure();
        finishRun();
        return;
    }
    if (planIndex >= plan.size()) {
        finishRun();
        return;
    }

    const SimProcedure p = plan[planIndex];
    bool done = false;
    switch (p.kind) {
    case SimProcedure::Sleep:
        current = 0.0;
        done = ++procSeconds >= p.sleepSeconds;
        break;
    case SimProcedure::Charge: {
        // The current is limited by the set current and by what keeps the
        // terminal voltage at the charge voltage; once the latter rules, the
        // constant-voltage phase has begun.
        const double limit = (p.targetVol - ocv()) / resistance;
        if (limit < p.current)
            cv = true;
        const double i = qMax(0.0, qMin(p.current, limit));
        if (i < kMinCurrent || (cv && i <= p.finishCur)) {
            current = 0.0;
            done = true;
            break;
        }
        // One second at i amps adds i/3600 Ah; dividing that by the capacity turns it into state
        // of charge.
        charge += i / (capacity * 3600.0);
        procAh += i / 3600.0;
        netAh += i / 3600.0;
        ++procSeconds;
        // Reported is the current at the end of the second, so the voltage
        // never shows above the charge voltage.
        current = qMax(0.0, qMin(i, (p.targetVol - ocv()) / resistance));
        if (charge >= 1.0) {
            charge = 1.0;
            status = StatusFull;
            done = true;
        }
        break;
    }
    case SimProcedure::Discharge: {
        double i = p.current;
        if (p.hold) {
            const double limit = (ocv() - p.targetVol) / resistance;
            if (limit < p.current)
                cv = true;
            i = qMax(0.0, qMin(p.current, limit));
        }
        // A plain discharge ends when the voltage under load, ocv minus i·R, reaches the cut-off.
        // A holding discharge ends the way a charge ends its CV phase.
        const bool reached = p.hold ? i < kMinCurrent || (cv && i <= p.finishCur)
                                    : i < kMinCurrent || ocv() - i * resistance <= p.targetVol;
        if (reached) {
            current = 0.0;
            done = true;
            break;
        }
        current = -i;
        charge -= i / (capacity * 3600.0);
        procAh += i / 3600.0;
        netAh -= i / 3600.0;
        ++procSeconds;
        if (p.hold) // the voltage never shows below the level held
            current = -qMax(0.0, qMin(i, (ocv() - p.targetVol) / resistance));
        if (charge <= 0.0) {
            charge = 0.0;
            status = StatusEmpty;
            done = true;
        }
        break;
    }
    }
    if (!done)
        return;

    // The record is stored while planIndex still points at the finished procedure. Only then does
    // the index advance and the per-procedure counters reset.
    finishProcedure();
    ++planIndex;
    procSeconds = 0;
    cv = false;
    if (planIndex >= plan.size()) {
        finishRun();
        return;
    }
    // A waiting phase keeps showing the capacity of the procedure before it.
    if (plan[planIndex].kind != SimProcedure::Sleep)
        procAh = 0.0;
}

double SimChannel::reportedVoltage() const
{
    if (!cell)
        return 0.0;
    // The terminal voltage sits I·R above ocv while charging and below it while discharging. The
    // calibration offset is added last, and the result never goes negative.
    return qMax(0.0, ocv() + current * resistance + offVol);
}

double SimChannel::reportedCurrent() const
{
    // Returns the magnitude, with the offset for its direction added. A zero current reports zero
    // whatever the offsets are.
    if (current > 0.0)
        return qMax(0.0, current + offChg);
    if (current < 0.0)
        return qMax(0.0, -current + offDis);
    return 0.0;
}

double SimChannel::reportedResistance() const
{
    return cell ? resistance * 1000.0 : 0.0;
}

void SimChannel::setStartStamp(quint32 stamp)
{
    if (runState != 0)
        active.startStamp = stamp;
    else
        finished.startStamp = stamp;
}

// An item outside 0..4 disables nudging. A calibration run needs runFlag 1, an idle channel and a
// cell; otherwise an idle channel's current stops. Nudging also needs multiple 1..4, and the step
// is 10^(multiple-1) × 0.0001. So multiple 3 with action 0 adds 0.01, and any other action
// subtracts it. Item 0 nudges the voltage, items 1-2 the charge current and items 3-4 the
// discharge current.
void SimChannel::calibrate(int item, int runFlag, int action, int multiple)
{
    calItem = (item >= 0 && item <= 4) ? item : -1;
    // A calibration run never interrupts a work run.
    calState = (runFlag == 1 && runState == 0 && cell) ? 1 : 0;
    if (calState == 0 && runState == 0)
        current = 0.0;
    if (calItem < 0 || multiple < 1 || multiple > 4)
        return;
    const double delta = std::pow(10.0, multiple - 1) * kCalUnit * (action == 0 ? 1.0 : -1.0);
    double &off = calItem == 0 ? offVol : (calItem <= 2 ? offChg : offDis);
    off = qBound(-kCalLimit, off + delta, kCalLimit);
}

void SimChannel::stopCalibrationRun()
{
    calState = 0;
    if (runState == 0)
        current = 0.0;
}

void SimChannel::saveCalibration()
{
    // These saved values are what quitCalibration restores.
    savedVol = offVol;
    savedChg = offChg;
    savedDis = offDis;
}

void SimChannel::quitCalibration()
{
    // Unsaved nudges are forgotten, as after a power cycle.
    offVol = savedVol;
    offChg = savedChg;
    offDis = savedDis;
    calState = 0;
    calItem = -1;
    current = 0.0;
}

// Returns 1 while a run charges at a calibration current and 2 while it discharges. It returns 0
// with no run, or when item 0 or no item is selected.
int SimChannel::calibrationFunc() const
{
    if (calState != 1)
        return 0;
    if (calItem == 1 || calItem == 2)
        return 1;
    if (calItem == 3 || calItem == 4)
        return 2;
    return 0;
}

// A full cell takes no calibration charge and an empty one gives none. The charge is also clamped
// to 0..1 after each second.
void SimChannel::stepCalibration()
{
    if (calState != 1 || !cell)
        return;
    double i = 0.0;
    switch (calItem) {
    case 1: i = kCalMaxCur; break;
    case 2: i = kCalMinCur; break;
    case 3: i = -kCalMaxCur; break;
    case 4: i = -kCalMinCur; break;
    default: break;
    }
    if ((i > 0.0 && charge >= 1.0) || (i < 0.0 && charge <= 0.0))
        i = 0.0;
    current = i;
    charge = qBound(0.0, charge + i / (capacity * 3600.0), 1.0);
    netAh += i / 3600.0;
}
