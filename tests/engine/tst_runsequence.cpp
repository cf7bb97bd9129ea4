/*
 * Drives MainFuncHandler's reply handling and housekeeping through Qt table-driven tests. Each
 * test builds a fresh Fixture: a working directory, an engine with logging on, and two
 * channel-indexed record tables. The engine's own side goes in set; dev holds what a reply
 * carries. A test prepares one or two channels, then feeds a reply through handleReply or calls
 * checkRunEnd, superviseCall or the start and stop entry points. It then checks the command field,
 * state, latches, notices, signals and the newest line of the channel's log, which lastLog reads
 * back.
 */
#include "mainfunchandler.h"
#include "enginetest.h"

#include <QSignalSpy>

namespace {

// Title and text of the newest line in a channel's log, "" when none.
QString lastLog(int ch)
{
    // The channel is zero-padded to three digits, so channel 4 reads ./w_log/zqdata004.txt.
    const QString text = readText(QStringLiteral("./w_log/zqdata%1.txt").arg(ch, 3, 10, QLatin1Char('0')));
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A missing file and an empty log both give an empty string, which is what rows that expect no
    // logging compare against.
    if (text == QLatin1String("<missing>") || lines.isEmpty())
        return QString();
    const QString &last = lines.last();
    // Keeps what follows the first "] :" marker. Every expected value in these tests ends in " :
    // ", the tail the entry carries.
    return last.mid(last.indexOf(QStringLiteral("] :")) + 3);
}

// Per-test state; nothing is shared between tests or data rows, since each builds its own Fixture.
struct Fixture
{
    WorkDir wd;
    MainFuncHandler engine;
    // makeRecords returns kRecordCount entries indexed directly by channel number, so entry 0 is
    // not a channel.
    std::unique_ptr<CmdInfo[]> set = makeRecords();
    std::unique_ptr<CmdInfo[]> dev = makeRecords();

    Fixture()
    {
        engine.logEnabled = true;
        // Starts at 1, leaving entry 0 at its defaults. Cmd 2 and dev state 3 are the baseline
        // that tests treat as "nothing happened", e.g. unqueued channels in startSelected must
        // still read 2.
        for (int i = 1; i < kRecordCount; ++i) {
            set[i].cmd = 2;
            dev[i].state = 3;
        }
    }
    void reply(int n, int cmd, int workMode = 2)
    {
        dev[n].cmd = cmd;
        // The reply for channel n is dev[n] with its cmd overwritten; workMode defaults to 2.
        engine.handleReply(set.get(), dev.get(), n, workMode);
    }
};

} // namespace

class TestRunSequence : public QObject
{
    Q_OBJECT
private slots:
    void paramEcho_data();
    void paramEcho();
    void statusReply_data();
    void statusReply();
    void stampEcho_data();
    void stampEcho();
    void noChannelNoSequence();
    void runWithoutHeader_data();
    void runWithoutHeader();
    void renumbering_data();
    void renumbering();
    void diyEcho();
    void download();
    void diyReadback();
    void startSelected_data();
    void startSelected();
    void stopSelected();
    void superviseCall();
    void endedRunAlwaysDownloaded();
    void timePostMark();
};

// Cmd 0 on the engine's side is the state that waits for this echo. In workMode 2 or 3 a match
// returns the channel to 2. In workMode 0 a match leaves 0 unless the channel is selected and the
// tester reports state 0, in which case both cmd and state become 1.
void TestRunSequence::paramEcho_data()
{
    QTest::addColumn<int>("sCmd");
    QTest::addColumn<int>("workMode");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("rState");
    QTest::addColumn<bool>("differ");
    QTest::addColumn<int>("cmdAfter");
    QTest::addColumn<int>("stateAfter");
    QTest::addColumn<QString>("log");
    const QString base = QStringLiteral("回传设置运行数据");
    QTest::newRow("not waiting") << 2 << 2 << false << 0 << false << 2 << 0 << base;
    QTest::newRow("professional") << 0 << 2 << false << 0 << false << 2 << 0 << base + ",收发比对成功";
    QTest::newRow("diy mode") << 0 << 3 << true << 0 << false << 2 << 0 << base + ",收发比对成功";
    QTest::newRow("last bit differs") << 0 << 2 << false << 0 << true << 0 << 0 << base + ",收发比对失败";
    QTest::newRow("intelligent, not selected")
        << 0 << 0 << false << 0 << false << 0 << 0 << base + ",收发比对成功, 异常未选中状态!";
    QTest::newRow("intelligent, start") << 0 << 0 << true << 0 << false << 1 << 1 << base + ",收发比对成功, 转为启动!";
    QTest::newRow("intelligent, running") << 0 << 0 << true << 1 << false << 0 << 0 << base + ",收发比对成功";
}

