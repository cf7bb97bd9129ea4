/*
 * Builds the JSON payloads and topic names that a station publishes: presence, per-channel
 * snapshots and run events. ChannelSnapshot::of captures a record together with capacities the
 * caller supplies, and sameAs lets the caller skip publishing when nothing visible changed. Run
 * events share a head of version, event name, sequence, channel and timestamp. runStoredFromFile
 * parses the channel's data file and sends the first run it holds.
 */
#include "labpayload.h"

#include "fileoperate.h"
#include "mainfunchandler.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// This must match the time text in the data file, otherwise the duration is left out.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

QString funcText(int func)
{
    switch (func) {
    case FuncCharge: return QStringLiteral("charge");
    case FuncDischarge: return QStringLiteral("discharge");
    case FuncCycle: return QStringLiteral("cycle");
    case FuncDiy1: return QStringLiteral("DIY1");
    case FuncDiy2: return QStringLiteral("DIY2");
    case FuncDiy3: return QStringLiteral("DIY3");
    case FuncBalance: return QStringLiteral("balance");
    // An unknown function gives an empty funcText rather than a number.
    default: return QString();
    }
}

QByteArray compact(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QJsonObject eventHead(const char *event, quint64 seq, int ch, qint64 ms)
{
    // JSON numbers are doubles, so the sequence and the millisecond stamp stay exact only while
    // below 2^53.
    return QJsonObject{{QStringLiteral("v"), LabPayload::kVersion},
                       {QStringLiteral("event"), QLatin1String(event)},
                       {QStringLiteral("seq"), double(seq)},
                       {QStringLiteral("ch"), ch},
                       {QStringLiteral("ts"), double(ms)}};
}

} // namespace

QString LabPayload::presenceTopic(const QString &station)
{
    return QStringLiteral("voltaryx/%1/presence").arg(station);
}

QString LabPayload::channelTopic(const QString &station, int ch)
{
    // The channel is padded to two digits: 7 gives ".../channel/07".
    return QStringLiteral("voltaryx/%1/channel/%2").arg(station).arg(ch, 2, 10, QLatin1Char('0'));
}

QString LabPayload::runTopic(const QString &station)
{
    return QStringLiteral("voltaryx/%1/run").arg(station);
}

QString LabPayload::lastRunTopic(const QString &station, int ch)
{
    return QStringLiteral("voltaryx/%1/lastrun/%2").arg(station).arg(ch, 2, 10, QLatin1Char('0'));
}

QByteArray LabPayload::presence(bool online, int channels)
{
    QJsonObject o{{QStringLiteral("v"), kVersion}, {QStringLiteral("online"), online},
                  {QStringLiteral("version"), QStringLiteral(VOLTARYX_VERSION)}};
    // The offline payload carries only v, online and version. The channel count and timestamp are
    // added only when online.
    if (online) {
        o.insert(QStringLiteral("channels"), channels);
        o.insert(QStringLiteral("ts"), double(QDateTime::currentMSecsSinceEpoch()));
    }
    return compact(o);
}

QString LabPayload::stateText(int state, int phase)
{
    switch (state) {
    case 0: return QStringLiteral("stop");
    case 1:
        switch (phase) {
        case 1: return QStringLiteral("charge");
        case 2: return QStringLiteral("discharge");
        case 3: return QStringLiteral("wait");
        // While running, the phase picks the word, and a phase other than 1 to 3 falls back to
        // "run".
        default: return QStringLiteral("run");
        }
    case 2: return QStringLiteral("PAUSE");
    // Any state outside 0 to 2, including the snapshot default of 3, reads "state".
    default: return QStringLiteral("state");
    }
}

QString LabPayload::phaseText(int phase)
{
    switch (phase) {
    case 1: return QStringLiteral("charging");
    case 2: return QStringLiteral("discharging");
    case 3: return QStringLiteral("waiting");
    default: return QString();
    }
}

