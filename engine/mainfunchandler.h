#ifndef VOLTARYX_MAINFUNCHANDLER_H
#define VOLTARYX_MAINFUNCHANDLER_H

#include "cmdinfo.h"
#include "fileoperate.h"
#include "workdata.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

// The channel work engine: per-channel state, the work files below the
// working directory, the reply-driven run sequence and the channel logs.
// Every operation works in place on the caller's record arrays (kRecordCount
// entries indexed by channel number) and never touches an index outside
// 1..kMaxChannel (0..kFileCount-1 for the per-channel file tables).
class MainFuncHandler : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFileCount = 100;
    static constexpr int kMaxRuns = 100;
    static constexpr qint64 kLogSizeLimit = 10000000;
    // The previous generation of a channel log that reached the limit.
    static QString rotatedLogName(const QString &logPath);
    static constexpr quint16 kCallMissLimit = 200;
    // The largest files the program itself writes. A procedure entry is at
    // most "/09,9,99959,999.99,999.99,"; a download has at most 9999
    // records (four digits on the wire); a header with a DIY name of 40
    // characters stays well under 512 bytes. A data file holds 100 runs
    // and, while one is downloaded, its entries on top.
    static constexpr qint64 kLargestEntry = 26;
    static constexpr qint64 kLargestHeader = 512;
    static constexpr int kLargestDownload = 9999;
    static constexpr qint64 kLargestRun = kLargestHeader + kLargestDownload * kLargestEntry;
    static constexpr qint64 kLargestDataFile = (kMaxRuns + 1) * kLargestRun;
    static constexpr qint64 kLargestRunDirectory = kMaxChannel * (kLargestHeader + 1);
    // Bounds on what is read, each above the largest file of its kind: the
    // configuration, DIY, professional and names files are a few hundred
    // bytes.
    static constexpr qint64 kSmallFileLimit = 64 * 1024;
    static constexpr qint64 kRunDirectoryLimit = 256 * 1024;
    static constexpr qint64 kDataFileLimit = FileOperate::kDefaultReadLimit;
    static constexpr int kDiyNameLimit = 40;

    // Something the operator should hear about: a file refused, moved
    // aside or repaired. The window shows it on its information line.
    struct Notice
    {
        QString level; // "warning" or "error"
        QString message;
    };

    explicit MainFuncHandler(QObject *parent = nullptr);
    // Whatever was handed to the writer thread is on disk before it goes.
    ~MainFuncHandler() override;

    // Run headers, downloaded records and the set-ups stored at START go to
    // the ordered writer thread instead of being written and synced by the
    // caller; every other file is still written at once.
    void setWriteBehind(bool on) { fileOperate.setWriteBehind(on); }

    // Records.
    bool makeWorkData(const CmdInfo &reply, WorkData &workData);
    static void clearReplyRecord(CmdInfo &record);
    static bool anyChannelOnline(const CmdInfo *devInfoList, int count);
    static void setAllOffline(CmdInfo *devInfoList, int count);
    void loadDiyFunctions(int ch, CmdInfo *devInfoList);
    void storeDiyReadback(CmdInfo *devInfoList, int ch);
    static bool diyStepEqual(const DiyStepInfo &a, const DiyStepInfo &b);

    // Files.
    void initFiles();
    void createDefaultFiles();
    quint8 getMaxChannel();
    quint16 getSerialSpeed();
    bool setMaxChannel(quint8 count);
    bool setSerialSpeed(quint16 period);
    bool saveDiyData(const CmdInfo &record, int which);
    bool readDiyFunction(int ch, int fn, DiyStepInfo &block);
    bool saveProfessionData(const CmdInfo &record, int ch);
    void loadProfessionData(int ch, CmdInfo *records);
    void loadDiyNames(QString (&names)[3]);
    bool saveDiyNames(const QString (&names)[3]);
    // A DIY name must not hold the separators of the names file and of the
    // data files ("^", ",", "+" and "/") nor line ends, and holds at most
    // kDiyNameLimit characters.
    static bool isValidDiyName(const QString &name);
    bool openRunHeader(int ch, const CmdInfo &reply);
    bool isRunOpen(int ch);
    int lastRecordIndex(int ch);
    bool saveWorkData(int ch, const WorkData &workData);
    QList<HistoryRecord> loadHistory(int ch);
    // One procedure entry as the data file holds it.
    static QString entryText(const DevWorkData &d);
    // The finished runs held in a channel data file's text, newest first.
    static QList<HistoryRecord> parseHistory(const QString &content);

    // Run safety. A channel's run is not stored while its header is open and
    // the tester does not report it running: no new run may start there
    // until its download has stored it.
    bool runNotStored(int ch, const CmdInfo &R);
    // The run directory and the channel's data file can take one more run
    // of the largest size; otherwise why says which file is full.
    bool hasRoomForRun(int ch, QString *why = nullptr);
    // Why channel ch cannot take a new run now (empty when it can); a run
    // not stored gets its download queued.
    QString startBlocked(int ch, CmdInfo &S, const CmdInfo &R);
    // Queues the download of channel ch's ended run unless it is under way.
    void queueDownload(int ch, CmdInfo &S);
    // A (re)connection: the download of every open run begins again.
    void resumeDownloads();
    bool isDownloadOwed(int ch) const { return ch >= 0 && ch < kFileCount && downloadOwed[ch]; }
    // The last startSelectedChannels left selected channels alone because
    // their last run is not stored or there is no room for a new one.
    bool startRefused() const { return refusedStart; }

    // Run sequence.
    void handleReply(CmdInfo *setInfoList, CmdInfo *devInfoList, int n, int workMode);
    bool startSelectedChannels(CmdInfo *setInfoList, const CmdInfo *devInfoList, int count);
    bool stopSelectedChannels(CmdInfo *setInfoList, int count);
    void requestDiyReadback(int count, CmdInfo *setInfoList);
    void checkRunEnd(int count, CmdInfo *setInfoList, const CmdInfo *devInfoList);
    // A rewrite the writer thread could not do: the operator is told, and
    // the runs it concerned are downloaded again.
    void takeWriteFailures(CmdInfo *setInfoList, int count);
    // A channel found running without a run header (the program stopped
    // between the start and its stamp) is stamped now, and the header is
    // opened with the set values stored for it.
    void adoptRun(int ch, CmdInfo &S);
    CmdInfo adoptedRun(int ch, const CmdInfo &R);
    void createTimePostMark(quint32 &stamp);
    void superviseCall(CmdInfo &S, const CmdInfo &R);

    // Logs.
    void writeLog(int ch, const QString &title, const QString &text);

    // Notices since the last call, oldest first.
    QList<Notice> takeNotices();

