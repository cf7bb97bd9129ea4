/*
 * Keeps the engine's text files: the configuration, per-channel DIY step and profession settings,
 * the DIY names, a run directory (data file 0) with one '+' section per channel, per-channel data
 * files in which each run is a '+' section of a header followed by '/' entries, and per-channel
 * logs. Construction names the files, removes stale temporaries, repairs the configuration and run
 * directory, and creates missing defaults. Reads go through readBounded() with size limits; data
 * and setting writes are mostly queued through fileOperate.queueWrite with the channel as tag.
 * openRunHeader() opens a run's header, saveWorkData() prepends downloaded records and closes it;
 * problems reach the operator as notices.
 */
#include "mainfunchandler.h"

#include "filewriter.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString kMaxKey = QStringLiteral("MAX_CHANNEL-");
const QString kSpeedKey = QStringLiteral("SPEED-");
const QString kCurTag = QStringLiteral("CUR");

QString intText(qint64 v, int width, QChar fill)
{
    // Right-aligned in width with fill; longer numbers are never cut, so intText(1234, 3, '0')
    // gives "1234".
    return QStringLiteral("%1").arg(v, width, 10, fill);
}

QString fixText(double v, int width, int precision, QChar fill)
{
    // Fixed-point with precision decimals padded to width, e.g. fixText(8.4, 6, 3, '0') gives
    // "08.400".
    return QStringLiteral("%1").arg(v, width, 'f', precision, fill);
}

QString zero3(qint64 v)
{
    return intText(v, 3, QLatin1Char('0'));
}

QString channelTag(int ch)
{
    return QStringLiteral("CH") + zero3(ch);
}

// Gives "+CH001+CH002..." up to kMaxChannel; split on '+', section 0 is empty and section i is
// channel i, which is how every reader of the directory indexes it.
QString freshRunDirectory()
{
    QString text;
    for (int ch = 1; ch <= kMaxChannel; ++ch)
        text += QLatin1Char('+') + channelTag(ch);
    return text;
}

// n characters after the first key; a null string when the key is absent.
QString textAfter(const QString &content, const QString &key, int n)
{
    const int at = content.indexOf(key);
    if (at < 0)
        return QString();
    // Fewer than n characters come back when the content ends sooner.
    return content.mid(at + key.size(), n);
}

// Decimal number; 0 when it does not convert or is negative.
int plainNumber(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // For "032" this gives 32; "-5", "x" and an empty string all give 0.
    return ok && v > 0 ? v : 0;
}

// The run of digits following the first "CUR" of text, -1 without one.
// Reading every digit keeps run numbers of four digits and more intact.
int runNumberIn(const QString &text)
{
    const int at = text.indexOf(kCurTag);
    if (at < 0)
        return -1;
    int i = at + kCurTag.size();
    const int start = i;
    // At most nine digits are taken so the value fits in an int: "CUR0123" gives 123, while "CUR"
    // followed by a letter gives -1.
    while (i < text.size() && i - start < 9 && text.at(i).isDigit())
        ++i;
    if (i == start)
        return -1;
    return text.mid(start, i - start).toInt();
}

// Values above limit are rejected instead of being cut down by the cast, so "300" for an 8-bit
// field fails the parse.
template <typename T>
bool toUnsigned(const QString &text, T &out, uint limit)
{
    bool ok = false;
    const uint v = text.trimmed().toUInt(&ok);
    if (!ok || v > limit)
        return false;
    out = static_cast<T>(v);
    return true;
}

// A non-finite result is rejected and out keeps its old value, so a field never turns into
// infinity or NaN.
bool toFinite(const QString &text, double &out)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

// Tolerant field readers for the history: a bad field reads as 0.
double doubleOr0(const QStringList &f, int i)
{
    double v = 0.0;
    if (i < f.size() && toFinite(f.at(i), v))
        return v;
    return 0.0;
}

uint uintOr0(const QString &text, uint limit)
{
    bool ok = false;
    const uint v = text.trimmed().toUInt(&ok);
    // Clamped rather than rejected: "70000" with limit 65535 reads as 65535, and a non-number
    // reads as 0.
    return ok ? std::min(v, limit) : 0;
}

QString fieldOrEmpty(const QStringList &f, int i)
{
    return i < f.size() ? f.at(i) : QString();
}

// Builds "DIYnn" with nn = fn - 3 (functions 4..6 become DIY01..DIY03), then twelve bracketed
// fields in the order readDiyFunction() parses them: function, cycle flag, cycle count, sleep,
// replenish flag, replenish voltage, cycle order, charge voltage, charge current, end current,
// discharge voltage, discharge current.
QString diyEntry(const DiyStepInfo &d, int fn)
{
    const QChar sp(' ');
    auto br = [](const QString &s) { return QLatin1Char('[') + s + QLatin1Char(']'); };
    return QStringLiteral("DIY") + intText(fn - 3, 2, QLatin1Char('0')) + br(intText(fn, 1, sp))
        + br(intText(d.cycleEnable ? 1 : 0, 1, sp)) + br(intText(d.cycleTimes, 5, sp))
        + br(intText(d.sleepTime, 5, sp)) + br(intText(d.replenishEnable ? 1 : 0, 1, sp))
        + br(fixText(d.replenishVol, 6, 3, sp)) + br(intText(d.cycleOrder, 2, sp))
        + br(fixText(d.chargingVol, 6, 3, sp)) + br(fixText(d.chargingCur, 5, 2, sp))
        + br(fixText(d.endChargingCur, 5, 2, sp)) + br(fixText(d.dischargingVol, 6, 3, sp))
        + br(fixText(d.dischargingCur, 5, 2, sp));
}

// fn must be 4..6; it selects index fn - 4 of both voltage tables.
DiyStepInfo defaultDiyStep(int fn)
{
    static const double chargeVol[3] = {8.4, 11.2, 16.8};
    static const double dischargeVol[3] = {5.4, 7.2, 10.8};
    DiyStepInfo d;
    d.diyFunc = static_cast<quint8>(fn);
    d.cycleEnable = true;
    d.cycleTimes = 1;
    d.sleepTime = 1;
    d.replenishEnable = false;
    d.replenishVol = 0.0;
    d.cycleOrder = 12;
    d.chargingVol = chargeVol[fn - 4];
    d.chargingCur = 1.5;
    d.endChargingCur = 0.2;
    d.dischargingVol = dischargeVol[fn - 4];
    d.dischargingCur = 1.5;
    return d;
}

