/*
 * Qt Test cases for how MainFuncHandler stores test runs per channel. Opening a run writes its
 * header into the run directory ./w_data/zqdata000.txt as that channel's '+'-separated section.
 * Each saved packet adds an entry on top of the channel's data file, newest first. The closing
 * packet puts '+', the header, the end time and the entries on top and resets the section to the
 * bare channel name. The cases cover run numbering, the cap on stored runs, parsing good and
 * damaged files, failed writes, restarts after a kill, size limits and leftover entries, mostly on
 * channel 5 in a fresh WorkDir.
 */
#include "mainfunchandler.h"
#include "enginetest.h"

#include <csignal>
#include <sys/resource.h>

namespace {

// Channel 5's data file, which most cases here use.
const QString kData = QStringLiteral("./w_data/zqdata005.txt");
// Run directory: section ch of its '+' split belongs to channel ch and holds either the bare CHnnn
// name or that channel's open run header.
const QString kDir = QStringLiteral("./w_data/zqdata000.txt");
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// A closed charge run as stored. It holds '+', the header (channel, MAX100CUR with the run number
// zero-padded to three digits, charge voltage and current, discharge voltage and current, function
// name, start time), the end time, and one entry. Run 7 gives MAX100CUR007; run 1000 keeps all
// four digits.
QString oldRecord(int run)
{
    return QStringLiteral("+CH005,MAX100CUR%1,04.200,01.50,02.750,02.00,充电,2024-03-01 08:00:00,"
                          "2024-03-01 09:00:00,/01,1,00100,012.50,001.25,")
        .arg(run, 3, 10, QLatin1Char('0'));
}

// Concatenates runs from newest down to newest - count + 1, newest first, the order the engine
// keeps them in; (5, 2) gives runs 5 and 4.
QString oldRecords(int newest, int count)
{
    QString text;
    for (int run = newest; run > newest - count; --run)
        text += oldRecord(run);
    return text;
}

// Section ch of the run directory; empty when the split has fewer parts.
QString directorySection(int ch)
{
    return readText(kDir).split(QLatin1Char('+')).value(ch);
}

// s[ch] is indexed directly, so the directory must already have more than ch sections.
void setDirectorySection(int ch, const QString &section)
{
    QStringList s = readText(kDir).split(QLatin1Char('+'));
    s[ch] = section;
    writeText(kDir, s.join(QLatin1Char('+')));
}

// Start reply for channel 5. Plain functions take their limits from the top-level fields and DIY
// functions from diySteps[0], which is why the expected header numbers differ between the two
// kinds of rows.
CmdInfo startReply(int func)
{
    CmdInfo r;
    r.ch = 5;
    r.func = func;
    r.chargingVol = 4.2;
    r.chargingCur = 1.5;
    r.dischargingVol = 2.75;
    r.dischargingCur = 2.0;
    r.diySteps[0].chargingVol = 8.4;
    r.diySteps[0].chargingCur = 1.25;
    r.diySteps[0].dischargingVol = 5.4;
    r.diySteps[0].dischargingCur = 0.5;
    return r;
}

// Fixed local start time 2024-03-09 14:05:30. With workTime 3630 (1 h 0 min 30 s) the end text is
// 2024-03-09 15:06:00.
quint32 stamp()
{
    return static_cast<quint32>(QDateTime(QDate(2024, 3, 9), QTime(14, 5, 30)).toSecsSinceEpoch());
}

// Record packet (cmd 6) for channel 5. h and m are stored side by side as the hhhmm field, so hour
// 1 and minute 2 become 00102.
CmdInfo recordReply(quint16 recNo, quint8 mainFunc, quint8 sub, quint16 h, quint16 m, double res, double cap,
                    bool last)
{
    CmdInfo r;
    r.ch = 5;
    r.cmd = 6;
    r.recNo = recNo;
    r.recMainFunc = mainFunc;
    r.recSubFunc = sub;
    r.recHour = h;
    r.recMinute = m;
    r.recRes = res;
    r.recCap = cap;
    r.recLast = last;
    r.startTime = stamp();
    r.workTime = 3630;
    return r;
}

// Passes a reply through makeWorkData and saveWorkData on channel 5. makeWorkData's return value
// is ignored, so the result reports only whether the save succeeded.
bool save(MainFuncHandler &engine, const CmdInfo &reply)
{
    WorkData w;
    engine.makeWorkData(reply, w);
    return engine.saveWorkData(5, w);
}

// Caps the size of files this process may write, as a full disk would.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // SIGXFSZ is ignored first, so a write past the limit fails with an error instead of
        // terminating the test process.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit l = old;
        l.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }

private:
    // Limit in force before construction, restored by the destructor.
    rlimit old{};
};

} // namespace