void TestRunSequence::paramEcho()
{
    QFETCH(int, sCmd);
    QFETCH(int, workMode);
    QFETCH(bool, selected);
    QFETCH(int, rState);
    QFETCH(bool, differ);
    QFETCH(int, cmdAfter);
    QFETCH(int, stateAfter);
    QFETCH(QString, log);
    Fixture f;
    CmdInfo &S = f.set[4];
    S.cmd = sCmd;
    S.selected = selected;
    S.chargingVol = 4.2;
    S.chargingCur = 1.5;
    S.endChargingCur = 0.1;
    S.dischargingVol = 2.75;
    S.dischargingCur = 2.0;
    CmdInfo &R = f.dev[4];
    R.chargingVol = S.chargingVol;
    R.chargingCur = S.chargingCur;
    // nextafter gives the nearest double above 0.1, so this row proves the comparison is exact
    // down to one bit.
    R.endChargingCur = differ ? std::nextafter(0.1, 1.0) : 0.1;
    R.dischargingVol = S.dischargingVol;
    R.dischargingCur = S.dischargingCur;
    R.state = rState;
    f.reply(4, 0, workMode);
    QCOMPARE(S.cmd, cmdAfter);
    QCOMPARE(S.state, stateAfter);
    QCOMPARE(lastLog(4), log + QStringLiteral(" : "));
}

// Only sCmd 1 waits for this reply. A state mismatch also logs the function check as failed, even
// though both sides carry func 1 in that row.
void TestRunSequence::statusReply_data()
{
    QTest::addColumn<int>("sCmd");
    QTest::addColumn<int>("sState");
    QTest::addColumn<int>("rState");
    QTest::addColumn<int>("rFunc");
    QTest::addColumn<int>("cmdAfter");
    QTest::addColumn<int>("stateAfter");
    QTest::addColumn<QString>("log");
    const QString base = QStringLiteral("接收到启动回传");
    QTest::newRow("idle: nothing") << 2 << 1 << 1 << 1 << 2 << 1 << QString();
    QTest::newRow("start confirmed")
        << 1 << 1 << 1 << 1 << 8 << 0
        << base + ",start check success,function check success,收发比对成功,启动,转为发时间戳";
    QTest::newRow("stop confirmed") << 1 << 0 << 0 << 1 << 1 << 0
                                    << base + ",start check success,function check success,收发比对成功,停止";
    QTest::newRow("function differs") << 1 << 1 << 1 << 2 << 1 << 1
                                      << base + ",start check success,function check fail,收发比对失败";
    QTest::newRow("state differs") << 1 << 1 << 0 << 1 << 1 << 1
                                   << base + ",start check fail,function check fail,收发比对失败";
}

void TestRunSequence::statusReply()
{
    QFETCH(int, sCmd);
    QFETCH(int, sState);
    QFETCH(int, rState);
    QFETCH(int, rFunc);
    QFETCH(int, cmdAfter);
    QFETCH(int, stateAfter);
    QFETCH(QString, log);
    Fixture f;
    CmdInfo &S = f.set[9];
    S.cmd = sCmd;
    S.state = sState;
    S.func = 1;
    f.dev[9].state = rState;
    f.dev[9].func = rFunc;
    // Taken before the reply, so a stamp written during handleReply must fall within 60 seconds of
    // it.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    f.reply(9, 2);
    QCOMPARE(S.cmd, cmdAfter);
    QCOMPARE(S.state, stateAfter);
    QCOMPARE(lastLog(9), log.isEmpty() ? QString() : log + QStringLiteral(" : "));
    // Only the row that moves on to 8 gets a start stamp; in every other row startTime keeps its
    // default 0.
    if (cmdAfter == 8)
        QVERIFY(qAbs(qint64(S.startTime) - now) < 60);
    else
        QCOMPARE(S.startTime, 0u);
}