// The leading comma puts the function in field 1 and the six values in fields 2..7 after a split
// on ',', the positions and order loadProfessionData() reads them in.
QString professionText(const CmdInfo &r)
{
    const QChar z('0');
    return QLatin1Char(',') + intText(r.func, 2, z) + QLatin1Char(',') + fixText(r.balanceVol, 6, 3, z)
        + QLatin1Char(',') + fixText(r.chargingVol, 6, 3, z) + QLatin1Char(',') + fixText(r.chargingCur, 5, 2, z)
        + QLatin1Char(',') + fixText(r.dischargingVol, 6, 3, z) + QLatin1Char(',')
        + fixText(r.dischargingCur, 5, 2, z) + QLatin1Char(',') + fixText(r.endChargingCur, 5, 2, z);
}

const QString kDefaultDiyNames[3] = {QStringLiteral("自定义 06"), QStringLiteral("自定义 08"),
                                     QStringLiteral("自定义 012")};

bool validChannel(int ch)
{
    return ch >= 1 && ch <= kMaxChannel;
}

bool validFileIndex(int ch)
{
    return ch >= 0 && ch < MainFuncHandler::kFileCount;
}

int boundedCount(int count)
{
    return std::clamp(count, 0, kMaxChannel);
}

} // namespace

MainFuncHandler::MainFuncHandler(QObject *parent)
    : QObject(parent)
{
    for (int i = 0; i < 3; ++i)
        diyNames[i] = kDefaultDiyNames[i];
    // initFiles() must run first: it sets the file names createDefaultFiles() checks.
    initFiles();
    createDefaultFiles();
}

MainFuncHandler::~MainFuncHandler()
{
    FileOperate::settle();
}


// Wraps one reply into a WorkData holding exactly that one record; the end time is start time plus
// workTime seconds, summed in 64 bits. Returns whether this packet is the run's last.
bool MainFuncHandler::makeWorkData(const CmdInfo &reply, WorkData &w)
{
    w.func = reply.recMainFunc;
    w.startTimeText = QDateTime::fromSecsSinceEpoch(reply.startTime).toString(kTimeFormat);
    w.endTimeText = QDateTime::fromSecsSinceEpoch(qint64(reply.startTime) + qint64(reply.workTime))
                        .toString(kTimeFormat);
    DevWorkData d;
    d.mainfuncNum = reply.recMainFunc;
    d.recNo = reply.recNo;
    d.recSubFunc = reply.recSubFunc;
    d.recRes = reply.recRes;
    d.recHour = reply.recHour;
    d.recMinute = reply.recMinute;
    d.recCap = reply.recCap;
    w.devWorkData.clear();
    w.devWorkData.append(d);
    w.recLast = reply.recLast;
    qCDebug(lcEngine) << "dev.cap :" << reply.recCap << " --- gdrd.cap :" << d.recCap;
    qCDebug(lcEngine) << "w.devWorkData.mainfuncNum : " << w.devWorkData.last().mainfuncNum;
    return w.recLast;
}

void MainFuncHandler::clearReplyRecord(CmdInfo &r)
{
    r.vol = 0.0;
    r.cur = 0.0;
    r.res = 0.0;
    r.cap = 0.0;
    r.hour = 0;
    r.minute = 0;
    r.state = 3;
    r.connectCnt = 0;
    r.funcName.clear();
    r.startTimeText.clear();
}

bool MainFuncHandler::anyChannelOnline(const CmdInfo *devInfoList, int count)
{
    // Channel slots start at index 1; slot 0 is never checked.
    const int n = boundedCount(count);
    for (int ch = 1; ch <= n; ++ch) {
        if (devInfoList[ch].connectCnt != 0)
            return true;
    }
    return false;
}

void MainFuncHandler::setAllOffline(CmdInfo *devInfoList, int count)
{
    const int n = boundedCount(count);
    for (int ch = 1; ch <= n; ++ch)
        devInfoList[ch].connectCnt = 0;
}

void MainFuncHandler::loadDiyFunctions(int ch, CmdInfo *devInfoList)
{
    if (!validFileIndex(ch))
        return;
    for (int fn = 4; fn <= 6; ++fn) {
        // diySteps[fn - 2] holds function fn, so slots 2..4 hold functions 4..6; a slot is
        // overwritten only when its whole entry parsed, otherwise it keeps what it had.
        DiyStepInfo &slot = devInfoList[ch].diySteps[fn - 2];
        DiyStepInfo block = slot;
        if (!readDiyFunction(ch, fn, block))
            continue;
        slot = block;
        qCDebug(lcEngine) << " chargingVoltage : " << slot.chargingVol;
    }
}

void MainFuncHandler::storeDiyReadback(CmdInfo *devInfoList, int ch)
{
    if (!validChannel(ch))
        return;
    CmdInfo &r = devInfoList[ch];
    // The block in diySteps[1] is copied into the slot of the function it names (4..6 into slots
    // 2..4), while that slot keeps its own function number and name.
    const DiyStepInfo &src = r.diySteps[1];
    if (src.diyFunc < 4 || src.diyFunc > 6) {
        qCDebug(lcEngine) << "赋值 DIY 数据异常 !";
        return;
    }
    DiyStepInfo &dst = r.diySteps[src.diyFunc - 2];
    const quint8 func = dst.diyFunc;
    const QString name = dst.diyName;
    dst = src;
    dst.diyFunc = func;
    dst.diyName = name;
}

bool MainFuncHandler::diyStepEqual(const DiyStepInfo &a, const DiyStepInfo &b)
{
    // Every step field is compared except the name.
    return a.diyFunc == b.diyFunc && a.cycleEnable == b.cycleEnable && a.cycleTimes == b.cycleTimes
        && a.sleepTime == b.sleepTime && a.replenishEnable == b.replenishEnable
        && a.replenishVol == b.replenishVol && a.cycleOrder == b.cycleOrder && a.chargingVol == b.chargingVol
        && a.chargingCur == b.chargingCur && a.endChargingCur == b.endChargingCur
        && a.dischargingVol == b.dischargingVol && a.dischargingCur == b.dischargingCur;
}