class TestEngineRuns : public QObject
{
    Q_OBJECT
private slots:
    void openRunHeader_data();
    void openRunHeader();
    void headerNameSeparatorsReplaced();
    void runNumber_data();
    void runNumber();
    void lifeOfRun();
    void keepsAtMostHundredRuns_data();
    void keepsAtMostHundredRuns();
    void channelOutOfRange();
    void loadHistoryFixture();
    void loadHistoryMalformed_data();
    void loadHistoryMalformed();
    void failedWriteKeepsOldFile();
    void runStoredOnceAfterKill();
    void interruptedDownloadBegunAgain();
    void runStoredTwiceByOlderVersion();
    void oversizedDataFile();
    void capsAboveLargestFiles();
    void recordNeverWithoutHeader();
    void leftoversOfAnotherRunKept_data();
    void leftoversOfAnotherRunKept();
};

// Expected header prefix for channel 5, run 1: channel, run number, charge voltage with three
// decimals, charge current with two, discharge voltage, discharge current, then the function name
// and a comma. Codes 0 and 7 give an empty name.
void TestEngineRuns::openRunHeader_data()
{
    QTest::addColumn<int>("func");
    QTest::addColumn<QString>("expected");
    const QString plain = QStringLiteral("CH005,MAX100CUR001,04.200,01.50,02.750,02.00,");
    const QString diy = QStringLiteral("CH005,MAX100CUR001,08.400,01.25,05.400,00.50,");
    QTest::newRow("charge") << 1 << plain + QStringLiteral("充电,");
    QTest::newRow("discharge") << 2 << plain + QStringLiteral("放电,");
    QTest::newRow("cycle") << 3 << plain + QStringLiteral("循环,");
    QTest::newRow("balance") << 10 << plain + QStringLiteral("均衡,");
    // DIY codes 4..6 use diySteps[0]'s limits. Code 4 has no name set and shows the text in this
    // row, while code 6 shows diyNames[2], which the test sets.
    QTest::newRow("diy1") << 4 << diy + QStringLiteral("自定义 06,");
    QTest::newRow("diy3") << 6 << diy + QStringLiteral("Slow 3,");
    QTest::newRow("none") << 0 << plain + QStringLiteral(",");
    QTest::newRow("code 7") << 7 << plain + QStringLiteral(",");
}

void TestEngineRuns::openRunHeader()
{
    QFETCH(int, func);
    QFETCH(QString, expected);
    WorkDir wd;
    MainFuncHandler engine;
    engine.diyNames[2] = QStringLiteral("Slow 3");
    const QString before = readText(kDir);
    const QDateTime now = QDateTime::currentDateTime();
    QVERIFY(engine.openRunHeader(5, startReply(func)));

    const QString section = directorySection(5);
    QVERIFY2(section.startsWith(expected), qPrintable(section));
    // The start time after the prefix comes from the clock, so it is checked only to be within two
    // minutes of now.
    const QDateTime t = QDateTime::fromString(section.mid(expected.size()), kTimeFormat);
    QVERIFY(t.isValid());
    QVERIFY(qAbs(t.secsTo(now)) < 120);
    QVERIFY(engine.isRunOpen(5));
    QVERIFY(!engine.isRunOpen(4));
    QVERIFY(!engine.isRunOpen(6));

    // Every other section stays as it was.
    QStringList a = before.split(QLatin1Char('+'));
    QStringList b = readText(kDir).split(QLatin1Char('+'));
    a.removeAt(5);
    b.removeAt(5);
    QCOMPARE(b, a);
}

void TestEngineRuns::headerNameSeparatorsReplaced()
{
    WorkDir wd;
    MainFuncHandler engine;
    // The names file is split at '^', so names[0] is the text after the first '^'. Its ',', '+'
    // and '/' would clash with the record separators, so the stored run must show them as
    // full-width characters.
    writeText(QStringLiteral("./w_work/zqdiyNames.txt"), QStringLiteral("^a,b+c/d^x^y"));
    QString names[3];
    engine.loadDiyNames(names);
    QCOMPARE(names[0], QStringLiteral("a,b+c/d"));
    QVERIFY(engine.openRunHeader(5, startReply(4)));
    QVERIFY(save(engine, recordReply(1, 4, 1, 0, 5, 10.0, 0.5, true)));
    const QList<HistoryRecord> h = engine.loadHistory(5);
    QCOMPARE(h.size(), 1);
    QCOMPARE(h.at(0).funcName, QStringLiteral("a，b＋c／d"));
    QCOMPARE(h.at(0).endTimeText, QStringLiteral("2024-03-09 15:06:00"));
    QCOMPARE(h.at(0).devWorkData.size(), 1);
}

