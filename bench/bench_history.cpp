// What recording costs the GUI thread: one row under each journal setting,
// one row through the recorder, and one reply's whole handling in the main
// window, all with 99 channels running. Files go to a temporary folder.
#include "mainwindow.h"
#include "protocol.h"
#include "sqlitedatahandler.h"

#include "guimeter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

namespace {

SaveData rowFor(quint32 id)
{
    SaveData d;
    d.id = id;
    d.name = QStringLiteral("T562");
    d.procedure = 1;
    d.vol = 7.812;
    d.cur = 1.5;
    d.tim = quint64(id) * 5;
    d.cap = 0.25;
    return d;
}

const char *const kModes[] = {"default (DELETE, FULL)", "WAL, FULL", "WAL, NORMAL"};

} // namespace

// One insert on the store, round robin over 99 databases.
static void BM_StoreInsertRow(benchmark::State &state)
{
    const int mode = int(state.range(0));
    const int channels = 99;
    QStringList conns;
    for (int ch = 1; ch <= channels; ++ch) {
        const QString c = QStringLiteral("mode%1_CH%2").arg(mode).arg(ch);
        QFile::remove(QStringLiteral("w_zqvmdb/%1.db").arg(c));
        SqliteDataHandler::openDatabase(c, c);
        SqliteDataHandler::createTable(c, QStringLiteral("C001"));
        QSqlQuery q(QSqlDatabase::database(c));
        if (mode >= 1)
            q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        if (mode == 2)
            q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        conns << c;
    }
    quint32 id = 0;
    int i = 0;
    for (auto _ : state) {
        SqliteDataHandler::insertData(conns[i], QStringLiteral("C001"), rowFor(id));
        if (++i == channels) {
            i = 0;
            ++id;
        }
    }
    state.SetLabel(kModes[mode]);
    state.SetItemsProcessed(state.iterations());
    for (const QString &c : conns)
        SqliteDataHandler::removeConnection(c);
}
BENCHMARK(BM_StoreInsertRow)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One recorded row: a reply 5 s of device time after the channel's last one.
static void BM_RecorderRow(benchmark::State &state)
{
    const int channels = 99;
    std::unique_ptr<CmdInfo[]> recs(new CmdInfo[kRecordCount]);
    SqliteDataHandler rec;
    QDateTime clock = QDateTime::currentDateTime().addDays(-1);
    rec.setClock([&clock] { return clock; });
    quint32 secs[kRecordCount] = {};
    for (int ch = 1; ch <= channels; ++ch) {
        CmdInfo &r = recs[ch];
        r.state = 1;
        r.func = FuncCharge;
        r.phase = 1;
        r.vol = 7.5;
        r.cur = 1.5;
        r.connectCnt = 50;
        rec.saveChannelData(recs.get(), quint16(ch));
    }
    int ch = 1;
    for (auto _ : state) {
        CmdInfo &r = recs[ch];
        secs[ch] += 5;
        r.hour = int(secs[ch] / 3600);
        r.minute = int(secs[ch] / 60 % 60);
        r.second = int(secs[ch] % 60);
        r.vol = 7.5 + (secs[ch] % 1000) / 10000.0;
        r.cap = secs[ch] / 3600.0 * 1.5;
        rec.saveChannelData(recs.get(), quint16(ch));
        if (++ch > channels)
            ch = 1;
    }
    state.SetItemsProcessed(state.iterations());
    clock = clock.addSecs(1); // later runs get databases of their own
}
BENCHMARK(BM_RecorderRow)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One status reply through the main window: decode, run sequence, recorder.
// Arg 1: every reply lands on a new 5 s slot and writes a row; arg 0: the
// reply falls in a slot already stored (the common case at a fast poll).
static void BM_WindowReply(benchmark::State &state)
{
    const bool writes = state.range(0) != 0;
    const int channels = 99;
    QTemporaryDir dir;
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    {
        QFile f(QStringLiteral("zqconfig.txt"));
        f.open(QIODevice::WriteOnly);
        f.write("MAX_CHANNEL-099;SPEED-00050");
    }
    {
        MainWindow win;
        quint32 secs[kRecordCount] = {};
        auto line = [&](int ch) {
            const quint32 s = secs[ch];
            QString body = QStringLiteral("%1").arg(ch, 2, 10, QLatin1Char('0')) + QStringLiteral("21010001") + QStringLiteral("1");
            body += QStringLiteral("V%1C01.50R0045.6T%2%3%4P%5001%6")
                        .arg(7.5 + (s % 1000) / 10000.0, 0, 'f', 3)
                        .arg(s / 3600, 3, 10, QLatin1Char('0'))
                        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                        .arg(s % 60, 2, 10, QLatin1Char('0'))
                        .arg(s / 3600.0 * 1.5, 8, 'f', 3, QLatin1Char('0'))
                        .arg(QStringLiteral("10000"));
            return frameBody(body);
        };
        for (int ch = 1; ch <= channels; ++ch)
            win.handleRecvData(line(ch));
        int ch = 1;
        IdleJitterMeter idle;
        double longest = 0;
        QElapsedTimer each;
        for (auto _ : state) {
            each.start();
            secs[ch] += writes ? 5 : 0;
            win.handleRecvData(line(ch));
            if (++ch > channels)
                ch = 1;
            longest = std::max(longest, each.nsecsElapsed() / 1e6);
        }
        // One reply is one GUI-thread event in the program.
        state.counters["longest_reply_ms"] = longest;
        state.counters["idle_gap_ms"] = idle.worstMs();
        state.SetLabel(writes ? "a row per reply" : "no row");
        state.SetItemsProcessed(state.iterations());
        // Rows really were written.
        if (writes && win.historyStore().lastRow(1).id == 0)
            state.SkipWithError("the recorder wrote nothing");
    }
    QDir::setCurrent(old);
}
BENCHMARK(BM_WindowReply)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    QDir::setCurrent(QDir::tempPath());
    return 0;
}