// Sending cmd 8 waits for the stamp echo; equal start times confirm it and return the channel to
// 2.
void TestRunSequence::stampEcho_data()
{
    QTest::addColumn<int>("sCmd");
    QTest::addColumn<bool>("same");
    QTest::addColumn<int>("cmdAfter");
    QTest::addColumn<QString>("log");
    QTest::newRow("not waiting") << 2 << true << 2 << "接收到戳回传";
    QTest::newRow("stamp differs") << 8 << false << 8 << "接收到戳回传,收发命令比对成功";
    QTest::newRow("confirmed") << 8 << true << 2 << "接收到戳回传,收发命令比对成功,收发数据比对成功";
}

void TestRunSequence::stampEcho()
{
    QFETCH(int, sCmd);
    QFETCH(bool, same);
    QFETCH(int, cmdAfter);
    QFETCH(QString, log);
    Fixture f;
    QSignalSpy started(&f.engine, &MainFuncHandler::sendStartChannel);
    f.set[12].cmd = sCmd;
    f.set[12].startTime = 1700000000;
    f.dev[12].startTime = same ? 1700000000 : 1700000001;
    f.dev[12].func = 2;
    f.reply(12, 8);
    QCOMPARE(f.set[12].cmd, cmdAfter);
    QCOMPARE(lastLog(12), log + QStringLiteral(" : "));
    // Confirmation needs both the waiting command and an exact stamp match. It then emits
    // sendStartChannel exactly once with channel 12 and opens the run.
    const bool confirmed = sCmd == 8 && same;
    QCOMPARE(started.count(), confirmed ? 1 : 0);
    if (confirmed)
        QCOMPARE(started.at(0).at(0).value<quint16>(), quint16(12));
    QCOMPARE(f.engine.isRunOpen(12), confirmed);
}

// The program stopped between a start and its stamp: the run it finds
// running at the next start has no header, and would never be downloaded.
void TestRunSequence::runWithoutHeader_data()
{
    // The header column is the expected start of the header written once the new stamp is
    // confirmed; an empty value means checkRunEnd must do nothing at all. The second row stores
    // set-up only for function 1, so a function 2 run gets zeroed values.
    QTest::addColumn<int>("sCmd");
    QTest::addColumn<bool>("headerOpen");
    QTest::addColumn<int>("func");
    QTest::addColumn<QString>("header");
    QTest::addColumn<bool>("directoryUnreadable");
    QTest::newRow("charge, set-up of that function stored") << 2 << false << 1
        << "CH005,MAX100CUR001,08.400,01.50,05.400,01.00,充电," << false;
    QTest::newRow("discharge, stored set-up of another function") << 2 << false << 2
        << "CH005,MAX100CUR001,00.000,00.00,00.000,00.00,放电," << false;
    QTest::newRow("own start under way") << 8 << false << 1 << "" << false;
    QTest::newRow("header open") << 2 << true << 1 << "" << false;
    QTest::newRow("calibrating") << 2 << false << -1 << "" << false;
    // It could take no header: no stamp at every tick.
    QTest::newRow("run directory unreadable") << 2 << false << 1 << "" << true;
}