// A missing file counts as empty and succeeds; the run directory (file 0) is read with its own
// limit instead of the data file limit.
bool MainFuncHandler::readExisting(const QString &path, QString &content)
{
    content.clear();
    if (!FileOperate::exists(path))
        return true;
    const qint64 limit = path == dataFileNames[0] ? kRunDirectoryLimit : kDataFileLimit;
    if (readBounded(path, content, limit))
        return true;
    qCDebug(lcEngine) << "文件无法读取, 不改写 :" << path;
    return false;
}

// Reads at most limit bytes; a larger file is refused unread and left as it
// is, and the operator hears of it once per file and size.
bool MainFuncHandler::readBounded(const QString &path, QString &content, qint64 limit)
{
    const qint64 n = FileOperate::size(path);
    if (n > limit) {
        if (firstNoticeOf(path, n))
            addNotice(QStringLiteral("error"),
                      QStringLiteral("%1 is too large (%2 bytes) and was not read; the file is left as it is")
                          .arg(path)
                          .arg(n));
        return false;
    }
    return fileOperate.readAll(content, path, limit);
}

QString MainFuncHandler::setAside(const QString &path, const QString &reason)
{
    // The returned name is empty when the move failed; callers then leave the file in place and
    // write nothing over it.
    const QString aside = FileOperate::moveAside(path, reason);
    if (aside.isEmpty())
        addNotice(QStringLiteral("error"), QStringLiteral("%1 cannot be read and cannot be moved aside").arg(path));
    return aside;
}

void MainFuncHandler::addNotice(const QString &level, const QString &message)
{
    qCDebug(lcEngine).noquote() << level << message;
    // Notices stay queued until takeNotices() swaps them out; noticeAdded fires once per notice.
    notices.append({level, message});
    emit noticeAdded();
}

QList<MainFuncHandler::Notice> MainFuncHandler::takeNotices()
{
    QList<Notice> out;
    out.swap(notices);
    return out;
}

void MainFuncHandler::removeStaleTemporaries()
{
    // The names of the files written here, handed with the three folders to
    // FileOperate::removeStaleTemporaries.
    static const QRegularExpression own(
        QStringLiteral("^(zqconfig|zqdata[0-9]{3}|zqdiy[0-9]{2}|zqprofession[0-9]{3}|zqdiyNames)\\.txt$"));
    // Only what is older than the first engine of this process: the
    // window's engine may be rewriting a file while another window starts
    // an engine of its own.
    static const QDateTime processStart = QDateTime::currentDateTime();
    const QStringList removed = FileOperate::removeStaleTemporaries(
        {QStringLiteral("."), QStringLiteral("w_data"), QStringLiteral("w_work")}, own, processStart);
    for (const QString &path : removed)
        qCDebug(lcEngine) << "removed stale temporary :" << path;
}

// An empty or garbled configuration would leave the program with no
// channels for good: it is set aside and the defaults are written.
void MainFuncHandler::repairConfig()
{
    // A valid file holds both keys with exactly three and five digits, as the defaults
    // "MAX_CHANNEL-032;SPEED-00050" do.
    static const QRegularExpression count(QStringLiteral("MAX_CHANNEL-[0-9]{3}"));
    static const QRegularExpression period(QStringLiteral("SPEED-[0-9]{5}"));
    const QString defaults = QStringLiteral("MAX_CHANNEL-032;SPEED-00050");
    if (!FileOperate::exists(configFileName)) {
        if (fileOperate.writeAll(defaults, configFileName))
            qCDebug(lcEngine) << "creator zqconfig.txt success !";
        return;
    }
    QString content;
    const bool read = readBounded(configFileName, content, kSmallFileLimit);
    // An unread file within the limit could not be opened and is kept; an unread file over the
    // limit falls through and is treated as damaged.
    if (!read && FileOperate::size(configFileName) <= kSmallFileLimit)
        return; // cannot be opened: leave it
    if (read && content.contains(count) && content.contains(period))
        return;
    QString message = QStringLiteral("configuration file %1 was empty or damaged and has been rewritten with the "
                                     "defaults (32 channels, 50 ms)")
                          .arg(configFileName);
    // An empty file is overwritten directly; a non-empty one is first moved aside, and when that
    // fails nothing is written.
    if (FileOperate::size(configFileName) > 0) {
        const QString aside = setAside(configFileName, QStringLiteral("damaged"));
        if (aside.isEmpty())
            return;
        message += QStringLiteral("; the old one is kept as %1").arg(aside);
    }
    if (fileOperate.writeAll(defaults, configFileName))
        addNotice(QStringLiteral("warning"), message);
}

void MainFuncHandler::checkRunDirectory()
{
    const QString &dir = dataFileNames[0];
    if (!FileOperate::exists(dir)) {
        fileOperate.writeAll(freshRunDirectory(), dir);
        return;
    }
    QString content;
    // An oversized directory is not read at all and goes straight to the rebuild below.
    const bool tooLarge = FileOperate::size(dir) > kRunDirectoryLimit;
    if (!tooLarge && !fileOperate.readAll(content, dir, kRunDirectoryLimit)) {
        qCDebug(lcEngine) << "数据目录文件无法读取 :" << dir;
        return;
    }
    bool whole = !tooLarge;
    // The scan stops at the first missing channel tag; callMissCount is reset only for the
    // channels found before it.
    for (int ch = 1; whole && ch <= kMaxChannel; ++ch) {
        if (!content.contains(QLatin1Char('+') + channelTag(ch))) {
            qCDebug(lcEngine) << "数据目录文件缺少" << channelTag(ch) << ", 重建";
            whole = false;
            break;
        }
        callMissCount[ch] = 0;
    }
    if (whole)
        return;
    // Its open run headers are all that says which runs still wait for
    // their download: keep the old file for whoever can mend it.
    const QString aside = setAside(dir, QStringLiteral("damaged"));
    if (aside.isEmpty())
        return;
    if (fileOperate.writeAll(freshRunDirectory(), dir))
        addNotice(QStringLiteral("warning"),
                  QStringLiteral("run directory %1 was damaged and has been rebuilt; the old one is kept as %2")
                      .arg(dir, aside));
}