void TestEngineRuns::runNumber_data()
{
    // lastIndex is what lastRecordIndex(5) returns, the highest run number in the data file or -1
    // when there is none. expected is the number openRunHeader then gives the new run.
    QTest::addColumn<QString>("section"); // run directory section of channel 5
    QTest::addColumn<QString>("data");    // "<none>": no data file
    QTest::addColumn<int>("lastIndex");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("dataKept");
    QTest::addColumn<bool>("setAside"); // moved to "zqdata005.txt.unreadable-<time>"
    const QString idle = QStringLiteral("CH005");
    QTest::newRow("first run") << idle << "<none>" << -1 << 1 << false << false;
    // A header still open in the directory counts too: run 7 was begun, so the next run is 8 even
    // with no data file.
    QTest::newRow("unclosed header 7")
        << QStringLiteral("CH005,MAX100CUR007,04.200,01.50,02.750,02.00,充电,2024-03-09 14:05:30") << "<none>" << -1
        << 8 << false << false;
    // The highest number decides, not the first one read, so runs stored out of order still lead
    // to 13.
    QTest::newRow("after three runs") << idle << oldRecord(3) + oldRecord(12) + oldRecord(7) << 12 << 13 << true << false;
    QTest::newRow("four digits") << idle << oldRecord(1000) + oldRecord(999) << 1000 << 1001 << true << false;
    // What cannot be read is never deleted: it is moved aside.
    QTest::newRow("no CUR: moved aside") << idle << "/01,1,00100,012.50,001.25," << -1 << 1 << false << true;
    QTest::newRow("binary: moved aside") << idle << QString::fromLatin1("\x01\xff\xfe+++//,,") << -1 << 1 << false << true;
    // Whitespace-only content is deleted with no notice and nothing set aside.
    QTest::newRow("blank: removed") << idle << " \n " << -1 << 1 << false << false;
    // A header number that cannot be parsed is ignored, so the data file's run 4 decides.
    QTest::newRow("garbled header number")
        << QStringLiteral("CH005,MAX100CURx07,04.200") << oldRecord(4) << 4 << 5 << true << false;
}

void TestEngineRuns::runNumber()
{
    QFETCH(QString, section);
    QFETCH(QString, data);
    QFETCH(int, lastIndex);
    QFETCH(int, expected);
    QFETCH(bool, dataKept);
    QFETCH(bool, setAside);
    WorkDir wd;
    MainFuncHandler engine;
    setDirectorySection(5, section);
    if (data != QLatin1String("<none>"))
        writeText(kData, data);
    // Bytes captured before the call, so the set-aside copy can be compared byte for byte.
    const QByteArray bytes = data.toUtf8();
    // lastRecordIndex is expected to clean up the data file as a side effect: unreadable content
    // is moved aside with one warning notice, and blank content is removed.
    QCOMPARE(engine.lastRecordIndex(5), lastIndex);
    QCOMPARE(QFile::exists(kData), dataKept);
    const QStringList aside = QDir(QStringLiteral("w_data")).entryList({QStringLiteral("zqdata005.txt.unreadable-*")});
    QCOMPARE(aside.size(), setAside ? 1 : 0);
    const QList<MainFuncHandler::Notice> notices = engine.takeNotices();
    QCOMPARE(notices.size(), setAside ? 1 : 0);
    if (setAside) {
        QFile f(QStringLiteral("w_data/") + aside.first());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bytes);
        QCOMPARE(notices.first().level, QStringLiteral("warning"));
        QCOMPARE(notices.first().message, QStringLiteral("./w_data/zqdata005.txt holds no run that can be read; it was moved aside to ./w_data/") + aside.first());
    }
    // The data is written back so that openRunHeader starts from the same file the row describes.
    if (data != QLatin1String("<none>"))
        writeText(kData, data);
    QVERIFY(engine.openRunHeader(5, startReply(1)));
    // Zero padding to three digits, widening for numbers past 999.
    QVERIFY2(directorySection(5).startsWith(QStringLiteral("CH005,MAX100CUR%1,").arg(expected, 3, 10, QLatin1Char('0'))),
             qPrintable(directorySection(5)));
}

