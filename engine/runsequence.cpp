// The reply-driven run sequence of each channel and the call supervision.
#include "mainfunchandler.h"

#include "filewriter.h"

#include <QDateTime>
#include <QDir>

#include <algorithm>
#include <memory>

namespace {

// Channel numbers run from 1 to kMaxChannel. Index 0 of the record arrays is never a channel, and
// handleReply treats it as nothing decoded.
bool validChannel(int ch)
{
    return ch >= 1 && ch <= kMaxChannel;
}

// Loop bound for the per-channel passes. A count of 150 becomes kMaxChannel, and a negative count
// becomes 0, so no channel is visited.
int boundedCount(int count)
{
    return std::clamp(count, 0, kMaxChannel);
}

// The parameter echo matches only when all five set values equal the ones sent. Any difference
// leaves the set-up command pending.
bool paramsEqual(const CmdInfo &a, const CmdInfo &b)
{
    return a.chargingVol == b.chargingVol && a.chargingCur == b.chargingCur
        && a.endChargingCur == b.endChargingCur && a.dischargingVol == b.dischargingVol
        && a.dischargingCur == b.dischargingCur;
}

} // namespace

// Dispatches one decoded reply of channel n by its command code, compares it with what the set
// record S waits for and moves S.cmd on. Command 2 is the resting state. A start goes 0
// (parameters), 1 (start), 8 (stamp), then 2. A download goes 9 (run time), 6 (records), then 2. A
// reply that does not match what S waits for leaves S as it was.
void MainFuncHandler::handleReply(CmdInfo *setInfoList, CmdInfo *devInfoList, int n, int workMode)
{
    // 0 means nothing was decoded; no channel's sequence may move on it.
    if (!validChannel(n))
        return;
    CmdInfo &S = setInfoList[n];
    CmdInfo &R = devInfoList[n];

    switch (R.cmd) {
    case 0:
        writeLog(n, handleParamEcho(S, R, workMode), QString());
        break;
    case 2:
        if (S.cmd == 1)
            writeLog(n, handleStatus(S, R), QString());
        break;
    // A channel-number change names the old channel in oldCh. Only a channel still waiting with
    // command 4 is returned to rest and has its reply record cleared.
    case 4: {
        const int m = R.oldCh;
        if (validChannel(m) && setInfoList[m].cmd == 4) {
            clearReplyRecord(devInfoList[m]);
            qCDebug(lcEngine) << "set channel num success !";
            setInfoList[m].cmd = 2;
            setInfoList[m].newCh = 0;
            R.oldCh = 0;
        }
        break;
    }
    case 5:
        // Only the first DIY step is compared; a mismatch keeps command 5 in place.
        if (S.cmd == 5 && diyStepEqual(S.diySteps[0], R.diySteps[0])) {
            S.cmd = 2;
            qCDebug(lcEngine) << "set diy functions success !";
        }
        break;
    case 6:
        // Records are taken only in order. With S.recNo 3, a reply for record 2 is ignored, and a
        // reply for record 3 is stored and moves S.recNo to 4, until makeWorkData reports the last
        // record.
        if (S.cmd == 6 && R.recNo == S.recNo) {
            const bool last = makeWorkData(R, workData);
            // A packet that could not be stored is asked for again.
            if (!saveWorkData(n, workData))
                break;
            if (!last) {
                S.recNo = static_cast<quint16>(R.recNo + 1);
            } else {
                // The download is complete. Clearing the owed flag lets startBlocked accept a new
                // run on this channel.
                S.cmd = 2;
                downloadOwed[n] = false;
                emit runStored(static_cast<quint16>(n));
            }
        }
        break;
    case 7:
        writeLog(n, handleDiyReadback(S, devInfoList, n), QString());
        break;
    case 8: {
        QString log = QStringLiteral("接收到戳回传");
        if (S.cmd == 8) {
            log += QStringLiteral(",收发命令比对成功");
            if (R.startTime == S.startTime) {
                log += QStringLiteral(",收发数据比对成功");
                // A stamp for an adopted run opens the header from adoptedRun's stored set values.
                // No start is signalled and a pending stop is not acted on.
                if (adopting[n]) {
                    adopting[n] = false;
                    openRunHeader(n, adoptedRun(n, R));
                    S.cmd = 2;
                    writeLog(n, log, QString());
                    break;
                }
                openRunHeader(n, R);
                S.cmd = 2;
                // The run may end before a housekeeping tick sees it
                // running; its header is open now, so its end is looked for.
                runEndLatch[n] = false;
                // A stop pressed while the stamp was under way becomes a stop command now that the
                // run has its header.
                if (stopAfterStamp[n]) {
                    stopAfterStamp[n] = false;
                    S.cmd = 1;
                    S.state = 0;
                }
                emit sendStartChannel(static_cast<quint16>(n));
            }
        }
        writeLog(n, log, QString());
        break;
    }
    case 9:
        if (S.cmd == 9) {
            // The tester's own stamp; after a restart the local one is 0.
            S.startTime = R.startTime;
            // The run time answer starts the download at record 1.
            S.cmd = 6;
            S.recNo = 1;
            qCDebug(lcEngine) << "获取运行时间完成：" << R.workTime;
        }
        break;
    default:
        break;
    }
}

