// What an atomic rewrite of a work file costs: the temporary file, its sync
// and the rename, with and without the folder sync that makes the rename
// survive a power cut. Runs in a folder below the current directory, so the
// figures are those of the disk the program runs on.
#include "fileoperate.h"

#include <QDir>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

static void BM_WriteAll(benchmark::State &state)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench_files-XXXXXX"));
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    FileOperate files;
    FileOperate::syncFolders = state.range(1) != 0;
    const QString content(int(state.range(0)), QLatin1Char('+'));
    for (auto _ : state)
        benchmark::DoNotOptimize(files.writeAll(content, QStringLiteral("./w_data/zqdata000.txt")));
    FileOperate::syncFolders = true;
    QDir::setCurrent(old);
    state.SetLabel(state.range(1) ? "folder synced" : "no folder sync");
}
// The run directory (99 idle sections, and a full one) and a large data file.
BENCHMARK(BM_WriteAll)->ArgsProduct({{594, 8000, 1000000}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