// Follows one run from header to close on a file already holding run 1, so the header takes number
// 2. Each save that does not close the run puts its entry on top of the data file. The closing
// save puts '+', the header, the end time and its own entry on top and resets the section to
// CH005.
void TestEngineRuns::lifeOfRun()
{
    WorkDir wd;
    MainFuncHandler engine;
    writeText(kData, oldRecord(1));
    QVERIFY(engine.openRunHeader(5, startReply(1)));
    const QString header = directorySection(5);
    QVERIFY(header.startsWith(QStringLiteral("CH005,MAX100CUR002,")));

    QVERIFY(save(engine, recordReply(1, 1, 1, 1, 2, 12.5, 1.25, false)));
    // Entry layout /mainFunc,subFunc,hhhmm,res,cap: hour 1 and minute 2 give 00102, and 12.5 gives
    // 012.50.
    QCOMPARE(readText(kData), QStringLiteral("/01,1,00102,012.50,001.25,") + oldRecord(1));
    QVERIFY(save(engine, recordReply(2, 1, 2, 0, 30, 9.75, 0.5, false)));
    QCOMPARE(readText(kData),
             QStringLiteral("/01,2,00030,009.75,000.50,/01,1,00102,012.50,001.25,") + oldRecord(1));
    QVERIFY(engine.isRunOpen(5));

    // Hour 123 and minute 59 make 12359, and capacity 123.45 fits the 999.99 width.
    QVERIFY(save(engine, recordReply(3, 3, 0, 123, 59, 100.0, 123.45, true)));
    QCOMPARE(readText(kData), QStringLiteral("+") + header
                                  + QStringLiteral(",2024-03-09 15:06:00,/03,0,12359,100.00,123.45,"
                                                   "/01,2,00030,009.75,000.50,/01,1,00102,012.50,001.25,")
                                  + oldRecord(1));
    QCOMPARE(directorySection(5), QStringLiteral("CH005"));
    QVERIFY(!engine.isRunOpen(5));

    // loadHistory returns runs newest first and also caches them in historyRecords[5].
    const QList<HistoryRecord> h = engine.loadHistory(5);
    QCOMPARE(h.size(), 2);
    QCOMPARE(engine.historyRecords[5].size(), 2);
    const HistoryRecord &r = h.at(0);
    QCOMPARE(r.runNo, 2);
    QCOMPARE(r.funcName, QStringLiteral("充电"));
    // Comma field 7 of the header is its start time.
    QCOMPARE(r.startTimeText, header.section(QLatin1Char(','), 7));
    QCOMPARE(r.endTimeText, QStringLiteral("2024-03-09 15:06:00"));
    QCOMPARE(r.devWorkData.size(), 3);
    // Entries are newest first as well: the closing entry sits at index 0 and record 1 at index 2.
    QCOMPARE(int(r.devWorkData.at(0).mainfuncNum), 3);
    QCOMPARE(int(r.devWorkData.at(0).recHour), 123);
    QCOMPARE(int(r.devWorkData.at(0).recMinute), 59);
    QCOMPARE(r.devWorkData.at(0).recCap, 123.45);
    QCOMPARE(int(r.devWorkData.at(2).recSubFunc), 1);
    QCOMPARE(h.at(1).runNo, 1);

    // The next run numbers on from the data file.
    QVERIFY(engine.openRunHeader(5, startReply(2)));
    QVERIFY(directorySection(5).startsWith(QStringLiteral("CH005,MAX100CUR003,")));
}

// The rows expect that, once the new run's number exceeds 100, exactly one oldest stored run is
// dropped, whatever the count. Runs 138..140 plus new run 141 leave 139..141; runs 1..99 plus new
// run 100 lose none. oldestAfter is the lowest number left and countAfter the number of runs.
void TestEngineRuns::keepsAtMostHundredRuns_data()
{
    QTest::addColumn<int>("newest");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("oldestAfter");
    QTest::addColumn<int>("countAfter");
    QTest::newRow("99 runs: none removed") << 99 << 99 << 1 << 100;
    QTest::newRow("101st run removes the oldest") << 100 << 100 << 2 << 100;
    QTest::newRow("run 250 of a full file") << 249 << 100 << 151 << 100;
    // Run numbers, not the runs present, decide: one run goes per new run.
    QTest::newRow("high number, few runs") << 140 << 3 << 139 << 3;
    QTest::newRow("hand-made 120 runs") << 120 << 120 << 2 << 120;
}

void TestEngineRuns::keepsAtMostHundredRuns()
{
    QFETCH(int, newest);
    QFETCH(int, count);
    QFETCH(int, oldestAfter);
    QFETCH(int, countAfter);
    WorkDir wd;
    MainFuncHandler engine;
    writeText(kData, oldRecords(newest, count));
    QVERIFY(engine.openRunHeader(5, startReply(1)));
    QVERIFY(save(engine, recordReply(1, 1, 1, 0, 1, 1.0, 1.0, false)));
    QVERIFY(save(engine, recordReply(2, 1, 1, 0, 2, 1.0, 1.0, true)));

    const QString content = readText(kData);
    // Each stored run begins with one '+', so counting them counts runs; the new run must be on
    // top and oldRecord(oldestAfter) at the very end.
    QCOMPARE(content.count(QLatin1Char('+')), countAfter);
    QVERIFY(content.startsWith(QStringLiteral("+CH005,MAX100CUR%1,").arg(newest + 1, 3, 10, QLatin1Char('0'))));
    QVERIFY(content.endsWith(oldRecord(oldestAfter)));
    const QList<HistoryRecord> h = engine.loadHistory(5);
    QCOMPARE(h.size(), countAfter);
    QCOMPARE(h.first().runNo, newest + 1);
    QCOMPARE(h.first().devWorkData.size(), 2);
    QCOMPARE(h.last().runNo, oldestAfter);
}

// Channels 0, 100, 107 and -1 are refused by every call, even though section 0 exists in the
// directory. The directory text stays identical, and no zqdata100.txt appears.
void TestEngineRuns::channelOutOfRange()
{
    WorkDir wd;
    MainFuncHandler engine;
    const QString dir = readText(kDir);
    for (int ch : {0, 100, 107, -1}) {
        QVERIFY(!engine.openRunHeader(ch, startReply(1)));
        QVERIFY(!engine.isRunOpen(ch));
        QCOMPARE(engine.lastRecordIndex(ch), -1);
        WorkData w;
        w.recLast = true;
        QVERIFY(!engine.saveWorkData(ch, w));
        QVERIFY(engine.loadHistory(ch).isEmpty());
    }
    QCOMPARE(readText(kDir), dir);
    QVERIFY(!QFile::exists(QStringLiteral("./w_data/zqdata100.txt")));
}