ChannelSnapshot ChannelSnapshot::of(const CmdInfo &r, double chargeCap, double dischargeCap)
{
    // The capacities come from the caller, not from the reply record.
    ChannelSnapshot s;
    s.ch = r.ch;
    s.linkCnt = r.connectCnt;
    s.state = r.state;
    s.phase = r.phase;
    s.func = r.func;
    s.vol = r.vol;
    s.cur = r.cur;
    s.chargeCap = chargeCap;
    s.dischargeCap = dischargeCap;
    s.res = r.res;
    s.hour = r.hour;
    s.minute = r.minute;
    s.second = r.second;
    s.startTime = r.startTime;
    return s;
}

// Doubles are compared exactly, and linkCnt only by zero or non-zero: counting down from 50 to 49
// is no change, but reaching 0 is.
bool ChannelSnapshot::sameAs(const ChannelSnapshot &o) const
{
    // The link counter counts down between replies; only live or not shows.
    return ch == o.ch && (linkCnt != 0) == (o.linkCnt != 0) && state == o.state && phase == o.phase
        && func == o.func && vol == o.vol && cur == o.cur && chargeCap == o.chargeCap
        && dischargeCap == o.dischargeCap && res == o.res && hour == o.hour && minute == o.minute
        && second == o.second && startTime == o.startTime;
}

QByteArray ChannelSnapshot::toJson(qint64 ms) const
{
    // runTime is in seconds: 1 h 2 min 3 s gives 3723.
    QJsonObject o{{QStringLiteral("v"), LabPayload::kVersion},
                  {QStringLiteral("ch"), ch},
                  {QStringLiteral("link"), linkCnt != 0},
                  {QStringLiteral("linkCnt"), linkCnt},
                  {QStringLiteral("state"), state},
                  {QStringLiteral("stateText"), LabPayload::stateText(state, phase)},
                  {QStringLiteral("phase"), phase},
                  {QStringLiteral("phaseText"), LabPayload::phaseText(phase)},
                  {QStringLiteral("func"), func},
                  {QStringLiteral("funcText"), funcText(func)},
                  {QStringLiteral("vol"), vol},
                  {QStringLiteral("cur"), cur},
                  {QStringLiteral("chargeCap"), chargeCap},
                  {QStringLiteral("dischargeCap"), dischargeCap},
                  {QStringLiteral("res"), res},
                  {QStringLiteral("runTime"), hour * 3600 + minute * 60 + second},
                  {QStringLiteral("startTime"), double(startTime)},
                  {QStringLiteral("ts"), double(ms)}};
    return compact(o);
}

QByteArray LabPayload::runStarted(quint64 seq, const CmdInfo &s, qint64 ms)
{
    QJsonObject o = eventHead("started", seq, s.ch, ms);
    o.insert(QStringLiteral("func"), s.func);
    o.insert(QStringLiteral("funcText"), funcText(s.func));
    o.insert(QStringLiteral("startTime"), double(s.startTime));
    QJsonObject setup;
    // Every function value from FuncDiy1 to FuncDiy3 takes its setup from the first DIY step.
    // Other functions use the plain charge and discharge fields.
    if (s.func >= FuncDiy1 && s.func <= FuncDiy3) {
        const DiyStepInfo &d = s.diySteps[0];
        setup = {{QStringLiteral("chargingVol"), d.chargingVol},
                 {QStringLiteral("chargingCur"), d.chargingCur},
                 {QStringLiteral("endChargingCur"), d.endChargingCur},
                 {QStringLiteral("dischargingVol"), d.dischargingVol},
                 {QStringLiteral("dischargingCur"), d.dischargingCur},
                 {QStringLiteral("cycleEnable"), d.cycleEnable},
                 {QStringLiteral("cycleTimes"), d.cycleTimes},
                 {QStringLiteral("sleepTime"), d.sleepTime},
                 {QStringLiteral("replenishEnable"), d.replenishEnable},
                 {QStringLiteral("replenishVol"), d.replenishVol},
                 {QStringLiteral("cycleOrder"), d.cycleOrder}};
    } else {
        setup = {{QStringLiteral("chargingVol"), s.chargingVol},
                 {QStringLiteral("chargingCur"), s.chargingCur},
                 {QStringLiteral("endChargingCur"), s.endChargingCur},
                 {QStringLiteral("dischargingVol"), s.dischargingVol},
                 {QStringLiteral("dischargingCur"), s.dischargingCur}};
    }
    o.insert(QStringLiteral("setup"), setup);
    return compact(o);
}