void MainFuncHandler::initLogFileNames()
{
    // Three digits, e.g. index 7 gives ./w_log/zqdata007.txt.
    for (int i = 0; i < kFileCount; ++i)
        logFileNames[i] = QStringLiteral("./w_log/zqdata%1.txt").arg(zero3(i));
}

void MainFuncHandler::initFiles()
{
    configFileName = QStringLiteral("./zqconfig.txt");
    diyNamesFileName = QStringLiteral("./w_work/zqdiyNames.txt");
    for (int i = 0; i < kFileCount; ++i) {
        // DIY files use two digits (zqdiy07.txt), the data and profession files three
        // (zqdata007.txt).
        diyFileNames[i] = QStringLiteral("./w_work/zqdiy%1.txt").arg(i, 2, 10, QLatin1Char('0'));
        dataFileNames[i] = QStringLiteral("./w_data/zqdata%1.txt").arg(zero3(i));
        professionFileNames[i] = QStringLiteral("./w_work/zqprofession%1.txt").arg(zero3(i));
    }
    initLogFileNames();

    removeStaleTemporaries();
    repairConfig();
    qCDebug(lcEngine) << "file ok";
    checkRunDirectory();
    std::fill(std::begin(runEndLatch), std::end(runEndLatch), false);
}

void MainFuncHandler::createDefaultFiles()
{
    QString diyDefault;
    for (int fn = 4; fn <= 6; ++fn)
        diyDefault += QLatin1Char(',') + diyEntry(defaultDiyStep(fn), fn);
    // The layout professionText() writes: function 01, then balance, charge voltage, charge
    // current, discharge voltage, discharge current and end current.
    const QString professionDefault = QStringLiteral(",01,00.000,08.400,01.50,05.400,01.50,00.20");
    bool wrote = false;
    for (int i = 0; i < kFileCount; ++i) {
        if (!FileOperate::exists(professionFileNames[i]))
            wrote |= fileOperate.writeAll(professionDefault, professionFileNames[i], false);
        if (!FileOperate::exists(diyFileNames[i]))
            wrote |= fileOperate.writeAll(diyDefault, diyFileNames[i], false);
    }
    // One folder sync for the two hundred new files.
    if (wrote)
        FileOperate::syncFolderOf(diyFileNames[0]);
}

quint8 MainFuncHandler::getMaxChannel()
{
    QString content;
    // An oversized file is not read, leaves content empty and so yields 0.
    readBounded(configFileName, content, kSmallFileLimit);
    if (content.isEmpty()) {
        qCDebug(lcEngine) << "配置文件异常!";
        return 0;
    }
    // Three characters after the key, capped at kMaxChannel: "MAX_CHANNEL-032" gives 32, an
    // unreadable count 0.
    return static_cast<quint8>(std::min(plainNumber(textAfter(content, kMaxKey, 3)), kMaxChannel));
}

quint16 MainFuncHandler::getSerialSpeed()
{
    QString content;
    readBounded(configFileName, content, kSmallFileLimit);
    if (content.isEmpty()) {
        qCDebug(lcEngine) << "配置文件异常!";
        return 0;
    }
    // Five characters after the key: "SPEED-00050" gives 50.
    return static_cast<quint16>(plainNumber(textAfter(content, kSpeedKey, 5)));
}

// Rewrites the configuration file, keeping whichever value is not given
// (-1) from the file as it stands. An empty or unreadable file is not
// rewritten.
bool MainFuncHandler::rewriteConfig(int count, int period)
{
    qCDebug(lcEngine) << "即将配置文件 ...";
    QString content;
    readBounded(configFileName, content, kSmallFileLimit);
    if (content.isEmpty()) {
        qCDebug(lcEngine) << "配置文件异常！";
        return false;
    }
    // The value kept is taken as the file's field type holds it.
    if (count < 0)
        count = static_cast<quint8>(plainNumber(textAfter(content, kMaxKey, 3)));
    if (period < 0)
        period = static_cast<quint16>(plainNumber(textAfter(content, kSpeedKey, 5)));
    // (32, 50) gives "MAX_CHANNEL-032;SPEED-00050".
    return fileOperate.writeAll(QStringLiteral("MAX_CHANNEL-%1;SPEED-%2")
                                    .arg(zero3(count))
                                    .arg(period, 5, 10, QLatin1Char('0')),
                                configFileName);
}

bool MainFuncHandler::setMaxChannel(quint8 count)
{
    return rewriteConfig(count, -1);
}

bool MainFuncHandler::setSerialSpeed(quint16 period)
{
    return rewriteConfig(-1, period);
}