// A hand-written file with an orphan entry before the first '+', which is not shown, a DIY run
// with two entries, a balance run and a run with no entries. Fixed-width fields parse back to
// numbers, so 00204 gives hour 2, minute 4, and 031.25 gives 31.25.
void TestEngineRuns::loadHistoryFixture()
{
    WorkDir wd;
    MainFuncHandler engine;
    QVERIFY(engine.loadHistory(5).isEmpty());
    writeText(kData,
              QStringLiteral("/01,1,00001,000.10,000.01,"
                             "+CH005,MAX100CUR003,04.200,01.50,02.750,02.00,自定义 06,2024-03-09 14:05:30,"
                             "2024-03-09 16:10:00,/04,2,00204,031.25,002.50,/04,1,00100,030.00,001.75,"
                             "+CH005,MAX100CUR002,14.600,10.00,10.000,05.25,均衡,2024-03-08 10:00:00,"
                             "2024-03-08 10:30:15,/10,3,00030,005.00,000.00,"
                             "+CH005,MAX100CUR001,04.150,00.50,03.000,00.75,放电,2024-03-07 09:00:00,"
                             "2024-03-07 11:00:00,"));
    const QList<HistoryRecord> h = engine.loadHistory(5);
    QCOMPARE(h.size(), 3);

    const HistoryRecord &a = h.at(0);
    QCOMPARE(a.runNo, 3);
    QCOMPARE(a.chargingVol, 4.2);
    QCOMPARE(a.chargingCur, 1.5);
    QCOMPARE(a.dischargingVol, 2.75);
    QCOMPARE(a.dischargingCur, 2.0);
    QCOMPARE(a.funcName, QStringLiteral("自定义 06"));
    QCOMPARE(a.startTimeText, QStringLiteral("2024-03-09 14:05:30"));
    QCOMPARE(a.endTimeText, QStringLiteral("2024-03-09 16:10:00"));
    QCOMPARE(a.devWorkData.size(), 2);
    const DevWorkData &e = a.devWorkData.at(0);
    QCOMPARE(int(e.mainfuncNum), 4);
    QCOMPARE(int(e.recSubFunc), 2);
    QCOMPARE(int(e.recHour), 2);
    QCOMPARE(int(e.recMinute), 4);
    QCOMPARE(e.recRes, 31.25);
    QCOMPARE(e.recCap, 2.5);
    QCOMPARE(a.devWorkData.at(1).recCap, 1.75);

    const HistoryRecord &b = h.at(1);
    QCOMPARE(b.runNo, 2);
    QCOMPARE(b.chargingVol, 14.6);
    QCOMPARE(b.chargingCur, 10.0);
    QCOMPARE(b.dischargingVol, 10.0);
    QCOMPARE(b.dischargingCur, 5.25);
    QCOMPARE(b.funcName, QStringLiteral("均衡"));
    QCOMPARE(b.endTimeText, QStringLiteral("2024-03-08 10:30:15"));
    QCOMPARE(b.devWorkData.size(), 1);
    QCOMPARE(int(b.devWorkData.at(0).recMinute), 30);

    const HistoryRecord &c = h.at(2);
    QCOMPARE(c.funcName, QStringLiteral("放电"));
    QCOMPARE(c.startTimeText, QStringLiteral("2024-03-07 09:00:00"));
    QVERIFY(c.devWorkData.isEmpty());

    // A removed file empties the channel's list.
    QVERIFY(QFile::remove(kData));
    QVERIFY(engine.loadHistory(5).isEmpty());
    // The cached list is emptied as well.
    QVERIFY(engine.historyRecords[5].isEmpty());
}

// records is the number of runs parsed and entriesOfFirst the entry count of the newest. A
// truncated header still counts as a run.
void TestEngineRuns::loadHistoryMalformed_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("entriesOfFirst");
    QTest::newRow("empty") << QString() << 0 << 0;
    QTest::newRow("only orphan entries") << "/01,1,00102,012.50,001.25," << 0 << 0;
    QTest::newRow("truncated header") << "+CH005,MAX100CUR003,04.2" << 1 << 0;
    QTest::newRow("truncated entry") << oldRecord(2) + "+CH005,MAX100CUR001,04.200,01.50,02.750,02.00,充电,20" << 2 << 1;
    QTest::newRow("fewer runs than number") << oldRecords(5, 2) << 2 << 1;
    QTest::newRow("run number 250") << oldRecords(250, 3) << 3 << 1;
    QTest::newRow("run number 256") << oldRecords(256, 2) << 2 << 1;
    QTest::newRow("more runs than number") << oldRecords(2, 2) + oldRecord(9) << 2 << 1;
    QTest::newRow("number unreadable") << "+CH005,MAX100CURabc,x,y,z,w,n,s,e,/aa,b,ccccc,dd,ee,+CH005" << 2 << 1;
    // Each '/' after this header starts an entry even when its fields are garbled, giving five
    // entries here.
    QTest::newRow("garbled entries") << "+CH005,MAX100CUR001,a,b,c,d,e,f,g,/,,,,/x/1/,,,,,,,,,/99999,300,7,-1,nan,"
                                     << 1 << 5;
    // 1000 characters of bare separators are expected to yield one run with no entries.
    QTest::newRow("only separators") << QString(500, QLatin1Char('+')) + QString(500, QLatin1Char('/')) << 1 << 0;
    // Stray zero bytes (a power cut can leave them) hide nothing behind them.
    QTest::newRow("NUL is read past") << oldRecord(2) + QChar(0) + oldRecord(1) << 2 << 1;
    QTest::newRow("NULs inside a record") << oldRecord(2) + QString(3, QChar(0)) + oldRecord(1).left(30) + QChar(0)
            + oldRecord(1).mid(30) << 2 << 1;
}