void TestRunSequence::runWithoutHeader()
{
    QFETCH(int, sCmd);
    QFETCH(bool, headerOpen);
    QFETCH(int, func);
    QFETCH(QString, header);
    QFETCH(bool, directoryUnreadable);
    Fixture f;
    if (directoryUnreadable)
        writeText(QStringLiteral("./w_data/zqdata000.txt"), QString(MainFuncHandler::kRunDirectoryLimit + 1, QLatin1Char('x')));
    CmdInfo setUp;
    setUp.func = 1;
    setUp.chargingVol = 8.4;
    setUp.chargingCur = 1.5;
    setUp.dischargingVol = 5.4;
    setUp.dischargingCur = 1.0;
    // Stored for function 1 only; the first row's expected header repeats these values.
    QVERIFY(f.engine.saveProfessionData(setUp, 5));
    CmdInfo &S = f.set[5];
    CmdInfo &R = f.dev[5];
    // A negative func stands for a calibration reply (cmd 3); func is clamped to at least 1 so the
    // record stays valid.
    R.cmd = func < 0 ? 3 : 2; // the last reply: calibration or status
    R.func = quint8(std::max(func, 1));
    if (headerOpen)
        QVERIFY(f.engine.openRunHeader(5, R));
    // Snapshot used to prove that the rows expecting nothing leave the run directory byte for byte
    // unchanged.
    const QString before = readText(QStringLiteral("./w_data/zqdata000.txt"));
    S.cmd = quint8(sCmd);
    R.state = 1;
    f.engine.checkRunEnd(8, f.set.get(), f.dev.get());
    // Rows without an expected header: the command must stay as set, no "has no header" notice may
    // appear, and the directory must not change.
    if (header.isEmpty()) {
        QCOMPARE(int(S.cmd), sCmd);
        for (const MainFuncHandler::Notice &n : f.engine.takeNotices())
            QVERIFY2(!n.message.contains(QStringLiteral("has no header")), qPrintable(n.message));
        QCOMPARE(readText(QStringLiteral("./w_data/zqdata000.txt")), before);
        return;
    }
    // A running channel without a header gets cmd 8 with a fresh stamp and exactly one notice.
    QCOMPARE(int(S.cmd), 8);
    QVERIFY(S.startTime != 0);
    const QList<MainFuncHandler::Notice> notices = f.engine.takeNotices();
    QCOMPARE(notices.size(), 1);
    QVERIFY(notices.first().message.startsWith(QStringLiteral("channel 5 is running a run that has no header")));
    // Nothing else goes out to the channel until its stamp is confirmed.
    f.engine.checkRunEnd(8, f.set.get(), f.dev.get());
    QCOMPARE(int(S.cmd), 8);
    // Echoing the engine's own stamp confirms it, which returns the channel to 2 and writes the
    // header.
    R.startTime = S.startTime;
    f.reply(5, 8);
    QCOMPARE(int(S.cmd), 2);
    // The run directory keeps one '+'-separated section per channel, at the channel's index.
    const QString opened = readText(QStringLiteral("./w_data/zqdata000.txt")).section(QLatin1Char('+'), 5, 5);
    QVERIFY2(opened.startsWith(header), qPrintable(opened));
    // Once it ends it is downloaded like any run.
    R.state = 0;
    // State 0 with phase 2 counts as ended; download shows that phase 3 is left alone.
    R.phase = 2;
    f.engine.checkRunEnd(8, f.set.get(), f.dev.get());
    QCOMPARE(int(S.cmd), 9);
}

// Channel numbers 0, 100 and -3 must be ignored: the reply's startTime of 77 is never copied and
// cmd 9 stays. The index is clamped only so the check itself stays inside the table.
void TestRunSequence::noChannelNoSequence()
{
    Fixture f;
    for (int n : {0, 100, -3}) {
        const int i = qBound(0, n, kRecordCount - 1);
        f.set[i].cmd = 9;
        f.dev[i].cmd = 9;
        f.dev[i].startTime = 77;
        f.engine.handleReply(f.set.get(), f.dev.get(), n, 2);
        QCOMPARE(f.set[i].cmd, 9);
        QCOMPARE(f.set[i].startTime, 0u);
    }
}

// The reply arrives on channel 7, reporting oldCh as its former number. Only oldCh 3, with channel
// 3 asking (cmd 4), completes the move; 0 and 150 are rejected.
void TestRunSequence::renumbering_data()
{
    QTest::addColumn<int>("oldCh");
    QTest::addColumn<int>("oldCmd");
    QTest::addColumn<bool>("done");
    QTest::newRow("confirmed") << 3 << 4 << true;
    QTest::newRow("not requested") << 3 << 2 << false;
    QTest::newRow("no old number") << 0 << 4 << false;
    QTest::newRow("old number 150") << 150 << 4 << false;
}

void TestRunSequence::renumbering()
{
    QFETCH(int, oldCh);
    QFETCH(int, oldCmd);
    QFETCH(bool, done);
    Fixture f;
    f.set[3].cmd = oldCmd;
    f.set[3].newCh = 7;
    f.dev[3].vol = 4.0;
    f.dev[3].state = 1;
    f.dev[7].oldCh = static_cast<quint16>(oldCh);
    f.reply(7, 4);
    // A completed move resets channel 3 (cmd 2, newCh 0, state 3, vol 0) and clears oldCh on
    // channel 7.
    QCOMPARE(f.set[3].cmd, done ? 2 : oldCmd);
    QCOMPARE(int(f.set[3].newCh), done ? 0 : 7);
    QCOMPARE(f.dev[3].state, done ? 3 : 1);
    QCOMPARE(f.dev[3].vol, done ? 0.0 : 4.0);
    QCOMPARE(int(f.dev[7].oldCh), done ? 0 : oldCh);
}

