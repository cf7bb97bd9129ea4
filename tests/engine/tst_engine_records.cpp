/*
 * Qt Test cases for MainFuncHandler's record helpers: building WorkData from a device reply
 * (CmdInfo), clearing a reply record, the online check and offline reset over the per-channel
 * record array, and loading, storing and comparing DIY step settings. The array comes from
 * makeRecords and is indexed by channel number, with index 0 standing for no channel. DIY cases
 * build DiyStepInfo values with the block helper and check which fields each call copies into
 * which slot. Calls that touch files run inside a WorkDir.
 */
#include "mainfunchandler.h"
#include "enginetest.h"

#include <cmath>

namespace {

// Builds a DIY step with every field set. Only fn and chargeVol vary between calls, so a test can
// tell by them which slot or file block a step came from.
DiyStepInfo block(quint8 fn, double chargeVol)
{
    DiyStepInfo d;
    d.diyFunc = fn;
    d.diyName = QStringLiteral("name");
    d.cycleEnable = true;
    d.cycleTimes = 3;
    d.sleepTime = 10;
    d.replenishEnable = true;
    d.replenishVol = 3.3;
    d.cycleOrder = 21;
    d.chargingVol = chargeVol;
    d.chargingCur = 1.0;
    d.endChargingCur = 0.1;
    d.dischargingVol = 2.8;
    d.dischargingCur = 0.5;
    return d;
}

} // namespace

class TestEngineRecords : public QObject
{
    Q_OBJECT
private slots:
    void makeWorkDataFields();
    void clearReplyRecordFields();
    void anyChannelOnline_data();
    void anyChannelOnline();
    void setAllOfflineBounds();
    void loadDiyFunctionsSlots();
    void storeDiyReadback_data();
    void storeDiyReadback();
    void diyStepEqual_data();
    void diyStepEqual();
};

