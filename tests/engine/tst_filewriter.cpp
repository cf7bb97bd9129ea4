// Run headers and records handed to the writer thread: what the engine
// reads is what it queued, and whatever the writer has done so far, the
// disk never holds a closed header without its run.
#include "filewriter.h"
#include "mainfunchandler.h"
#include "enginetest.h"

namespace {

const QString kData = QStringLiteral("./w_data/zqdata005.txt");
const QString kDir = QStringLiteral("./w_data/zqdata000.txt");

QString section(const QString &dirText, int ch)
{
    return dirText.split(QLatin1Char('+')).value(ch);
}

CmdInfo startReply()
{
    CmdInfo r;
    r.ch = 5;
    r.func = 1;
    r.chargingVol = 4.2;
    r.chargingCur = 1.5;
    r.dischargingVol = 2.75;
    r.dischargingCur = 2.0;
    return r;
}

bool save(MainFuncHandler &engine, quint16 recNo, bool last)
{
    CmdInfo r;
    r.ch = 5;
    r.cmd = 6;
    r.recNo = recNo;
    r.recMainFunc = 1;
    r.recSubFunc = 1;
    r.recHour = recNo;
    r.recMinute = 10;
    r.recRes = 12.5;
    r.recCap = 0.25 * recNo;
    r.recLast = last;
    r.startTime = 1700000000;
    r.workTime = 3600;
    WorkData w;
    engine.makeWorkData(r, w);
    return engine.saveWorkData(5, w);
}

// On disk channel 5's header is either still open (the run can be
// downloaded again) or closed with the run stored once, whole.
QString diskState(const QString &header, int records)
{
    const QString dir = readText(kDir);
    const QString data = readText(kData);
    const QString stored = QLatin1Char('+') + header + QLatin1Char(',');
    const int copies = data.count(stored);
    if (copies > 1)
        return QStringLiteral("stored twice");
    if (section(dir, 5) == header)
        return QStringLiteral("open");
    if (copies == 0)
        return QStringLiteral("closed header without its run");
    const int at = data.indexOf(stored);
    const int next = data.indexOf(QLatin1Char('+'), at + 1);
    if (data.mid(at, next < 0 ? -1 : next - at).count(QLatin1Char('/')) != records)
        return QStringLiteral("run stored in part");
    return QStringLiteral("stored");
}

// A run of two records, its header on disk and its end still queued.
void endRunHeld(MainFuncHandler &engine, QString &header)
{
    engine.setWriteBehind(true);
    QVERIFY(engine.openRunHeader(5, startReply()));
    FileWriter::instance().settle();
    header = section(readText(kDir), 5);
    FileWriter::instance().hold(true);
    QVERIFY(save(engine, 1, false));
    QVERIFY(save(engine, 2, true));
}

} // namespace

class TestFileWriter : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void queuedWritesAreReadBack();
    void endedRunOnDiskOrDownloadable();
    void startWaitsForTheLastRun();
    void failedWriteDropsWhatFollows();
};

void TestFileWriter::cleanup()
{
    FileWriter::instance().settle();
    FileWriter::instance().takeFailures();
}

void TestFileWriter::queuedWritesAreReadBack()
{
    WorkDir wd;
    MainFuncHandler engine;
    engine.setWriteBehind(true);
    FileWriter::instance().hold(true);
    QVERIFY(engine.openRunHeader(5, startReply()));
    const QString onDisk = readText(kDir);
    QVERIFY(!section(onDisk, 5).contains(QLatin1Char(':')));
    // The engine and every reader of the files see the queued header.
    QVERIFY(engine.isRunOpen(5));
    QString queued;
    QVERIFY(FileOperate::readText(queued, kDir));
    QVERIFY(section(queued, 5).startsWith(QStringLiteral("CH005,MAX100CUR001,")));
    QCOMPARE(FileOperate::size(kDir), qint64(queued.toUtf8().size()));
    QVERIFY(!FileWriter::instance().idle());
    QVERIFY(FileWriter::instance().busyWith(5));
    QVERIFY(!FileWriter::instance().busyWith(6));
    FileWriter::instance().settle();
    QCOMPARE(readText(kDir), queued);
    QVERIFY(!FileWriter::instance().busyWith(5));
    // A write that waits for its result comes after what was queued.
    FileWriter::instance().hold(true);
    QVERIFY(save(engine, 1, false));
    QVERIFY(engine.setMaxChannel(8));
    QVERIFY(readText(kData).startsWith(QStringLiteral("/01,1,00110,")));
}

void TestFileWriter::endedRunOnDiskOrDownloadable()
{
    WorkDir wd;
    MainFuncHandler engine;
    engine.setWriteBehind(true);
    FileWriter &writer = FileWriter::instance();
    // The header opens when the run starts, long before it ends.
    QVERIFY(engine.openRunHeader(5, startReply()));
    writer.settle();
    const QString header = section(readText(kDir), 5);
    writer.hold(true);
    const int records = 4;
    for (int n = 1; n <= records; ++n)
        QVERIFY(save(engine, quint16(n), n == records));
    QVERIFY(!engine.isRunOpen(5));
    // Every state the disk passes through, as a kill would leave it.
    QStringList states;
    for (int guard = 0; !writer.idle() && guard < 50; ++guard) {
        states << diskState(header, records);
        writer.step();
    }
    states << diskState(header, records);
    QVERIFY(!states.isEmpty());
    for (const QString &s : states)
        QVERIFY2(s == QLatin1String("open") || s == QLatin1String("stored"), qPrintable(states.join(", ")));
    QCOMPARE(states.last(), QStringLiteral("stored"));
    QVERIFY(states.contains(QStringLiteral("open")));
}

void TestFileWriter::startWaitsForTheLastRun()
{
    WorkDir wd;
    MainFuncHandler engine;
    QString header;
    endRunHeld(engine, header);
    QVERIFY(!header.isEmpty());
    QCOMPARE(diskState(header, 2), QStringLiteral("open"));
    // The tester overwrites its records when a new run starts: START goes
    // out only once the last run is on disk.
    auto set = makeRecords();
    auto dev = makeRecords();
    dev[5].state = 0;
    QCOMPARE(engine.startBlocked(5, set[5], dev[5]), QString());
    QCOMPARE(diskState(header, 2), QStringLiteral("stored"));
}

void TestFileWriter::failedWriteDropsWhatFollows()
{
    WorkDir wd;
    MainFuncHandler engine;
    QString header;
    endRunHeld(engine, header);
    QVERIFY(!header.isEmpty());
    // The data file cannot be replaced: a folder took its name.
    QVERIFY(QDir().mkpath(kData));
    FileWriter::instance().settle();
    // The header close queued after it was dropped with it.
    QCOMPARE(section(readText(kDir), 5), header);
    QVERIFY(engine.isRunOpen(5));
    QVERIFY(QDir().rmdir(kData));

    auto set = makeRecords();
    auto dev = makeRecords();
    for (int ch = 1; ch <= 8; ++ch)
        set[ch].cmd = 2;
    engine.checkRunEnd(8, set.get(), dev.get());
    const QList<MainFuncHandler::Notice> notices = engine.takeNotices();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().level, QStringLiteral("error"));
    QVERIFY2(notices.first().message.contains(QStringLiteral("zqdata005.txt could not be written")),
             qPrintable(notices.first().message));
    QCOMPARE(int(set[5].cmd), 9);
    QCOMPARE(int(set[6].cmd), 2);
}

QTEST_GUILESS_MAIN(TestFileWriter)
#include "tst_filewriter.moc"