// First reply differs only in cycleOrder, so cmd 5 stays. The second matches except diyName, and
// it completes, so diyName is outside the comparison.
void TestRunSequence::diyEcho()
{
    Fixture f;
    f.set[5].cmd = 5;
    f.set[5].diySteps[0].chargingVol = 8.4;
    f.dev[5].diySteps[0] = f.set[5].diySteps[0];
    f.dev[5].diySteps[0].cycleOrder = 21;
    f.reply(5, 5);
    QCOMPARE(f.set[5].cmd, 5);
    f.dev[5].diySteps[0].cycleOrder = f.set[5].diySteps[0].cycleOrder;
    f.dev[5].diySteps[0].diyName = QStringLiteral("not compared");
    f.reply(5, 5);
    QCOMPARE(f.set[5].cmd, 2);
}

void TestRunSequence::download()
{
    Fixture f;
    const int n = 6;
    CmdInfo &S = f.set[n];
    CmdInfo &R = f.dev[n];
    R.func = 1;
    QVERIFY(f.engine.openRunHeader(n, R));

    // A program restart: the local stamp is gone, the tester still has its own.
    const quint32 stamp = static_cast<quint32>(QDateTime(QDate(2024, 3, 9), QTime(14, 5, 30)).toSecsSinceEpoch());
    R.state = 1;
    f.engine.checkRunEnd(8, f.set.get(), f.dev.get());
    QCOMPARE(S.cmd, 2);
    R.state = 0;
    R.phase = 3; // waiting: left alone
    f.engine.checkRunEnd(8, f.set.get(), f.dev.get());
    QCOMPARE(S.cmd, 2);
    // Phase 2 with state 0 ends the run. Channel 6 has an open header, so cmd 9 is queued.
    R.phase = 2;
    f.dev[7].state = 0; // no open run: latched, nothing queued
    f.engine.checkRunEnd(8, f.set.get(), f.dev.get());
    QCOMPARE(S.cmd, 9);
    QCOMPARE(f.set[7].cmd, 2);
    QVERIFY(f.engine.runEndLatch[7]);
    // Cmd is put back by hand. The next tick must not requeue because the channel is now latched.
    S.cmd = 2;
    f.engine.checkRunEnd(8, f.set.get(), f.dev.get());
    QCOMPARE(S.cmd, 2); // latched until seen running
    // Seeing the channel running clears the latch, so the following stop queues 9 again.
    R.state = 1;
    f.engine.checkRunEnd(8, f.set.get(), f.dev.get());
    QVERIFY(!f.engine.runEndLatch[n]);
    R.state = 0;
    f.engine.checkRunEnd(8, f.set.get(), f.dev.get());
    QCOMPARE(S.cmd, 9);

    // The cmd 9 reply carries the tester's stamp and work time. The engine adopts that stamp and
    // asks for record 1 with cmd 6.
    R.startTime = stamp;
    R.workTime = 7200;
    f.reply(n, 9);
    QCOMPARE(S.cmd, 6);
    QCOMPARE(int(S.recNo), 1);
    QCOMPARE(S.startTime, stamp);
    R.startTime = S.startTime; // what the housekeeping copy now keeps

    // Fills one downloaded record with recHour equal to recNo, so the order in history can be
    // checked.
    auto record = [&](quint16 recNo, bool last) {
        R.recNo = recNo;
        R.recMainFunc = 1;
        R.recSubFunc = 1;
        R.recHour = recNo;
        R.recMinute = 5;
        R.recRes = 10.0;
        R.recCap = 0.5 * recNo;
        R.recLast = last;
        f.reply(n, 6);
    };
    // A record other than the one requested is dropped: recNo stays 1 and no data file is created.
    record(2, false); // not the one asked for
    QCOMPARE(int(S.recNo), 1);
    QVERIFY(!QFile::exists(QStringLiteral("./w_data/zqdata006.txt")));
    record(1, false);
    QCOMPARE(int(S.recNo), 2);
    QCOMPARE(S.cmd, 6);
    // The record flagged last ends the download: cmd back to 2 and the run closed.
    record(2, true);
    QCOMPARE(S.cmd, 2);
    QVERIFY(!f.engine.isRunOpen(n));
    const QList<HistoryRecord> h = f.engine.loadHistory(n);
    QCOMPARE(h.size(), 1);
    QCOMPARE(h.at(0).endTimeText, QStringLiteral("2024-03-09 16:05:30"));
    QCOMPARE(h.at(0).devWorkData.size(), 2);
    // Record 2 (recHour 2) comes first, so history lists the newest record first.
    QCOMPARE(int(h.at(0).devWorkData.at(0).recHour), 2); // last downloaded first
}