// Besides the counts, every parsed entry must hold mainfuncNum at most 255 and recMinute at most
// 65535, whatever garbled text it came from.
void TestEngineRuns::loadHistoryMalformed()
{
    QFETCH(QString, content);
    QFETCH(int, records);
    QFETCH(int, entriesOfFirst);
    WorkDir wd;
    MainFuncHandler engine;
    writeText(kData, content);
    const QList<HistoryRecord> h = engine.loadHistory(5);
    QCOMPARE(h.size(), records);
    if (records > 0)
        QCOMPARE(h.first().devWorkData.size(), entriesOfFirst);
    for (const HistoryRecord &r : h) {
        for (const DevWorkData &d : r.devWorkData)
            QVERIFY(d.recMinute <= 65535 && d.mainfuncNum <= 255);
    }
}

// With RLIMIT_FSIZE at 200 bytes, both the closing save and a direct writeAll fail. Afterwards
// both files must be byte-identical, the run still open, and w_data must hold only its two
// original files.
void TestEngineRuns::failedWriteKeepsOldFile()
{
    WorkDir wd;
    MainFuncHandler engine;
    const QString old = oldRecords(3, 3);
    writeText(kData, old);
    QVERIFY(engine.openRunHeader(5, startReply(1)));
    const QString dir = readText(kDir);

    {
        // Both files are larger than the limit, so each rewrite must fail.
        FileSizeLimit limit(200);
        QVERIFY(!save(engine, recordReply(1, 1, 1, 0, 5, 1.0, 1.0, true)));
        QVERIFY(!engine.fileOperate.writeAll(QString(300, QLatin1Char('x')), kData));
    }
    QCOMPARE(readText(kData), old);
    QCOMPARE(readText(kDir), dir);
    QVERIFY(engine.isRunOpen(5));
    QCOMPARE(QDir(QStringLiteral("w_data")).entryList(QDir::Files).size(), 2); // no temporary left behind

    // The same save goes through once the disk has room again.
    QVERIFY(save(engine, recordReply(1, 1, 1, 0, 5, 1.0, 1.0, true)));
    QVERIFY(readText(kData).endsWith(old));
    QVERIFY(!engine.isRunOpen(5));
}

// A kill after the closing packet reached the data file but before the run
// directory was rewritten: after the restart the run is downloaded again and
// must not be stored twice.
void TestEngineRuns::runStoredOnceAfterKill()
{
    WorkDir wd;
    QString stored;
    QString dirOpen;
    {
        MainFuncHandler engine;
        writeText(kData, oldRecord(1));
        QVERIFY(engine.openRunHeader(5, startReply(1)));
        dirOpen = readText(kDir);
        QVERIFY(save(engine, recordReply(1, 1, 1, 1, 2, 12.5, 1.25, false)));
        QVERIFY(save(engine, recordReply(2, 1, 2, 0, 30, 9.75, 0.5, true)));
        stored = readText(kData);
    }
    // Putting back the directory as it stood while the run was open recreates what a kill would
    // leave: the closed run already stored in the data file, but its header still open.
    writeText(kDir, dirOpen);

    MainFuncHandler engine;
    QVERIFY(engine.isRunOpen(5));
    // Resent packets must be recognised as already stored: the data file stays exactly the same,
    // and the run stays open until its closing packet arrives again.
    QVERIFY(save(engine, recordReply(1, 1, 1, 1, 2, 12.5, 1.25, false)));
    QCOMPARE(readText(kData), stored);
    QVERIFY(engine.isRunOpen(5));
    QVERIFY(save(engine, recordReply(2, 1, 2, 0, 30, 9.75, 0.5, true)));
    QCOMPARE(readText(kData), stored);
    QVERIFY(!engine.isRunOpen(5));
    const QList<HistoryRecord> h = engine.loadHistory(5);
    QCOMPARE(h.size(), 2);
    QCOMPARE(h.at(0).runNo, 2);
    QCOMPARE(h.at(0).devWorkData.size(), 2);
    QCOMPARE(h.at(1).runNo, 1);

    // Another run with the same values is a new run all the same.
    QVERIFY(engine.openRunHeader(5, startReply(1)));
    QVERIFY(save(engine, recordReply(1, 1, 1, 1, 2, 12.5, 1.25, true)));
    // Same values as run 2, but under a new header, so a third run is stored.
    QCOMPARE(engine.loadHistory(5).size(), 3);
}