// makeWorkData copies the record fields of a reply into a single DevWorkData entry and sets func
// from recMainFunc. It formats startTime as local date-time text and the end as startTime plus
// workTime. The two calls here return true with recLast set and false without it.
void TestEngineRecords::makeWorkDataFields()
{
    WorkDir wd;
    MainFuncHandler engine;
    CmdInfo r;
    r.recMainFunc = 3;
    r.recNo = 17;
    r.recSubFunc = 2;
    r.recRes = 45.5;
    r.recHour = 12;
    r.recMinute = 34;
    r.recCap = 2.25;
    r.recLast = true;
    // Built from a local date-time, so the text comparisons hold in any time zone. 23:30:00 plus
    // workTime 3600 crosses midnight and the new year, giving 2025-01-01 00:30:00.
    r.startTime = static_cast<quint32>(QDateTime(QDate(2024, 12, 31), QTime(23, 30, 0)).toSecsSinceEpoch());
    r.workTime = 3600;
    WorkData w;
    w.devWorkData.append(DevWorkData()); // a previous packet's entry is not kept
    QVERIFY(engine.makeWorkData(r, w));
    QCOMPARE(w.func, 3);
    QCOMPARE(w.startTimeText, QStringLiteral("2024-12-31 23:30:00"));
    QCOMPARE(w.endTimeText, QStringLiteral("2025-01-01 00:30:00"));
    QVERIFY(w.recLast);
    // Only one entry remains, so makeWorkData replaces the list rather than appending to it.
    QCOMPARE(w.devWorkData.size(), 1);
    const DevWorkData &d = w.devWorkData.at(0);
    QCOMPARE(int(d.mainfuncNum), 3);
    QCOMPARE(int(d.recNo), 17);
    QCOMPARE(int(d.recSubFunc), 2);
    QCOMPARE(d.recRes, 45.5);
    QCOMPARE(int(d.recHour), 12);
    QCOMPARE(int(d.recMinute), 34);
    QCOMPARE(d.recCap, 2.25);

    // The largest stamps do not wrap the end time.
    r.recLast = false;
    // Summed in 32 bits, 0xFFFFFF00 + 0xFFFFFFFF wraps to 0xFFFFFEFF, one second before the start;
    // the check below requires the end to come after the start.
    r.startTime = 0xFFFFFF00u;
    r.workTime = 0xFFFFFFFFu;
    QVERIFY(!engine.makeWorkData(r, w));
    QVERIFY(QDateTime::fromString(w.endTimeText, QStringLiteral("yyyy-MM-dd hh:mm:ss"))
            > QDateTime::fromString(w.startTimeText, QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

// clearReplyRecord zeroes the measurements, times and connectCnt and empties the texts. It sets
// state to 3 rather than 0 and keeps the channel number ch.
void TestEngineRecords::clearReplyRecordFields()
{
    CmdInfo r;
    r.vol = 4.1;
    r.cur = 1.0;
    r.res = 20.0;
    r.cap = 3.0;
    r.hour = 2;
    r.minute = 3;
    r.second = 4;
    r.state = 1;
    r.connectCnt = 50;
    r.funcName = QStringLiteral("charge");
    r.startTimeText = QStringLiteral("x");
    r.ch = 9;
    MainFuncHandler::clearReplyRecord(r);
    QCOMPARE(r.vol, 0.0);
    QCOMPARE(r.cur, 0.0);
    QCOMPARE(r.res, 0.0);
    QCOMPARE(r.cap, 0.0);
    QCOMPARE(r.hour, 0);
    QCOMPARE(r.minute, 0);
    QCOMPARE(r.state, 3);
    QCOMPARE(int(r.connectCnt), 0);
    QVERIFY(r.funcName.isEmpty());
    QVERIFY(r.startTimeText.isEmpty());
    QCOMPARE(int(r.ch), 9);
}

// The rows expect entries 1..count to be checked for a live connectCnt, with count clamped to 99
// and entry 0 never looked at; a count of zero or below finds nothing.
void TestEngineRecords::anyChannelOnline_data()
{
    QTest::addColumn<int>("live"); // channel with a live link, 0 for none
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("online");
    QTest::newRow("count 0") << 1 << 0 << false;
    QTest::newRow("none live") << 0 << 32 << false;
    QTest::newRow("one of many") << 17 << 32 << true;
    QTest::newRow("last counted") << 32 << 32 << true;
    QTest::newRow("above count ignored") << 33 << 32 << false;
    // A live value of -1 marks entry 0 as connected, to show that index 0 is never counted.
    QTest::newRow("index 0 is no channel") << -1 << 32 << false;
    // Entry 100 lies past the clamp of 99, so even count 500 does not reach it.
    QTest::newRow("count above 99 clamps") << 100 << 500 << false;
    QTest::newRow("negative count") << 1 << -5 << false;
}

void TestEngineRecords::anyChannelOnline()
{
    QFETCH(int, live);
    QFETCH(int, count);
    QFETCH(bool, online);
    auto recs = makeRecords();
    // connectCnt 50 is what these tests use for a live link; the remaining records must read as
    // offline.
    if (live > 0)
        recs[live].connectCnt = 50;
    else if (live < 0)
        recs[0].connectCnt = 50;
    QCOMPARE(MainFuncHandler::anyChannelOnline(recs.get(), count), online);
}

// setAllOffline zeroes connectCnt for channels 1..count only. Every entry starts at 50, so entry 0
// and entries above count visibly keep their value, and count 1000 is capped: entry 99 is cleared
// while entry 100 stays at 50.
void TestEngineRecords::setAllOfflineBounds()
{
    auto recs = makeRecords();
    for (int i = 0; i < kRecordCount; ++i)
        recs[i].connectCnt = 50;
    MainFuncHandler::setAllOffline(recs.get(), 10);
    QCOMPARE(int(recs[0].connectCnt), 50);
    for (int i = 1; i <= 10; ++i)
        QCOMPARE(int(recs[i].connectCnt), 0);
    QCOMPARE(int(recs[11].connectCnt), 50);
    MainFuncHandler::setAllOffline(recs.get(), 1000);
    QCOMPARE(int(recs[99].connectCnt), 0);
    QCOMPARE(int(recs[100].connectCnt), 50);
}

// loadDiyFunctions reads channel 4's file ./w_work/zqdiy04.txt and fills diySteps[2..4] from its
// blocks DIY01..DIY03, so block n lands in slot n + 1. Channel 5's steps must stay untouched.
void TestEngineRecords::loadDiyFunctionsSlots()
{
    WorkDir wd;
    MainFuncHandler engine;
    // Comma-separated blocks, each a DIYnn tag followed by twelve bracketed fields in the order
    // diyFunc, cycleEnable, cycleTimes, sleepTime, replenishEnable, replenishVol, cycleOrder,
    // chargingVol, chargingCur, endChargingCur, dischargingVol, dischargingCur. DIY02 carries no
    // fields.
    writeText(QStringLiteral("./w_work/zqdiy04.txt"),
              QStringLiteral(",DIY01[4][0][    7][   15][1][ 3.300][21][ 4.150][ 2.00][ 0.05][ 3.000][ 1.00],DIY02,"
                             "DIY03[6][1][    1][    1][0][ 0.000][12][16.800][ 1.50][ 0.20][10.800][ 1.50]"));
    auto recs = makeRecords();
    recs[4].diySteps[3] = block(5, 9.9);
    // diyName is not in the file, so this value must survive the load.
    recs[4].diySteps[2].diyName = QStringLiteral("kept");
    engine.loadDiyFunctions(4, recs.get());
    const DiyStepInfo &a = recs[4].diySteps[2];
    QCOMPARE(int(a.diyFunc), 4);
    QVERIFY(!a.cycleEnable);
    QCOMPARE(int(a.cycleTimes), 7);
    QCOMPARE(int(a.sleepTime), 15);
    QVERIFY(a.replenishEnable);
    QCOMPARE(a.replenishVol, 3.3);
    QCOMPARE(int(a.cycleOrder), 21);
    QCOMPARE(a.chargingVol, 4.15);
    QCOMPARE(a.endChargingCur, 0.05);
    QCOMPARE(a.diyName, QStringLiteral("kept"));
    QVERIFY(MainFuncHandler::diyStepEqual(recs[4].diySteps[3], block(5, 9.9))); // DIY02 missing: unchanged
    // DIY03's 16.800 lands in slot 4.
    QCOMPARE(recs[4].diySteps[4].chargingVol, 16.8);
    QCOMPARE(recs[5].diySteps[2].chargingVol, 0.0); // other channels untouched

    // Out-of-range channels; these calls only have to return.
    engine.loadDiyFunctions(100, recs.get());
    engine.loadDiyFunctions(-1, recs.get());
}

// The rows expect function codes 4, 5 and 6 to map to slots 2, 3 and 4 (slot = code - 2), and any
// other code to store nothing.
void TestEngineRecords::storeDiyReadback_data()
{
    QTest::addColumn<int>("fn");
    QTest::addColumn<int>("slot"); // -1: none changes
    QTest::newRow("DIY1") << 4 << 2;
    QTest::newRow("DIY2") << 5 << 3;
    QTest::newRow("DIY3") << 6 << 4;
    QTest::newRow("function 7") << 7 << -1;
    QTest::newRow("function 3") << 3 << -1;
    QTest::newRow("function 0") << 0 << -1;
}

// storeDiyReadback takes the step read back into diySteps[1] and copies its settings into the slot
// chosen by that step's diyFunc, keeping the slot's own diyName. The charge voltage 4.25 marks the
// slot that received the copy; every other slot must keep 1.0.
void TestEngineRecords::storeDiyReadback()
{
    QFETCH(int, fn);
    QFETCH(int, slot);
    WorkDir wd;
    MainFuncHandler engine;
    auto recs = makeRecords();
    for (int s = 2; s <= 4; ++s) {
        recs[6].diySteps[s] = block(static_cast<quint8>(s + 2), 1.0);
        recs[6].diySteps[s].diyName = QStringLiteral("slot");
    }
    recs[6].diySteps[1] = block(static_cast<quint8>(fn), 4.25);
    recs[6].diySteps[1].diyName = QStringLiteral("readback");
    engine.storeDiyReadback(recs.get(), 6);
    for (int s = 2; s <= 4; ++s) {
        const DiyStepInfo &d = recs[6].diySteps[s];
        QCOMPARE(int(d.diyFunc), s + 2);
        QCOMPARE(d.diyName, QStringLiteral("slot"));
        QCOMPARE(d.chargingVol, s == slot ? 4.25 : 1.0);
        if (s == slot)
            QCOMPARE(d.replenishVol, 3.3);
    }
    // Channels 0 and 100 lie outside the channel range; these calls only have to return.
    engine.storeDiyReadback(recs.get(), 0);
    engine.storeDiyReadback(recs.get(), 100);
}

// Row field n changes one field of a copy: 1..12 follow the names array and must make the steps
// unequal, 0 changes only diyName, which the comparison ignores, and -1 changes nothing.
void TestEngineRecords::diyStepEqual_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<bool>("equal");
    QTest::newRow("same") << -1 << true;
    QTest::newRow("name only") << 0 << true;
    const char *names[] = {"diyFunc", "cycleEnable", "cycleTimes", "sleepTime", "replenishEnable", "replenishVol",
                           "cycleOrder", "chargingVol", "chargingCur", "endChargingCur", "dischargingVol",
                           "dischargingCur"};
    for (int i = 0; i < 12; ++i)
        QTest::newRow(names[i]) << i + 1 << false;
}

// Floating fields are moved by a single ulp with std::nextafter, so only an exact comparison tells
// them apart. Both argument orders are checked, so the result must not depend on order.
void TestEngineRecords::diyStepEqual()
{
    QFETCH(int, field);
    QFETCH(bool, equal);
    const DiyStepInfo a = block(5, 4.2);
    DiyStepInfo b = a;
    switch (field) {
    case 0: b.diyName = QStringLiteral("other"); break;
    case 1: b.diyFunc = 6; break;
    case 2: b.cycleEnable = false; break;
    case 3: b.cycleTimes = 4; break;
    case 4: b.sleepTime = 11; break;
    case 5: b.replenishEnable = false; break;
    case 6: b.replenishVol = std::nextafter(a.replenishVol, 10.0); break;
    case 7: b.cycleOrder = 12; break;
    case 8: b.chargingVol = std::nextafter(a.chargingVol, 10.0); break;
    case 9: b.chargingCur = std::nextafter(a.chargingCur, 0.0); break;
    case 10: b.endChargingCur = std::nextafter(a.endChargingCur, 1.0); break;
    case 11: b.dischargingVol = 2.81; break;
    case 12: b.dischargingCur = 0.51; break;
    default: break;
    }
    QCOMPARE(MainFuncHandler::diyStepEqual(a, b), equal);
    QCOMPARE(MainFuncHandler::diyStepEqual(b, a), equal);
}

QTEST_GUILESS_MAIN(TestEngineRecords)
#include "tst_engine_records.moc"