public slots:
    void logStart();
    void logStop();

signals:
    void sendStartChannel(quint16 ch);
    void sendGetDiyDataResult(quint16 ch, quint8 funcNum, bool result);
    // A run has ended and its download is queued; its last record is stored.
    void runEnded(quint16 ch);
    void runStored(quint16 ch);
    // A notice was added (see takeNotices).
    void noticeAdded();

public:
    QString configFileName;
    QString diyFileNames[kFileCount];
    QString dataFileNames[kFileCount];
    QString professionFileNames[kFileCount];
    QString diyNamesFileName;
    QString logFileNames[kFileCount];
    FileOperate fileOperate;
    QList<HistoryRecord> historyRecords[kFileCount];
    bool runEndLatch[kFileCount] = {};
    QString diyNames[3];
    bool diySaveEnabled = false;
    bool logEnabled = false;
    quint16 callMissCount[kFileCount] = {};
    WorkData workData;
    // An ended run whose download is queued or under way; whatever else is
    // queued for the channel gives way to it.
    bool downloadOwed[kFileCount] = {};
    // A download that link supervision gave up: begun again once the
    // channel answers.
    bool resumeWhenHeard[kFileCount] = {};
    // A stop pressed while the start stamp was being written: sent once the
    // run has its header.
    bool stopAfterStamp[kFileCount] = {};
    // The stamp under way is for a run found running without a header.
    bool adopting[kFileCount] = {};
    // The running channel's header was found open (reset when it stops).
    bool headerSeen[kFileCount] = {};

private:
    void initLogFileNames();
    QString funcNameText(int func) const;
    bool rewriteConfig(int count, int period);
    bool readExisting(const QString &path, QString &content);
    QStringList runDirectorySections(bool &ok);
    bool readBounded(const QString &path, QString &content, qint64 limit);
    QString setAside(const QString &path, const QString &reason);
    void addNotice(const QString &level, const QString &message);
    void repairConfig();
    void checkRunDirectory();
    void removeStaleTemporaries();
    bool keepLeftovers(int ch, QString &content);
    bool readDataHead(int ch, QString &content);
    bool firstNoticeOf(const QString &path, qint64 size);
    bool refusedStart = false;

    QList<Notice> notices;
    QSet<QString> refusedFiles; // said once per file and size
    QString handleParamEcho(CmdInfo &S, const CmdInfo &R, int workMode);
    QString handleStatus(CmdInfo &S, const CmdInfo &R);
    QString handleDiyReadback(CmdInfo &S, CmdInfo *devInfoList, int n);
};

#endif