// A kill in the middle of a download leaves its first entries on top; the
// download begun again from record 1 stores each entry once.
void TestEngineRuns::interruptedDownloadBegunAgain()
{
    WorkDir wd;
    {
        MainFuncHandler engine;
        writeText(kData, oldRecord(1));
        QVERIFY(engine.openRunHeader(5, startReply(1)));
        QVERIFY(save(engine, recordReply(1, 1, 1, 1, 2, 12.5, 1.25, false)));
        QVERIFY(save(engine, recordReply(2, 1, 2, 0, 30, 9.75, 0.5, false)));
    }
    // The new engine finds the run still open, with records 1 and 2 on top of the data file.
    // Record 1 resent must leave the file as it is rather than add a second copy.
    MainFuncHandler engine;
    const QString header = directorySection(5);
    QVERIFY(save(engine, recordReply(1, 1, 1, 1, 2, 12.5, 1.25, false)));
    QCOMPARE(readText(kData), QStringLiteral("/01,1,00102,012.50,001.25,") + oldRecord(1));
    QVERIFY(save(engine, recordReply(2, 1, 2, 0, 30, 9.75, 0.5, false)));
    // The closing record 3 gathers the entries on top, one copy of each.
    QVERIFY(save(engine, recordReply(3, 3, 0, 0, 1, 1.0, 2.0, true)));
    QCOMPARE(readText(kData), QStringLiteral("+") + header
                                  + QStringLiteral(",2024-03-09 15:06:00,/03,0,00001,001.00,002.00,"
                                                   "/01,2,00030,009.75,000.50,/01,1,00102,012.50,001.25,")
                                  + oldRecord(1));
}

// Files written before runs were stored once may hold a run twice; the
// history still shows every run.
void TestEngineRuns::runStoredTwiceByOlderVersion()
{
    WorkDir wd;
    MainFuncHandler engine;
    // Run 3 is stored twice; the history is expected to show it once, giving three runs newest
    // first.
    writeText(kData, oldRecord(3) + oldRecord(3) + oldRecord(2) + oldRecord(1));
    const QList<HistoryRecord> h = engine.loadHistory(5);
    QCOMPARE(h.size(), 3);
    QCOMPARE(h.at(0).runNo, 3);
    QCOMPARE(h.at(1).runNo, 2);
    QCOMPARE(h.at(2).runNo, 1);
}

// A data file over its limit is never written by the program. Its newest
// runs stay readable, with a notice; no run may start on it, and nothing
// moves it aside.
void TestEngineRuns::oversizedDataFile()
{
    WorkDir wd;
    MainFuncHandler engine;
    // Three readable runs followed by kDataFileLimit filler bytes, so the file exceeds the limit
    // by the size of the runs.
    const QByteArray big = oldRecords(3, 3).toUtf8() + QByteArray(int(MainFuncHandler::kDataFileLimit), 'x');
    {
        QFile f(kData);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(big);
    }
    // The oldest run runs past the limit; the two newest are shown.
    QList<HistoryRecord> h = engine.loadHistory(5);
    QCOMPARE(h.size(), 2);
    QCOMPARE(h.at(0).runNo, 3);
    QCOMPARE(h.at(1).runNo, 2);
    // A second load yields the same two runs and raises no second notice.
    QCOMPARE(engine.loadHistory(5).size(), 2);
    QList<MainFuncHandler::Notice> notices = engine.takeNotices();
    QCOMPARE(notices.size(), 1); // said once
    QCOMPARE(notices.first().level, QStringLiteral("warning"));
    QCOMPARE(notices.first().message,
             QStringLiteral("./w_data/zqdata005.txt is larger than %1 bytes (%2 bytes); only its newest 2 runs are shown")
                 .arg(MainFuncHandler::kDataFileLimit)
                 .arg(big.size()));

    // No room for a run: the console refuses the start before it begins.
    QString why;
    QVERIFY(!engine.hasRoomForRun(5, &why));
    QVERIFY2(why.contains(QStringLiteral("./w_data/zqdata005.txt is full")), qPrintable(why));
    // The reason pointer is optional, and channel 6 still has room.
    QVERIFY(engine.hasRoomForRun(6));
    CmdInfo S;
    S.ch = 5;
    S.cmd = 2;
    CmdInfo R;
    R.state = 0;
    // startBlocked returns the reason as text, and the start command S must be left as it was (cmd
    // stays 2).
    QVERIFY(engine.startBlocked(5, S, R).startsWith(QStringLiteral("channel 5: no room to store a new run")));
    QCOMPARE(S.cmd, 2);
    // The file's size is unchanged and no renamed copy exists.
    QCOMPARE(QFileInfo(kData).size(), qint64(big.size()));
    QVERIFY(QDir(QStringLiteral("w_data")).entryList({QStringLiteral("zqdata005.txt.*")}).isEmpty());
}