void TestRunSequence::diyReadback()
{
    Fixture f;
    QSignalSpy result(&f.engine, &MainFuncHandler::sendGetDiyDataResult);
    // Channel 2's file has DIY01 as default, no DIY02 entry, DIY03 as default.
    const QString def = readText(QStringLiteral("./w_work/zqdiy02.txt"));
    const QStringList parts = def.split(QLatin1Char(','));
    // Keeps fields 1 and 3 of the default text and writes DIY02 as field 2.
    writeText(QStringLiteral("./w_work/zqdiy02.txt"), QStringLiteral(",") + parts.at(1) + ",DIY02," + parts.at(3));
    DiyStepInfo d1;
    DiyStepInfo d3;
    QVERIFY(f.engine.readDiyFunction(2, 4, d1));
    QVERIFY(f.engine.readDiyFunction(2, 6, d3));

    // Queues cmd 7 for channels 1 to 3, each asking for function 4 in step 1; channel 4 is
    // untouched.
    f.engine.requestDiyReadback(3, f.set.get());
    for (int ch = 1; ch <= 3; ++ch) {
        QCOMPARE(f.set[ch].cmd, 7);
        QCOMPARE(int(f.set[ch].diySteps[1].diyFunc), 4);
    }
    QCOMPARE(f.set[4].cmd, 2);

    CmdInfo &R = f.dev[2];
    const QString base = QStringLiteral("回传自定义功能数据,回传自定义命令比对成功");
    R.diySteps[1] = d1;
    // A function number other than the one asked for is logged as a mismatch and emits no result.
    R.diySteps[1].diyFunc = 5; // not the one asked for
    f.reply(2, 7);
    QCOMPARE(lastLog(2), base + ",回传自定义功能编号比对失败 : ");
    QCOMPARE(result.count(), 0);

    R.diySteps[1] = d1;
    f.reply(2, 7);
    QCOMPARE(lastLog(2), base + ",回传自定义功能编号比对成功,提取本地数据成功,自定义功能数据比对成功 : ");
    QCOMPARE(int(f.set[2].diySteps[1].diyFunc), 5);
    // The returned step is kept in the reply at index diyFunc minus 2: function 4 lands in
    // diySteps[2], function 5 in diySteps[3]. The request then moves on by one.
    QVERIFY(MainFuncHandler::diyStepEqual(R.diySteps[2], d1));

    R.diySteps[1] = d1;
    R.diySteps[1].diyFunc = 5;
    R.diySteps[1].chargingVol = 12.0;
    f.reply(2, 7);
    // Function 5 has no local entry, so no local data is compared. The result is false and the
    // returned data is still kept.
    QCOMPARE(lastLog(2), base + ",回传自定义功能编号比对成功 : ");
    QCOMPARE(int(f.set[2].diySteps[1].diyFunc), 6);
    QCOMPARE(R.diySteps[3].chargingVol, 12.0);

    R.diySteps[1] = d3;
    R.diySteps[1].dischargingCur = 1.25;
    f.reply(2, 7);
    // Function 6 differs from the local copy in dischargingCur, so its result is false. Being the
    // last function, it ends the readback: cmd 2 and diyFunc back to 4.
    QCOMPARE(lastLog(2), base + ",回传自定义功能编号比对成功,提取本地数据成功,回传自定义数据结束 : ");
    QCOMPARE(f.set[2].cmd, 2);
    QCOMPARE(int(f.set[2].diySteps[1].diyFunc), 4);

    QCOMPARE(result.count(), 3);
    // One signal per function, carrying channel 2, functions 4, 5 and 6, and whether the data
    // matched local data.
    const bool expected[3] = {true, false, false};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(result.at(i).at(0).value<quint16>(), quint16(2));
        QCOMPARE(int(result.at(i).at(1).value<quint8>()), 4 + i);
        QCOMPARE(result.at(i).at(2).toBool(), expected[i]);
    }

    // Once cmd is 2 the command comparison fails and nothing further is emitted.
    f.reply(2, 7); // no longer asked
    QCOMPARE(lastLog(2), QStringLiteral("回传自定义功能数据,回传自定义命令比对失败 : "));
    QCOMPARE(result.count(), 3);
}