// Handles the echo of set-up parameters. Outside workMode 0, a matching echo only returns the
// channel to rest. In workMode 0, a selected channel not yet running is switched to start unless
// startBlocked refuses it. A channel reported running keeps command 0.
QString MainFuncHandler::handleParamEcho(CmdInfo &S, const CmdInfo &R, int workMode)
{
    QString log = QStringLiteral("回传设置运行数据");
    if (S.cmd != 0)
        return log;
    if (!paramsEqual(S, R))
        return log + QStringLiteral(",收发比对失败");
    log += QStringLiteral(",收发比对成功");
    if (workMode != 0) {
        S.cmd = 2;
    } else if (!S.selected) {
        log += QStringLiteral(", 异常未选中状态!");
    } else if (R.state != 1) {
        const int n = S.ch;
        const QString blocked = validChannel(n) ? startBlocked(n, S, R) : QString();
        if (!blocked.isEmpty()) {
            addNotice(QStringLiteral("warning"), blocked);
            // startBlocked may have queued a download (command 9); only a set-up left untouched is
            // sent back to rest.
            if (S.cmd == 0)
                S.cmd = 2;
            return log;
        }
        S.cmd = 1;
        S.state = 1;
        qCDebug(lcEngine) << "智能模式设置参数完毕，即将启动...";
        log += QStringLiteral(", 转为启动!");
    }
    return log;
}

// Checks a start or stop echo, state first and then function. A confirmed start is stamped and
// moves to command 8; a confirmed stop leaves the command as it was.
QString MainFuncHandler::handleStatus(CmdInfo &S, const CmdInfo &R)
{
    QString log = QStringLiteral("接收到启动回传");
    if (R.state != S.state)
        return log + QStringLiteral(",start check fail,function check fail,收发比对失败");
    log += QStringLiteral(",start check success");
    if (R.func != S.func)
        return log + QStringLiteral(",function check fail,收发比对失败");
    log += QStringLiteral(",function check success,收发比对成功");
    if (R.state == 1) {
        createTimePostMark(S.startTime);
        // This stamp is for a run started here, so any earlier adoption of the channel no longer
        // applies.
        adopting[S.ch < kFileCount ? S.ch : 0] = false;
        S.cmd = 8;
        S.state = 0;
        log += QStringLiteral(",启动,转为发时间戳");
    } else {
        log += QStringLiteral(",停止");
    }
    return log;
}