// The largest data file the program writes stays within the limit the
// history views read, and so does the run directory.
void TestEngineRuns::capsAboveLargestFiles()
{
    // The widest entry, hour 999 and minute 59 with both values at 999.99, is 26 characters long.
    QCOMPARE(MainFuncHandler::kLargestEntry, qint64(QStringLiteral("/09,9,99959,999.99,999.99,").size()));
    // Below the data file limit there must be room for kMaxRuns of the largest runs plus one more.
    QVERIFY(MainFuncHandler::kDataFileLimit - MainFuncHandler::kLargestRun
            >= MainFuncHandler::kMaxRuns * MainFuncHandler::kLargestRun);
    QVERIFY(MainFuncHandler::kRunDirectoryLimit - MainFuncHandler::kLargestHeader
            >= MainFuncHandler::kLargestRunDirectory);
    // An entry the widths cannot hold keeps its width.
    WorkDir wd;
    MainFuncHandler engine;
    QVERIFY(engine.openRunHeader(5, startReply(1)));
    // Minute 99 is written as it stands, and values above 999.99 are capped at 999.99, so the
    // entry keeps its width.
    QVERIFY(save(engine, recordReply(1, 9, 9, 999, 99, 123456.0, 7777.0, true)));
    QVERIFY(readText(kData).endsWith(QStringLiteral(",/09,9,99999,999.99,999.99,")));
}

// A header that would push the run directory past its limit is refused; a
// closing packet is never stored without its header.
void TestEngineRuns::recordNeverWithoutHeader()
{
    WorkDir wd;
    MainFuncHandler engine;
    QVERIFY(engine.openRunHeader(5, startReply(1)));
    const QString header = directorySection(5);
    QVERIFY(save(engine, recordReply(1, 1, 1, 0, 5, 1.0, 1.0, false)));
    // The directory is padded up to its limit behind the program's back.
    const QString dir = readText(kDir);
    // Pads with spaces so the directory is exactly kRunDirectoryLimit bytes in UTF-8, leaving no
    // room for channel 6's header.
    writeText(kDir, dir + QString(int(MainFuncHandler::kRunDirectoryLimit) - dir.toUtf8().size(), QLatin1Char(' ')));
    QVERIFY(!engine.hasRoomForRun(6));
    QVERIFY(!engine.openRunHeader(6, startReply(1)));
    QCOMPARE(directorySection(6), QStringLiteral("CH006"));
    // Beyond it, the directory cannot be read: the closing packet waits.
    writeText(kDir, readText(kDir) + QStringLiteral(" "));
    QVERIFY(!save(engine, recordReply(2, 1, 1, 0, 6, 1.0, 1.0, true)));
    // No '+' in the data file means the closing packet was not stored as a run.
    QVERIFY(!readText(kData).contains(QLatin1Char('+')));
    // Mended, the same packet is stored under its header.
    writeText(kDir, dir);
    // The run is still open, so the retried closing packet is stored under the header taken before
    // the padding.
    QVERIFY(save(engine, recordReply(2, 1, 1, 0, 6, 1.0, 1.0, true)));
    QVERIFY(readText(kData).startsWith(QLatin1Char('+') + header + QLatin1Char(',')));
}

// Entries on top that an earlier run left (its download never finished)
// are neither deleted nor taken into the next run: they go to a file of
// their own.
void TestEngineRuns::leftoversOfAnotherRunKept_data()
{
    QTest::addColumn<bool>("newHeader");
    QTest::newRow("a new run's header is opened over them") << true;
    QTest::newRow("a download begins under them") << false;
}

void TestEngineRuns::leftoversOfAnotherRunKept()
{
    QFETCH(bool, newHeader);
    WorkDir wd;
    MainFuncHandler engine;
    // Record 2 of another download, left on top of closed run 1.
    const QString leftover = QStringLiteral("/02,2,00030,009.75,000.50,");
    writeText(kData, leftover + oldRecord(1));
    if (newHeader)
        QVERIFY(engine.openRunHeader(5, startReply(1)));
    else
        setDirectorySection(5, QStringLiteral("CH005,MAX100CUR002,04.200,01.50,02.750,02.00,充电,2024-03-09 14:05:30"));
    const QString header = directorySection(5);
    QVERIFY(save(engine, recordReply(1, 1, 1, 1, 2, 12.5, 1.25, true)));
    // Only this run's own entry goes under the header, and the leftover no longer appears in the
    // data file.
    QCOMPARE(readText(kData), QStringLiteral("+") + header
                                  + QStringLiteral(",2024-03-09 15:06:00,/01,1,00102,012.50,001.25,") + oldRecord(1));
    const QStringList kept = QDir(QStringLiteral("w_data")).entryList({QStringLiteral("zqdata005.txt.leftover-*")});
    QCOMPARE(kept.size(), 1);
    // The side file holds exactly the leftover text, and the single notice names it.
    QCOMPARE(readText(QStringLiteral("w_data/") + kept.first()), leftover);
    const QList<MainFuncHandler::Notice> notices = engine.takeNotices();
    QCOMPARE(notices.size(), 1);
    QVERIFY(notices.first().message.contains(kept.first()));
}

QTEST_GUILESS_MAIN(TestEngineRuns)
#include "tst_engine_runs.moc"