// The walk covers channels 1 to count in order and stops at the first selected channel that is
// already running. Channels queued before that stop keep cmd 1. The result is true only when
// nothing was queued.
void TestRunSequence::startSelected_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QList<int>>("running");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QList<int>>("queued");
    QTest::newRow("count 0") << QList<int>{1} << QList<int>{} << 0 << true << QList<int>{};
    QTest::newRow("none selected") << QList<int>{} << QList<int>{} << 8 << true << QList<int>{};
    QTest::newRow("two selected") << QList<int>{2, 5} << QList<int>{} << 8 << false << QList<int>{2, 5};
    QTest::newRow("walk ends at running 2") << QList<int>{1, 2, 3, 4} << QList<int>{2} << 4 << false << QList<int>{1};
    QTest::newRow("first selected running") << QList<int>{3, 4} << QList<int>{3} << 4 << true << QList<int>{};
    QTest::newRow("above count") << QList<int>{9} << QList<int>{} << 8 << true << QList<int>{};
}

void TestRunSequence::startSelected()
{
    QFETCH(QList<int>, selected);
    QFETCH(QList<int>, running);
    QFETCH(int, count);
    QFETCH(bool, result);
    QFETCH(QList<int>, queued);
    Fixture f;
    for (int ch : selected)
        f.set[ch].selected = true;
    // Running means both sides report state 1.
    for (int ch : running) {
        f.set[ch].state = 1;
        f.dev[ch].state = 1;
    }
    QCOMPARE(f.engine.startSelectedChannels(f.set.get(), f.dev.get(), count), result);
    // Checks up to channel 10, so channel 9 in the "above count" row is shown to be left alone.
    for (int ch = 1; ch <= 10; ++ch) {
        QCOMPARE(f.set[ch].cmd, queued.contains(ch) ? 1 : 2);
        if (queued.contains(ch))
            QCOMPARE(f.set[ch].state, 1);
    }
}

void TestRunSequence::stopSelected()
{
    Fixture f;
    // With nothing selected nothing is queued, and the call returns true.
    QVERIFY(f.engine.stopSelectedChannels(f.set.get(), 8));
    f.set[3].selected = true;
    f.set[3].state = 1;
    f.set[9].selected = true;
    // Channel 3 is selected and running, so it gets cmd 1 and state 0. Channel 9 lies beyond the
    // count of 8 and keeps cmd 2.
    QVERIFY(!f.engine.stopSelectedChannels(f.set.get(), 8));
    QCOMPARE(f.set[3].cmd, 1);
    QCOMPARE(f.set[3].state, 0);
    QCOMPARE(f.set[9].cmd, 2);
    QCOMPARE(f.set[4].cmd, 2);
}

void TestRunSequence::superviseCall()
{
    Fixture f;
    CmdInfo &S = f.set[5];
    CmdInfo &R = f.dev[5];
    S.cmd = 6;
    R.ch = 7;
    // A mismatched channel number is logged and not counted as a missed call.
    f.engine.superviseCall(S, R);
    QCOMPARE(lastLog(5), QStringLiteral("通道号异常！本机: 5 -- 设备: 7 : 无法尝试呼叫通道 5"));
    QCOMPARE(int(f.engine.callMissCount[5]), 0);

    R.ch = 5;
    R.connectCnt = 0;
    // 199 calls with connectCnt 0 only count misses; a single nonzero connectCnt resets the count.
    for (int i = 0; i < 199; ++i)
        f.engine.superviseCall(S, R);
    QCOMPARE(int(f.engine.callMissCount[5]), 199);
    QCOMPARE(S.cmd, 6);
    R.connectCnt = 1;
    f.engine.superviseCall(S, R);
    QCOMPARE(int(f.engine.callMissCount[5]), 0);
    R.connectCnt = 0;
    // The 200th consecutive miss gives up: cmd back to 2, count reset and the attempt logged.
    for (int i = 0; i < 200; ++i)
        f.engine.superviseCall(S, R);
    QCOMPARE(S.cmd, 2);
    QCOMPARE(int(f.engine.callMissCount[5]), 0);
    QCOMPARE(lastLog(5), QStringLiteral("尝试呼叫通道 : 5 : "));

    CmdInfo far;
    far.ch = 150;
    CmdInfo farReply = far;
    f.engine.superviseCall(far, farReply); // no table entry: ignored
}