// Reads back DIY functions one per reply. Each reply is stored, compared with the local function
// file and reported through sendGetDiyDataResult, whether or not the local read succeeded.
QString MainFuncHandler::handleDiyReadback(CmdInfo &S, CmdInfo *devInfoList, int n)
{
    QString log = QStringLiteral("回传自定义功能数据");
    if (S.cmd != 7)
        return log + QStringLiteral(",回传自定义命令比对失败");
    log += QStringLiteral(",回传自定义命令比对成功");
    const CmdInfo &R = devInfoList[n];
    const quint8 f = R.diySteps[1].diyFunc;
    if (f != S.diySteps[1].diyFunc)
        return log + QStringLiteral(",回传自定义功能编号比对失败");
    log += QStringLiteral(",回传自定义功能编号比对成功");

    storeDiyReadback(devInfoList, n);
    bool result = false;
    DiyStepInfo local;
    if (readDiyFunction(n, f, local)) {
        log += QStringLiteral(",提取本地数据成功");
        result = diyStepEqual(R.diySteps[1], local);
        if (result)
            log += QStringLiteral(",自定义功能数据比对成功");
        qCDebug(lcEngine).noquote() << "通道 <" << n << " 自定义功能" << f << " > 核对本地自定义数据结果 为"
                                    << (result ? "true" : "false");
    }
    // Steps through the functions 4, 5 and 6. After 6 the next number, 7, exceeds 6, so the number
    // returns to 4 and the channel rests.
    if (S.diySteps[1].diyFunc + 1 <= 6) {
        S.diySteps[1].diyFunc = static_cast<quint8>(S.diySteps[1].diyFunc + 1);
    } else {
        S.diySteps[1].diyFunc = 4;
        S.cmd = 2;
        log += QStringLiteral(",回传自定义数据结束");
    }
    emit sendGetDiyDataResult(static_cast<quint16>(n), f, result);
    return log;
}

// Queues a start (command 1, state 1) on each selected channel that startBlocked accepts and
// returns true when none was queued. Each refusal sets startRefused and adds a notice.
bool MainFuncHandler::startSelectedChannels(CmdInfo *setInfoList, const CmdInfo *devInfoList, int count)
{
    const int n = boundedCount(count);
    bool queued = false;
    refusedStart = false;
    for (int ch = 1; ch <= n; ++ch) {
        CmdInfo &S = setInfoList[ch];
        if (!S.selected)
            continue;
        if (S.state == 1 && devInfoList[ch].state == 1)
            break;
        const QString blocked = startBlocked(ch, S, devInfoList[ch]);
        if (!blocked.isEmpty()) {
            refusedStart = true;
            addNotice(QStringLiteral("warning"), blocked);
            continue;
        }
        S.cmd = 1;
        S.state = 1;
        stopAfterStamp[ch] = false;
        queued = true;
    }
    return !queued;
}

QString MainFuncHandler::startBlocked(int ch, CmdInfo &S, const CmdInfo &R)
{
    // A new run overwrites the tester's records of the last one: it may
    // start only once that run is on disk, not merely handed to the writer.
    if (FileWriter *w = FileWriter::ifStarted(); w && w->busyWith(ch))
        w->settle();
    // A run not stored has its download queued here, so the refused start can succeed once that
    // download has stored it.
    if (runNotStored(ch, R)) {
        queueDownload(ch, S);
        return QStringLiteral("channel %1: its last run is not stored yet and is being downloaded, "
                              "start it again when that is done !")
            .arg(ch);
    }
    QString why;
    if (!hasRoomForRun(ch, &why))
        return QStringLiteral("channel %1: no room to store a new run, %2 !").arg(ch).arg(why);
    return QString();
}

// True while a download is owed, or while the tester is not running and the run directory still
// shows this channel's header open.
bool MainFuncHandler::runNotStored(int ch, const CmdInfo &R)
{
    if (!validChannel(ch))
        return false;
    return downloadOwed[ch] || (R.state != 1 && isRunOpen(ch));
}

void MainFuncHandler::queueDownload(int ch, CmdInfo &S)
{
    if (!validChannel(ch))
        return;
    downloadOwed[ch] = true;
    // The latch keeps checkRunEnd from queueing the same end again at later ticks.
    runEndLatch[ch] = true;
    resumeWhenHeard[ch] = false;
    // A download already at command 9 or 6 keeps its place rather than starting again from record
    // 1.
    if (S.cmd != 9 && S.cmd != 6)
        S.cmd = 9;
}

// Clears the latches only. At the next checkRunEnd, every stopped channel with an open header is
// queued again and every running one has its header looked for again. downloadOwed stays set, so
// no second runEnded is emitted.
void MainFuncHandler::resumeDownloads()
{
    std::fill(std::begin(runEndLatch), std::end(runEndLatch), false);
    std::fill(std::begin(resumeWhenHeard), std::end(resumeWhenHeard), false);
    std::fill(std::begin(headerSeen), std::end(headerSeen), false);
}