bool MainFuncHandler::saveDiyData(const CmdInfo &record, int which)
{
    // diySaveEnabled works once: a successful save clears it, so the next save needs it set again
    // first.
    if (which < 4 || which > 6 || !diySaveEnabled)
        return false;
    const int ch = record.ch;
    if (!validFileIndex(ch))
        return false;
    const QString &path = diyFileNames[ch];
    if (!FileOperate::exists(path)) {
        if (fileOperate.writeAll(QStringLiteral(",DIY01,DIY02,DIY03"), path))
            qCDebug(lcEngine) << "creator ./w_work/zqdiy.txt success !";
    }
    QString content;
    if (!readBounded(path, content, kSmallFileLimit)) {
        qCDebug(lcEngine) << "保存自定义功能异常!!!";
        return false;
    }
    // An empty file is deleted so that the next call recreates it with the three bare tags.
    if (content.isEmpty()) {
        fileOperate.removeFile(path);
        qCDebug(lcEngine) << "保存自定义功能异常!!!";
        return false;
    }
    const QStringList found = content.split(QLatin1Char(','));
    // Each entry is kept where its tag says it belongs: the reader finds an
    // entry by its tag, so a stale entry with the same tag earlier in a
    // garbled file would hide the one saved now.
    QStringList sections = {QString()};
    // sections[0] stays empty so sections[k] holds DIYk and the join below restores the leading
    // comma. A field at its own place is kept when it starts with its tag; otherwise the first
    // field anywhere starting with the tag and '[' is used, else the bare tag.
    for (int k = 1; k <= 3; ++k) {
        const QString tag = QStringLiteral("DIY") + intText(k, 2, QLatin1Char('0'));
        QString entry = tag;
        if (k < found.size() && found.at(k).startsWith(tag)) {
            entry = found.at(k);
        } else {
            for (const QString &f : found) {
                if (f.startsWith(tag + QLatin1Char('['))) {
                    entry = f;
                    break;
                }
            }
        }
        sections << entry;
    }
    // The entry is filed under `which`, so its tag and its number always agree.
    DiyStepInfo block = record.diySteps[0];
    block.diyFunc = static_cast<quint8>(which);
    // which 4..6 maps to sections 1..3, e.g. which 5 replaces the DIY02 entry.
    sections[which - 3] = diyEntry(block, which);
    const QString text = QLatin1Char(',') + sections.at(1) + QLatin1Char(',') + sections.at(2) + QLatin1Char(',')
        + sections.at(3);
    // A set-up of many channels at once must not wait for a sync each.
    if (!fileOperate.queueWrite(text, path, -1))
        return false;
    diySaveEnabled = false;
    qCDebug(lcEngine) << path << " - save diy datas success !";
    return true;
}

bool MainFuncHandler::readDiyFunction(int ch, int fn, DiyStepInfo &block)
{
    if (!validFileIndex(ch) || fn < 4 || fn > 6)
        return false;
    QString content;
    if (!FileOperate::exists(diyFileNames[ch]) || !readBounded(diyFileNames[ch], content, kSmallFileLimit))
        return false;
    // e.g. fn 5 looks for "DIY02[".
    const QString tag = QStringLiteral("DIY") + intText(fn - 3, 2, QLatin1Char('0')) + QLatin1Char('[');
    // An entry starts a comma section; the tag inside another entry's
    // garbage is taken only when no section starts with it.
    int at = 0;
    if (!content.startsWith(tag)) {
        at = content.indexOf(QLatin1Char(',') + tag);
        at = at >= 0 ? at + 1 : content.indexOf(tag);
    }
    if (at < 0)
        return false;
    int end = content.indexOf(QLatin1Char(','), at);
    if (end < 0)
        end = content.size();
    // The entry keeps the tag's '[' and runs to the next comma or the end of the file, e.g.
    // "[5][1][    1]...".
    const QString entry = content.mid(at + tag.size() - 1, end - at - tag.size() + 1);

    QStringList values;
    int pos = 0;
    // Up to twelve bracketed values are taken in order; a '[' without a later ']' ends the scan,
    // and fewer than twelve fail the parse below.
    while (values.size() < 12) {
        const int open = entry.indexOf(QLatin1Char('['), pos);
        const int close = open < 0 ? -1 : entry.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0)
            break;
        values.append(entry.mid(open + 1, close - open - 1));
        pos = close + 1;
    }
    DiyStepInfo b = block;
    uint cycleEnable = 0;
    uint replenishEnable = 0;
    // All twelve must convert within their ranges or block is left untouched; the two flags are
    // read as numbers and any non-zero value means on.
    const bool ok = values.size() == 12 && toUnsigned(values.at(0), b.diyFunc, 255)
        && toUnsigned(values.at(1), cycleEnable, 0xFFFFFFFFu) && toUnsigned(values.at(2), b.cycleTimes, 65535)
        && toUnsigned(values.at(3), b.sleepTime, 65535)
        && toUnsigned(values.at(4), replenishEnable, 0xFFFFFFFFu) && toFinite(values.at(5), b.replenishVol)
        && toUnsigned(values.at(6), b.cycleOrder, 255) && toFinite(values.at(7), b.chargingVol)
        && toFinite(values.at(8), b.chargingCur) && toFinite(values.at(9), b.endChargingCur)
        && toFinite(values.at(10), b.dischargingVol) && toFinite(values.at(11), b.dischargingCur);
    if (!ok) {
        qCDebug(lcEngine) << "自定义功能数据格式错误 :" << diyFileNames[ch] << tag;
        return false;
    }
    b.cycleEnable = cycleEnable != 0;
    b.replenishEnable = replenishEnable != 0;
    block = b;
    return true;
}

bool MainFuncHandler::saveProfessionData(const CmdInfo &record, int ch)
{
    if (!validFileIndex(ch))
        return false;
    // The rename replaces the old file in one step, so no delete comes first.
    // A START of many channels at once must not wait for a sync each.
    return fileOperate.queueWrite(professionText(record), professionFileNames[ch], -1);
}

void MainFuncHandler::loadProfessionData(int ch, CmdInfo *records)
{
    if (!validFileIndex(ch))
        return;
    CmdInfo &r = records[ch];
    QString content;
    if (!FileOperate::exists(professionFileNames[ch])
        || !readBounded(professionFileNames[ch], content, kSmallFileLimit)) {
        // A missing or unreadable file resets the record to function 1 with every value 0.
        r.func = 1;
        r.balanceVol = r.chargingVol = r.chargingCur = 0.0;
        r.dischargingVol = r.dischargingCur = r.endChargingCur = 0.0;
        return;
    }
    const QStringList f = content.split(QLatin1Char(','));
    bool ok = false;
    // A field that does not convert keeps the record's current value instead of becoming 0.
    if (f.size() > 1) {
        const int func = f.at(1).trimmed().toInt(&ok);
        if (ok)
            r.func = func;
    }
    double *targets[6] = {&r.balanceVol, &r.chargingVol, &r.chargingCur,
                          &r.dischargingVol, &r.dischargingCur, &r.endChargingCur};
    for (int i = 0; i < 6; ++i) {
        if (i + 2 < f.size())
            toFinite(f.at(i + 2), *targets[i]);
    }
}