QByteArray LabPayload::runEnded(quint64 seq, const CmdInfo &r, qint64 ms)
{
    QJsonObject o = eventHead("ended", seq, r.ch, ms);
    o.insert(QStringLiteral("func"), r.func);
    o.insert(QStringLiteral("funcText"), funcText(r.func));
    o.insert(QStringLiteral("startTime"), double(r.startTime));
    o.insert(QStringLiteral("runTime"), r.hour * 3600 + r.minute * 60 + r.second);
    return compact(o);
}

QByteArray LabPayload::runStored(quint64 seq, int ch, const HistoryRecord &h, qint64 ms)
{
    QJsonObject o = eventHead("stored", seq, ch, ms);
    o.insert(QStringLiteral("run"), h.runNo);
    o.insert(QStringLiteral("funcText"), h.funcName);
    o.insert(QStringLiteral("start"), h.startTimeText);
    o.insert(QStringLiteral("end"), h.endTimeText);
    // The duration is added only when both times parse. An end time before the start gives a
    // negative value.
    const QDateTime start = QDateTime::fromString(h.startTimeText, kTimeFormat);
    const QDateTime end = QDateTime::fromString(h.endTimeText, kTimeFormat);
    if (start.isValid() && end.isValid())
        o.insert(QStringLiteral("duration"), double(start.secsTo(end)));
    o.insert(QStringLiteral("setup"), QJsonObject{{QStringLiteral("chargingVol"), h.chargingVol},
                                                  {QStringLiteral("chargingCur"), h.chargingCur},
                                                  {QStringLiteral("dischargingVol"), h.dischargingVol},
                                                  {QStringLiteral("dischargingCur"), h.dischargingCur}});
    double chargeCap = 0.0;
    double dischargeCap = 0.0;
    QJsonArray steps;
    // The file holds the last procedure first; the payload lists them in
    // the order the tester ran them.
    for (auto it = h.devWorkData.crbegin(); it != h.devWorkData.crend(); ++it) {
        // Sub-function 1 adds to the charge total and 2 to the discharge total. Other steps are
        // listed but counted in neither.
        if (it->recSubFunc == 1)
            chargeCap += it->recCap;
        else if (it->recSubFunc == 2)
            dischargeCap += it->recCap;
        // The step time is whole minutes: 2 h 5 min gives 125.
        steps.append(QJsonObject{{QStringLiteral("main"), it->mainfuncNum},
                                 {QStringLiteral("sub"), it->recSubFunc},
                                 {QStringLiteral("minutes"), it->recHour * 60 + it->recMinute},
                                 {QStringLiteral("res"), it->recRes},
                                 {QStringLiteral("cap"), it->recCap}});
    }
    o.insert(QStringLiteral("chargeCap"), chargeCap);
    o.insert(QStringLiteral("dischargeCap"), dischargeCap);
    o.insert(QStringLiteral("steps"), steps);
    return compact(o);
}

QByteArray LabPayload::runStoredFromFile(quint64 seq, int ch, const QString &dataFile, qint64 ms)
{
    QString content;
    // An unreadable file and a file without runs both give an empty payload, which the caller can
    // test with isEmpty().
    if (!FileOperate::readText(content, dataFile))
        return QByteArray();
    const QList<HistoryRecord> runs = MainFuncHandler::parseHistory(content);
    if (runs.isEmpty())
        return QByteArray();
    // The first parsed run is the one at the top of the file.
    return runStored(seq, ch, runs.first(), ms);
}