// Returns true when no channel is selected. Channels that are downloading or stamping are not sent
// a stop.
bool MainFuncHandler::stopSelectedChannels(CmdInfo *setInfoList, int count)
{
    const int n = boundedCount(count);
    bool any = false;
    for (int ch = 1; ch <= n; ++ch) {
        CmdInfo &S = setInfoList[ch];
        if (!S.selected)
            continue;
        any = true;
        // An ended run is downloaded whatever is pressed: the tester never
        // confirms a stop of a run that no longer runs, and a new run would
        // overwrite its records.
        if (downloadOwed[ch] || S.cmd == 9 || S.cmd == 6) {
            addNotice(QStringLiteral("info"),
                      QStringLiteral("channel %1: its run has ended and is being downloaded, nothing to stop").arg(ch));
            continue;
        }
        // The start stamp gives the run its header; the stop follows it.
        if (S.cmd == 8) {
            stopAfterStamp[ch] = true;
            continue;
        }
        S.cmd = 1;
        S.state = 0;
    }
    return !any;
}

// Starts the DIY read-back from function 4 on every channel up to count, selected or not.
void MainFuncHandler::requestDiyReadback(int count, CmdInfo *setInfoList)
{
    const int n = boundedCount(count);
    for (int ch = 1; ch <= n; ++ch) {
        setInfoList[ch].cmd = 7;
        setInfoList[ch].diySteps[1].diyFunc = 4;
    }
}

void MainFuncHandler::takeWriteFailures(CmdInfo *setInfoList, int count)
{
    FileWriter *w = FileWriter::ifStarted();
    if (!w)
        return;
    const QStringList failed = w->takeFailures();
    if (failed.isEmpty())
        return;
    QStringList paths;
    for (const QString &path : failed)
        paths << QStringLiteral("./") + QDir::current().relativeFilePath(path);
    paths.removeDuplicates();
    addNotice(QStringLiteral("error"),
              QStringLiteral("%1 could not be written; every open run is downloaded again from what is on disk").arg(paths.join(QStringLiteral(", "))));
    // What the writer dropped was made on top of the failed write: the files
    // are read again, and every open run and download begins again from
    // what is on disk.
    resumeDownloads();
    if (!setInfoList)
        return;
    // Each channel with an owed download starts it again from the run time request and record 1.
    for (int ch = 1; ch <= boundedCount(count); ++ch) {
        if (downloadOwed[ch]) {
            setInfoList[ch].cmd = 9;
            setInfoList[ch].recNo = 1;
        }
    }
}

// For each channel up to count, a running channel clears its end latch and has its header looked
// for once per run. A stopped channel whose latch is clear and whose run directory section shows
// an open header gets its download queued. The latch then holds until the channel runs again or
// resumeDownloads clears it.
void MainFuncHandler::checkRunEnd(int count, CmdInfo *setInfoList, const CmdInfo *devInfoList)
{
    const int n = boundedCount(count);
    takeWriteFailures(setInfoList, n);
    // Read at most once per tick, however many channels stopped together.
    QStringList sections;
    bool directoryOk = false;
    for (int ch = 1; ch <= n; ++ch) {
        const CmdInfo &R = devInfoList[ch];
        if (R.state == 1) {
            runEndLatch[ch] = false;
            // Only a status reply says a work run: a calibrating channel
            // says state 1 too.
            // Looked for once a run, not at every tick.
            if (!headerSeen[ch] && setInfoList[ch].cmd == 2 && R.cmd == 2) {
                if (sections.isEmpty())
                    sections = runDirectorySections(directoryOk);
                // A section whose ':' sits after its first character counts as an open header.
                headerSeen[ch] = directoryOk && sections.at(ch).indexOf(QLatin1Char(':')) > 0;
                // An unreadable directory could take no header either.
                if (directoryOk && !headerSeen[ch])
                    adoptRun(ch, setInfoList[ch]);
            }
            continue;
        }
        headerSeen[ch] = false;
        // After superviseCall has given up, the first reply with a nonzero connectCnt clears the
        // latch, so the end is queued again below.
        if (resumeWhenHeard[ch] && R.connectCnt != 0) {
            resumeWhenHeard[ch] = false;
            runEndLatch[ch] = false;
        }
        // A state other than 0, or phase 3, is not latched, so the channel is looked at again next
        // tick.
        if (runEndLatch[ch] || R.state != 0 || R.phase == 3)
            continue;
        if (sections.isEmpty())
            sections = runDirectorySections(directoryOk);
        if (sections.at(ch).indexOf(QLatin1Char(':')) > 0) {
            // A download begun again (reconnection, a channel heard again)
            // is the same ended run.
            const bool known = downloadOwed[ch];
            queueDownload(ch, setInfoList[ch]);
            if (!known)
                emit runEnded(static_cast<quint16>(ch));
        }
        // Latched even when no header is open, so each stop costs at most one directory read for
        // this channel.
        runEndLatch[ch] = true;
    }
}