bool MainFuncHandler::isValidDiyName(const QString &name)
{
    if (name.size() > kDiyNameLimit)
        return false;
    // These are the separator of the names file ('^'), those of the data files (',', '+', '/') and
    // line ends; the length counts UTF-16 units.
    for (const QChar c : {QChar('^'), QChar(','), QChar('+'), QChar('/'), QChar('\r'), QChar('\n')}) {
        if (name.contains(c))
            return false;
    }
    return true;
}

void MainFuncHandler::loadDiyNames(QString (&names)[3])
{
    // A missing names file is created with the defaults, which become the current names.
    if (!FileOperate::exists(diyNamesFileName)) {
        QString text;
        for (const QString &n : kDefaultDiyNames)
            text += QLatin1Char('^') + n;
        fileOperate.writeAll(text, diyNamesFileName);
        for (int i = 0; i < 3; ++i)
            names[i] = diyNames[i] = kDefaultDiyNames[i];
        return;
    }
    QString content;
    // When nothing was read, the split yields one empty section and every name falls back to its
    // default.
    readBounded(diyNamesFileName, content, kSmallFileLimit);
    const QStringList sections = content.split(QLatin1Char('^'));
    bool shortened = false;
    for (int i = 0; i < 3; ++i) {
        // Names start at section 1 because the file begins with '^'.
        QString name = i + 1 < sections.size() ? sections.at(i + 1) : kDefaultDiyNames[i];
        // Line ends and other control characters have no place in a list
        // entry or a run header.
        for (int k = name.size() - 1; k >= 0; --k) {
            // Walking from the end means each remove() only shifts characters already checked.
            if (name.at(k).unicode() < 0x20 || name.at(k).unicode() == 0x7F)
                name.remove(k, 1);
        }
        if (name.size() > kDiyNameLimit) {
            name.truncate(kDiyNameLimit);
            shortened = true;
        }
        names[i] = diyNames[i] = name;
    }
    if (shortened)
        addNotice(QStringLiteral("warning"),
                  QStringLiteral("a DIY name in %1 is longer than %2 characters and is used shortened")
                      .arg(diyNamesFileName)
                      .arg(kDiyNameLimit));
}

bool MainFuncHandler::saveDiyNames(const QString (&names)[3])
{
    for (const QString &n : names) {
        if (!isValidDiyName(n)) {
            qCDebug(lcEngine) << "DIY 名称含非法字符, 未保存 :" << n;
            return false;
        }
    }
    for (int i = 0; i < 3; ++i)
        diyNames[i] = names[i];
    // isValidDiyName() keeps '^' out of every name, so the file splits back into the same three.
    return fileOperate.writeAll(QStringLiteral("^%1^%2^%3").arg(names[0], names[1], names[2]), diyNamesFileName);
}

QString MainFuncHandler::funcNameText(int func) const
{
    switch (func) {
    case FuncCharge:
        return QStringLiteral("充电");
    case FuncDischarge:
        return QStringLiteral("放电");
    case FuncCycle:
        return QStringLiteral("循环");
    case FuncBalance:
        return QStringLiteral("均衡");
    case FuncDiy1:
    case FuncDiy2:
    case FuncDiy3: {
        // A hand-edited names file may still hold separators of the data files.
        QString name = diyNames[func - FuncDiy1];
        // Full-width forms stand in for the separators, so the name stays one field of a run
        // header.
        name.replace(QLatin1Char(','), QChar(0xFF0C));
        name.replace(QLatin1Char('+'), QChar(0xFF0B));
        name.replace(QLatin1Char('/'), QChar(0xFF0F));
        return name;
    }
    default:
        return QString();
    }
}

QStringList MainFuncHandler::runDirectorySections(bool &ok)
{
    QString content;
    ok = readExisting(dataFileNames[0], content);
    // Section i is channel i; a short or unread directory is padded with bare channel tags until
    // kFileCount sections exist. ok reports whether the read succeeded.
    QStringList sections = content.split(QLatin1Char('+'));
    while (sections.size() < kFileCount)
        sections.append(channelTag(sections.size()));
    return sections;
}

bool MainFuncHandler::openRunHeader(int ch, const CmdInfo &reply)
{
    if (!validChannel(ch))
        return false;
    bool ok = false;
    QStringList sections = runDirectorySections(ok);
    if (!ok)
        return false;
    const QString old = sections.at(ch);
    // One past the number in the channel's current header; a closed run leaves only the bare tag,
    // and then it is one past the highest run in the data file, at least 1. E.g. a header with
    // "CUR007" gives run 8.
    int runNo = runNumberIn(old);
    if (runNo >= 0)
        runNo += 1;
    else
        runNo = std::max(lastRecordIndex(ch) + 1, 1);

    // DIY functions take their values from the first DIY step instead of the reply's own fields.
    const bool diy = reply.func >= FuncDiy1 && reply.func <= FuncDiy3;
    const double cv = diy ? reply.diySteps[0].chargingVol : reply.chargingVol;
    const double cc = diy ? reply.diySteps[0].chargingCur : reply.chargingCur;
    const double dv = diy ? reply.diySteps[0].dischargingVol : reply.dischargingVol;
    const double dc = diy ? reply.diySteps[0].dischargingCur : reply.dischargingCur;
    const QChar z('0');
    // e.g. "CH003,MAXnnnCUR008,08.400,01.50,05.400,01.50,<name>,<start time>"; the time format's
    // ':' is what isRunOpen() and saveWorkData() look for to tell an open header from a bare tag.
    const QString header = QStringLiteral("CH%1,MAX%2CUR%3,%4,%5,%6,%7,%8,%9")
                               .arg(zero3(ch), zero3(kMaxRuns), zero3(runNo), fixText(cv, 6, 3, z),
                                    fixText(cc, 5, 2, z), fixText(dv, 6, 3, z), fixText(dc, 5, 2, z),
                                    funcNameText(reply.func),
                                    QDateTime::currentDateTime().toString(kTimeFormat));
    sections[ch] = header;
    const QString text = sections.join(QLatin1Char('+'));
    // A directory that could no longer be read would leave every run's
    // records without their header.
    if (text.toUtf8().size() > kRunDirectoryLimit) {
        addNotice(QStringLiteral("error"),
                  QStringLiteral("%1 has no room for the header of channel %2's run").arg(dataFileNames[0]).arg(ch));
        return false;
    }
    // Entries on top of the data file belong to an older run: the new
    // run's download must not take them for its own.
    QString content;
    // Leading '/' entries not yet under any header go through keepLeftovers() first; the data file
    // is queued before the directory, both tagged with the channel.
    if (FileOperate::exists(dataFileNames[ch]) && readDataHead(ch, content)
        && content.startsWith(QLatin1Char('/')) && keepLeftovers(ch, content))
        fileOperate.queueWrite(content, dataFileNames[ch], ch);
    return fileOperate.queueWrite(text, dataFileNames[0], ch);
}

