// The history query window and the PDF report over 99 channels of 100
// stored runs each: opening the query window with its first view, opening
// the report window, and exporting the report.
#include "filedialogs.h"
#include "formmakepdf.h"
#include "mypdfwriter.h"
#include "queryform.h"
#include "reportfixture.h"

#include <QApplication>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kChannels = 99;
// With 99 channels of 100 runs, the data holds 9900 runs.
constexpr int kRuns = 100;

// A working folder with full data files, made once.
struct Fixture
{
    QTemporaryDir dir;
    // This member is set before the constructor body changes the folder, so it holds the folder
    // the process started in.
    QString old = QDir::currentPath();
    Fixture()
    {
        QDir::setCurrent(dir.path());
        writeText(QStringLiteral("zqconfig.txt"), QStringLiteral("MAX_CHANNEL-099;SPEED-00050"));
        for (int ch = 1; ch <= kChannels; ++ch) {
            QList<FxRun> runs;
            for (int r = 0; r < kRuns; ++r) {
                FxRun run;
                // Odd and even runs alternate between two function names. The day is r % 28 + 1,
                // so r = 30 gives day 03.
                run.func = r % 2 ? QStringLiteral("充电") : QStringLiteral("循环");
                run.start = QStringLiteral("2026-03-%1 08:00:00").arg(r % 28 + 1, 2, 10, QLatin1Char('0'));
                run.end = QStringLiteral("2026-03-%1 12:30:00").arg(r % 28 + 1, 2, 10, QLatin1Char('0'));
                // Each run has one entry, and even runs get a second, so each channel has 150
                // entries. For channel 99 the entry holds 39 and 49.9.
                run.entries << FxEntry{2, 2, ch % 60, 40.0 + ch * 0.1, 2.0 + r * 0.01};
                if (!(r % 2))
                    run.entries << FxEntry{1, 2, 15, 41.0, 1.9};
                runs << run;
            }
            writeDataFile(ch, runs);
        }
        // The work files a first start writes, so opening a window only reads.
        delete new FormMakePDF(nullptr, 0);
    }
    ~Fixture() { QDir::setCurrent(old); }
};

// The function-local static builds the data on the first call only. main() creates the
// QApplication before any benchmark calls this.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_QueryFormOpen99x100(benchmark::State &state)
{
    // The call comes before the timed loop, so the cost of building the data is never measured.
    fixture();
    for (auto _ : state) {
        // The form is both built and destroyed inside the loop, so each iteration times both.
        std::unique_ptr<QueryForm> form(new QueryForm(nullptr, kChannels));
        QApplication::processEvents(); // the first paint
        benchmark::DoNotOptimize(form->entryCount(0));
    }
}

void BM_FormMakePDFOpen99x100(benchmark::State &state)
{
    fixture();
    for (auto _ : state) {
        std::unique_ptr<FormMakePDF> form(new FormMakePDF(nullptr, kChannels));
        QApplication::processEvents();
        benchmark::DoNotOptimize(form->runGroups());
    }
}

void BM_ReportExport99(benchmark::State &state)
{
    fixture();
    // The form is built once, so only the export is timed.
    FormMakePDF form(nullptr, kChannels);
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("zq_pdf/bench.pdf"));
    // The hook returns a fixed path in place of a save dialog, and each iteration overwrites that
    // file. The hook is cleared at the end.
    FileDialogs::saveFileHook() = [path](const QString &, const QString &, const QString &) { return path; };
    for (auto _ : state) {
        MyPdfWriter writer;
        // A failed export marks the run as failed with an error, and the loop goes on.
        if (writer.exportPdf(form.reportRows()) != MyPdfWriter::Result::Written)
            state.SkipWithError("export failed");
    }
    // Reports the size of the file the last iteration wrote.
    state.counters["bytes"] = double(QFileInfo(path).size());
    if (!qEnvironmentVariableIsEmpty("VOLTARYX_SCREENSHOTS")) {
        const QString shots = qEnvironmentVariable("VOLTARYX_SCREENSHOTS");
        // The old file is removed first because QFile::copy does not overwrite an existing file.
        QFile::remove(shots + QStringLiteral("/report99.pdf"));
        QFile::copy(path, shots + QStringLiteral("/report99.pdf"));
        form.grab().save(shots + QStringLiteral("/formmakepdf99.png"));
        QueryForm query(nullptr, kChannels);
        query.grab().save(shots + QStringLiteral("/queryform99.png"));
    }
    FileDialogs::saveFileHook() = nullptr;
}

double median(const std::vector<double> &v)
{
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    // With 5 repetitions this returns the third of the sorted values. For an even count it takes
    // the upper of the two middle values.
    return s[s.size() / 2];
}

} // namespace

// Each benchmark runs 5 times, and the median is reported alongside the default statistics.
BENCHMARK(BM_QueryFormOpen99x100)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("median", median);
BENCHMARK(BM_FormMakePDFOpen99x100)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("median", median);
BENCHMARK(BM_ReportExport99)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("median", median);

int main(int argc, char **argv)
{
    // A platform already set is kept; otherwise it defaults to offscreen. This must happen before
    // QApplication is created.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    // QApplication has already removed its own options from argv, so the benchmark library parses
    // only what remains.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
