// Lines encoded and decoded per second: the baseline of the wire codec.
#include "protocol.h"

#include <benchmark/benchmark.h>

#include <memory>

// Encodes one filled record under command codes 0 to 9 in turn, so the single figure is an average
// over all ten codes.
static void BM_EncodeEveryCommand(benchmark::State &state)
{
    CmdInfo c;
    c.ch = 37;
    c.chargingVol = 8.4; c.chargingCur = 1.5; c.endChargingCur = 0.2;
    c.dischargingVol = 5.4; c.dischargingCur = 1.5; c.replenishVol = 12.0;
    c.diySteps[0].chargingVol = 16.8; c.startTime = 1733990400u; c.recNo = 3;
    QString out;
    int code = 0;
    for (auto _ : state) {
        c.cmd = code;
        encodeCommand(c, out);
        // DoNotOptimize keeps the encoded string observable, so the compiler cannot drop the
        // encoding as unused work.
        benchmark::DoNotOptimize(out);
        // Wraps after 9, e.g. the eleventh iteration encodes code 0 again.
        code = (code + 1) % 10;
    }
    // One line per iteration, so the items-per-second figure reads as lines per second.
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("lines");
}
BENCHMARK(BM_EncodeEveryCommand);

// Encodes command code 2 alone, with only the channel set, on every iteration.
static void BM_EncodePoll(benchmark::State &state)
{
    CmdInfo c;
    c.ch = 37;
    c.cmd = 2;
    QString out;
    for (auto _ : state) {
        encodeCommand(c, out);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodePoll);

static void BM_DecodeStatus(benchmark::State &state)
{
    // One array of kRecordCount records that decodeReply fills, reused across every iteration.
    std::unique_ptr<CmdInfo[]> recs(new CmdInfo[kRecordCount]);
    const QString line = frameBody(QStringLiteral("3721040071V8.312C01.50R0045.6T0120307P0001.50002100123"));
    for (auto _ : state) {
        // A fresh copy each round, because decodeReply takes the buffer by non-const reference;
        // whatever it does to the buffer does not carry into the next round.
        QString buf = line;
        benchmark::DoNotOptimize(decodeReply(buf, recs.get()));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeStatus);

// Cycles through five framed reply lines of different shapes, so the figure averages over all five
// rather than one kind.
static void BM_DecodeMixed(benchmark::State &state)
{
    std::unique_ptr<CmdInfo[]> recs(new CmdInfo[kRecordCount]);
    const QString lines[] = {
        frameBody(QStringLiteral("370V8.400C01.50E00.20v5.400c01.50e0.000L0000")),
        frameBody(QStringLiteral("37210100001V8.312C01.50R0045.6T0120307P0001.50002100123")),
        frameBody(QStringLiteral("375510012005112.0012V8.400C01.50E00.20v5.400c01.50")),
        frameBody(QStringLiteral("376100032R0041.5T00159P01.2501")),
        frameBody(QStringLiteral("379S1733990000W0000003600")),
    };
    size_t i = 0;
    for (auto _ : state) {
        QString buf = lines[i];
        benchmark::DoNotOptimize(decodeReply(buf, recs.get()));
        // Wraps after the fifth line, e.g. the sixth iteration decodes lines[0] again.
        i = (i + 1) % 5;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeMixed);

int main(int argc, char **argv)
{
    // Diagnostics would dominate the figures.
    QLoggingCategory::setFilterRules(QStringLiteral("voltaryx.*.debug=false"));
    // Initialize reads the benchmark's own command-line flags before the registered benchmarks
    // run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