bool MainFuncHandler::isRunOpen(int ch)
{
    if (!validChannel(ch))
        return false;
    bool ok = false;
    const QStringList sections = runDirectorySections(ok);
    // A bare tag such as "CH005" has no ':', so it and an unread directory both report no open
    // run.
    return sections.at(ch).indexOf(QLatin1Char(':')) > 0;
}

int MainFuncHandler::lastRecordIndex(int ch)
{
    if (!validChannel(ch))
        return -1;
    const QString &path = dataFileNames[ch];
    if (!FileOperate::exists(path))
        return -1;
    QString content;
    if (!readDataHead(ch, content))
        return -1; // unreadable is not the same as empty: keep the file
    // A file with no "CUR" anywhere holds no run header: an empty one is deleted, anything else is
    // set aside with a notice.
    if (!content.contains(kCurTag)) {
        if (content.trimmed().isEmpty()) {
            fileOperate.removeFile(path); // nothing in it to lose
        } else {
            const QString aside = setAside(path, QStringLiteral("unreadable"));
            if (!aside.isEmpty())
                addNotice(QStringLiteral("warning"),
                          QStringLiteral("%1 holds no run that can be read; it was moved aside to %2").arg(path, aside));
        }
        return -1;
    }
    int highest = -1;
    // Section 0 is the entries before the first run and is skipped; the highest run number among
    // the rest is returned.
    const QStringList records = content.split(QLatin1Char('+'));
    for (int i = 1; i < records.size(); ++i)
        highest = std::max(highest, runNumberIn(records.at(i)));
    return highest;
}

bool MainFuncHandler::saveWorkData(int ch, const WorkData &w)
{
    if (!validChannel(ch))
        return false;
    const QString &path = dataFileNames[ch];
    QString content;
    // The room was checked before the run started; a download never moves
    // or splits the file.
    if (!readExisting(path, content))
        return false;

    bool dirOk = false;
    QStringList sections = runDirectorySections(dirOk);
    const QString header = sections.at(ch);
    // Open only when the directory was read and the channel's section carries a start time.
    const bool runOpen = dirOk && header.indexOf(QLatin1Char(':')) > 0;
    // A record is never stored without its header: the packet is asked
    // for again until the directory can be read.
    if (w.recLast && !dirOk)
        return false;

    // A kill after the closing packet was stored but before the header was
    // closed leaves the run at the top of the file while its header stays
    // open; it is downloaded again after the restart and must not be stored
    // twice.
    if (runOpen && content.startsWith(QLatin1Char('+') + header + QLatin1Char(','))) {
        qCDebug(lcEngine) << "运行记录已保存, 不重复保存 :" << ch;
        if (w.recLast) {
            // Closing the header here finishes what the kill interrupted.
            sections[ch] = channelTag(ch);
            fileOperate.queueWrite(sections.join(QLatin1Char('+')), dataFileNames[0], ch);
        }
        return true;
    }
    // A download begun again from its first record replaces the entries an
    // interrupted one left on top, when they are the same records; entries
    // of another run are kept aside, never deleted nor taken over.
    if (!w.devWorkData.isEmpty() && w.devWorkData.first().recNo == 1 && content.startsWith(QLatin1Char('/'))) {
        // leftovers is everything before the first '+'; records are prepended, so its last '/'
        // entry is the oldest one stored, record 1 of the interrupted download, which is compared
        // with this packet's first record.
        const int plus = content.indexOf(QLatin1Char('+'));
        const QString leftovers = content.left(plus < 0 ? content.size() : plus);
        const QString first = leftovers.mid(leftovers.lastIndexOf(QLatin1Char('/')));
        if (runOpen && first == entryText(w.devWorkData.first())) {
            qCDebug(lcEngine) << "重新下载, 丢弃中断下载的记录 :" << ch;
            content.remove(0, leftovers.size());
        } else if (!keepLeftovers(ch, content)) {
            return false;
        }
    }

    if (w.recLast) {
        // From the hundredth run on, the oldest run makes room for the new one.
        if (runNumberIn(content.section(QLatin1Char('+'), 1, 1)) >= kMaxRuns) {
            qCDebug(lcEngine) << "保存的数据超过最大限制!";
            const int oldest = content.lastIndexOf(QLatin1Char('+'));
            if (oldest >= 0)
                content.truncate(oldest);
        }
    }

    // Field 7 of the header is its start time; a mismatch is only logged and the save goes on.
    const QString headerStart = fieldOrEmpty(header.split(QLatin1Char(',')), 7);
    if (headerStart != w.startTimeText) {
        qCDebug(lcEngine) << "数据目录文件与实际 workData中的开始时间不一致 ！目录文件开始时间：" << headerStart;
        qCDebug(lcEngine) << "workData 中开始时间：" << w.startTimeText;
    }

    QString text;
    // Earlier packets were prepended as bare entries, so once the last packet adds "+header,end
    // time," on top, every entry of this run follows its header, e.g.
    // "+CH003,...,<start>,<end>,/.../...".
    if (w.recLast)
        text = QStringLiteral("+%1,%2,").arg(header, w.endTimeText);
    for (const DevWorkData &d : w.devWorkData)
        text += entryText(d);
    content.prepend(text);
    // The header is closed only after the records it covers, in the same
    // order on disk.
    if (!fileOperate.queueWrite(content, path, ch))
        return false;

    if (w.recLast) {
        if (!dirOk) {
            qCDebug(lcEngine) << "数据目录文件无法读取, 运行头未关闭 :" << ch;
        } else {
            sections[ch] = channelTag(ch);
            fileOperate.queueWrite(sections.join(QLatin1Char('+')), dataFileNames[0], ch);
        }
    }
    return true;
}