// Stamps now and marks the channel adopting, so the stamp echo in handleReply opens the header
// from adoptedRun instead of from the echoed reply.
void MainFuncHandler::adoptRun(int ch, CmdInfo &S)
{
    addNotice(QStringLiteral("warning"),
              QStringLiteral("channel %1 is running a run that has no header (the program stopped before the run's "
                             "start was stamped); it is stamped now, so that its records are kept")
                  .arg(ch));
    createTimePostMark(S.startTime);
    adopting[ch] = true;
    S.cmd = 8;
    S.state = 0;
}

CmdInfo MainFuncHandler::adoptedRun(int ch, const CmdInfo &R)
{
    // The tester reports the function, not the set values: they come from
    // the set-up last stored for the channel, when it is of that function.
    CmdInfo h = R;
    h.chargingVol = h.chargingCur = h.dischargingVol = h.dischargingCur = 0.0;
    if (R.func >= FuncDiy1 && R.func <= FuncDiy3) {
        DiyStepInfo d;
        h.diySteps[0] = readDiyFunction(ch, R.func, d) ? d : DiyStepInfo();
        return h;
    }
    // loadProfessionData fills records by channel index, so a whole kFileCount array is loaded to
    // read stored[ch]. When the stored function differs from the reported one, the set values stay
    // 0.
    std::unique_ptr<CmdInfo[]> stored(new CmdInfo[kFileCount]);
    loadProfessionData(ch, stored.get());
    if (stored[ch].func == R.func) {
        h.chargingVol = stored[ch].chargingVol;
        h.chargingCur = stored[ch].chargingCur;
        h.dischargingVol = stored[ch].dischargingVol;
        h.dischargingCur = stored[ch].dischargingCur;
    }
    return h;
}

void MainFuncHandler::createTimePostMark(quint32 &stamp)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Seconds since the epoch. A time of 2147483647 seconds or more is stored as 0.
    stamp = now >= 2147483647 ? 0 : static_cast<quint32>(now);
    qCDebug(lcEngine) << "start create timePostMark : " << stamp;
}

// Called for each call of a channel. A reply carrying another channel number is only logged.
void MainFuncHandler::superviseCall(CmdInfo &S, const CmdInfo &R)
{
    if (R.ch != S.ch) {
        writeLog(S.ch, QStringLiteral("通道号异常！本机: %1 -- 设备: %2").arg(S.ch).arg(R.ch),
                 QStringLiteral("无法尝试呼叫通道 %1").arg(S.ch));
        return;
    }
    const int ch = S.ch;
    if (ch < 0 || ch >= kFileCount)
        return;
    // Whatever replaced an owed download (a set-up, a read-back after a
    // reconnection) gives way; the download begins again from its start.
    if (downloadOwed[ch] && S.cmd != 9 && S.cmd != 6)
        S.cmd = 9;
    // Counts consecutive calls answered with connectCnt 0, and any nonzero connectCnt resets the
    // count. After 200 in a row, the channel returns to command 2 and a pending stop is dropped.
    // An owed download becomes resumeWhenHeard, which checkRunEnd turns back into a download once
    // the channel answers.
    if (R.connectCnt != 0)
        callMissCount[ch] = 0;
    else if (callMissCount[ch] < kCallMissLimit)
        ++callMissCount[ch];
    if (callMissCount[ch] >= kCallMissLimit) {
        S.cmd = 2;
        // The count starts over, so another 200 misses are needed before the next reset.
        callMissCount[ch] = 0;
        stopAfterStamp[ch] = false;
        if (downloadOwed[ch]) {
            downloadOwed[ch] = false;
            resumeWhenHeard[ch] = true;
        }
        writeLog(ch, QStringLiteral("尝试呼叫通道 : %1").arg(ch), QString());
    }
}