// Whatever the operator presses and the link does, an ended run is
// downloaded, and nothing starts over it before it is stored.
void TestRunSequence::endedRunAlwaysDownloaded()
{
    Fixture f;
    const int n = 4;
    CmdInfo &S = f.set[n];
    CmdInfo &R = f.dev[n];
    // A nonzero connectCnt marks the channel as answering, so superviseCall counts no misses here.
    R.connectCnt = 50;

    // A previous run ended and was latched; the next one starts and ends
    // between two housekeeping ticks.
    R.state = 0;
    f.engine.checkRunEnd(8, f.set.get(), f.dev.get());
    QVERIFY(f.engine.runEndLatch[n]);
    S.cmd = 8;
    S.startTime = R.startTime = 1700000000u;
    f.reply(n, 8);
    QVERIFY(f.engine.isRunOpen(n));
    // With a run open, its end queues a download despite the latch set earlier.
    R.state = 0;
    f.engine.checkRunEnd(8, f.set.get(), f.dev.get());
    QCOMPARE(S.cmd, 9);
    QVERIFY(f.engine.isDownloadOwed(n));

    // STOP leaves the download alone and says so.
    S.selected = true;
    f.engine.takeNotices();
    QVERIFY(!f.engine.stopSelectedChannels(f.set.get(), 8));
    QCOMPARE(S.cmd, 9);
    QCOMPARE(f.engine.takeNotices().value(0).message,
             QStringLiteral("channel 4: its run has ended and is being downloaded, nothing to stop"));

    // START is refused with a reason; the download goes on.
    S.state = 0;
    QVERIFY(f.engine.startSelectedChannels(f.set.get(), f.dev.get(), 8));
    QVERIFY(f.engine.startRefused());
    QCOMPARE(S.cmd, 9);
    QVERIFY(f.engine.takeNotices().value(0).message.startsWith(QStringLiteral("channel 4: its last run is not stored yet")));

    // Anything else put in its place gives way at the channel's next poll.
    S.ch = n;
    R.ch = n;
    for (int displaced : {0, 5, 7, 2}) {
        S.cmd = displaced;
        f.engine.superviseCall(S, R);
        QCOMPARE(S.cmd, 9);
    }

    // Link supervision gives up on it; it begins again once the channel
    // answers, or at the next connection.
    R.connectCnt = 0;
    for (int i = 0; i < 200; ++i)
        f.engine.superviseCall(S, R);
    QCOMPARE(S.cmd, 2);
    QVERIFY(!f.engine.isDownloadOwed(n));
    // The run is still open, but no requeue happens while connectCnt is 0; once the channel
    // answers, 9 is queued again.
    f.engine.checkRunEnd(8, f.set.get(), f.dev.get());
    QCOMPARE(S.cmd, 2);
    R.connectCnt = 50;
    f.engine.checkRunEnd(8, f.set.get(), f.dev.get());
    QCOMPARE(S.cmd, 9);
    // With the owed flag cleared by hand, resumeDownloads followed by a tick still queues 9 for
    // the open run.
    S.cmd = 2;
    f.engine.downloadOwed[n] = false;
    f.engine.resumeDownloads();
    f.engine.checkRunEnd(8, f.set.get(), f.dev.get());
    QCOMPARE(S.cmd, 9);

    // A stop pressed while the start stamp is written follows the stamp,
    // so the run has its header before it ends.
    const int m = 5;
    f.set[m].cmd = 8;
    f.set[m].selected = true;
    f.set[m].startTime = f.dev[m].startTime = 1700000100u;
    // Only channel 5 is selected now, so the stop concerns that channel alone.
    S.selected = false;
    QVERIFY(!f.engine.stopSelectedChannels(f.set.get(), 8));
    // A stop during stamp confirmation keeps cmd 8. After the echo opens the run, the stop goes
    // out as cmd 1 with state 0.
    QCOMPARE(f.set[m].cmd, 8);
    f.reply(m, 8);
    QVERIFY(f.engine.isRunOpen(m));
    QCOMPARE(f.set[m].cmd, 1);
    QCOMPARE(f.set[m].state, 0);
}

void TestRunSequence::timePostMark()
{
    Fixture f;
    quint32 stamp = 0;
    f.engine.createTimePostMark(stamp);
    // The stamp must be the current time, within a 60 second margin.
    QVERIFY(qAbs(qint64(stamp) - QDateTime::currentSecsSinceEpoch()) < 60);
}

// Runs the tests without creating a GUI application object.
QTEST_GUILESS_MAIN(TestRunSequence)
#include "tst_runsequence.moc"