QList<HistoryRecord> MainFuncHandler::loadHistory(int ch)
{
    if (!validChannel(ch))
        return {};
    QList<HistoryRecord> &list = historyRecords[ch];
    list.clear();
    const QString &path = dataFileNames[ch];
    QString content;
    if (!FileOperate::exists(path) || !readDataHead(ch, content))
        return list;
    // Only the head that readDataHead() returns is parsed; for an oversized file that is what
    // limits the history to its newest runs.
    list = parseHistory(content);
    const qint64 size = FileOperate::size(path);
    if (size > kDataFileLimit && firstNoticeOf(path, size))
        addNotice(QStringLiteral("warning"),
                  QStringLiteral("%1 is larger than %2 bytes (%3 bytes); only its newest %4 runs are shown")
                      .arg(path)
                      .arg(kDataFileLimit)
                      .arg(size)
                      .arg(list.size()));
    return list;
}

QList<HistoryRecord> MainFuncHandler::parseHistory(const QString &content)
{
    QList<HistoryRecord> list;
    const QStringList sections = content.split(QLatin1Char('+'));
    // The newest run number says how many runs there are; a file that lost
    // some holds fewer, so never read past the sections actually present.
    // Without a readable number every section present is read.
    const int present = int(sections.size()) - 1;
    const int newest = runNumberIn(content);
    // e.g. newest run 5 with seven sections present reads sections 1..5; with only three present
    // it reads 1..3.
    int count = newest < 0 ? present : std::min(newest, present);
    for (int i = 1; i <= count; ++i) {
        const QString &section = sections.at(i);
        if (section.trimmed().isEmpty())
            continue;
        // A run stored twice by an older version would hide the oldest run.
        if (i > 1 && section == sections.at(i - 1)) {
            // Each duplicate widens the count by one so the run it displaced is still read, never
            // past the sections present.
            count = std::min(count + 1, present);
            continue;
        }
        const int slash = section.indexOf(QLatin1Char('/'));
        // Header fields come before the first '/': 0 channel tag, 1 run number, 2..5 the four
        // values, 6 name, 7 start, 8 end; entries follow, one per '/'.
        const QStringList f = (slash < 0 ? section : section.left(slash)).split(QLatin1Char(','));
        HistoryRecord h;
        h.runNo = std::max(runNumberIn(fieldOrEmpty(f, 1)), 0);
        h.chargingVol = doubleOr0(f, 2);
        h.chargingCur = doubleOr0(f, 3);
        h.dischargingVol = doubleOr0(f, 4);
        h.dischargingCur = doubleOr0(f, 5);
        h.funcName = fieldOrEmpty(f, 6);
        h.startTimeText = fieldOrEmpty(f, 7);
        h.endTimeText = fieldOrEmpty(f, 8);
        if (slash >= 0) {
            const QStringList entries = section.mid(slash + 1).split(QLatin1Char('/'));
            for (const QString &e : entries) {
                if (e.trimmed().isEmpty())
                    continue;
                const QStringList p = e.split(QLatin1Char(','));
                DevWorkData d;
                d.mainfuncNum = static_cast<quint8>(uintOr0(fieldOrEmpty(p, 0), 255));
                d.recSubFunc = static_cast<quint8>(uintOr0(fieldOrEmpty(p, 1), 255));
                // Hours take every digit but the last two (three in the file format).
                const QString t = fieldOrEmpty(p, 2).trimmed();
                // e.g. "1230" gives 12 h 30 min, and "45" gives 0 h 45 min because the empty hour
                // text reads as 0.
                const int split = std::max(int(t.size()) - 2, 0);
                d.recHour = static_cast<quint16>(uintOr0(t.left(split), 65535));
                d.recMinute = static_cast<quint16>(uintOr0(t.mid(split), 65535));
                d.recRes = doubleOr0(p, 3);
                d.recCap = doubleOr0(p, 4);
                h.devWorkData.append(d);
            }
        }
        list.append(h);
    }
    return list;
}


void MainFuncHandler::writeLog(int ch, const QString &title, const QString &text)
{
    if (!logEnabled || !validFileIndex(ch))
        return;
    const QString prefix = QStringLiteral("[%1 - ").arg(ch, 3, 10, QLatin1Char(' '))
        + QDateTime::currentDateTime().toString(kTimeFormat) + QStringLiteral("] :");
    const QString &path = logFileNames[ch];
    // Past kLogSizeLimit the log becomes <name>.1; QFile::rename does not overwrite, so the older
    // .1 is removed first, and if the rename still fails the log is deleted instead.
    if (QFileInfo(path).size() > kLogSizeLimit) {
        qCDebug(lcEngine) << "CH - " << ch << " log file size out limit ！";
        // One previous generation stays beside the file; without it the cap
        // still holds.
        const QString previous = rotatedLogName(path);
        fileOperate.removeFile(previous);
        if (!QFile::rename(path, previous))
            fileOperate.removeFile(path);
    }
    // One entry is one line, whatever line ends a command or a reply holds.
    auto flat = [](QString s) {
        s.remove(QLatin1Char('\r'));
        s.remove(QLatin1Char('\n'));
        return s;
    };
    const QString line = prefix + flat(title) + QStringLiteral(" : ") + flat(text) + QLatin1Char('\n');
    fileOperate.appendText(line, path);
    qCDebug(lcEngine) << "写入日志size :" << line.size();
    qCDebug(lcEngine) << ch << " 通道 log size :" << QFileInfo(path).size();
}

QString MainFuncHandler::rotatedLogName(const QString &path)
{
    return path + QStringLiteral(".1");
}

void MainFuncHandler::logStart()
{
    logEnabled = true;
    // Enabled before the write and disabled after it in logStop(), so both the start and the stop
    // line reach channel 0's log.
    writeLog(0, QStringLiteral("log start"), QString());
}

void MainFuncHandler::logStop()
{
    writeLog(0, QStringLiteral("log stop"), QString());
    logEnabled = false;
}
