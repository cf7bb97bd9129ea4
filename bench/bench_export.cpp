// Rows per second of voltaryx-export: a 24-hour run of one channel, one row
// per 5 s, that is 17,280 rows per procedure; a charge (1 procedure) and a
// cycle of three procedures. Database and output in a temporary folder.
#include "runexport.h"
#include "sqlitedatahandler.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

// One row per 5 s over 24 hours: 24 × 3600 / 5 = 17,280 rows for each procedure.
constexpr quint32 kRowsPerProcedure = 24 * 3600 / 5;

// The database the recorder leaves for a run of `procedures` procedures,
// alternating charge and discharge, each 24 hours long.
QString buildRun(int procedures)
{
    // A single procedure gets function 1 and a longer run gets function 3. The start time is
    // fixed, so every call for the same count builds the same path.
    const int func = procedures == 1 ? 1 : 3;
    const QString base = SqliteDataHandler::databaseName(func, QDateTime(QDate(2024, 3, 9), QTime(14, 5, 30)), 1);
    const QString path = SqliteDataHandler::filePrefix() + base + QStringLiteral(".db");
    // If the file already exists, it is reused, so the benchmark may be entered again without
    // building the tables a second time.
    if (QFileInfo::exists(path))
        return path;
    SqliteDataHandler::openDatabase(base, base);
    {
        QSqlDatabase db = QSqlDatabase::database(base);
        QSqlQuery q(db);
        quint32 id = 0;
        for (int p = 1; p <= procedures; ++p) {
            // Odd procedures take phase 1 and even ones phase 2, so three procedures give 1, 2, 1.
            const int phase = p % 2 ? 1 : 2;
            const QString table = SqliteDataHandler::tableName(phase, quint16(p), 1, func);
            q.exec(SqliteDataHandler::createStatement(table));
            // One transaction per table holds its 17,281 inserts, which are committed together.
            db.transaction();
            SaveData d;
            d.name = QStringLiteral("T562");
            d.procedure = quint16(p);
            d.vol = 7.4;
            // One row carrying the procedure number and 7.4 V goes in before the samples, which
            // are then all written with procedure 1.
            q.exec(SqliteDataHandler::insertStatement(table, d));
            d.procedure = 1;
            for (quint32 k = 0; k < kRowsPerProcedure; ++k) {
                // The id keeps counting across procedures, so the time keeps rising: the first
                // sample of the third procedure has id 34,561 and time 172,805.
                ++id;
                d.id = id;
                d.tim = quint64(id) * 5;
                d.vol = 7.4 + 0.8 * k / kRowsPerProcedure;
                d.cur = 1.5;
                // Capacity is 1.5 A times the elapsed seconds, divided by 3600. The last sample, k
                // = 17,279, gives about 36.0.
                d.cap = 1.5 * k * 5 / 3600.0;
                q.exec(SqliteDataHandler::insertStatement(table, d));
            }
            db.commit();
        }
    }
    // The inner block has already destroyed the QSqlDatabase and QSqlQuery handles, so the
    // connection is no longer in use when it is removed.
    SqliteDataHandler::removeConnection(base);
    return path;
}

} // namespace

static void BM_ExportRun(benchmark::State &state)
{
    const QString db = buildRun(int(state.range(0)));
    ExportOptions options;
    options.outputDir = QStringLiteral("out");
    options.force = true;
    qint64 rows = 0;
    for (auto _ : state) {
        ExportResult result;
        if (!RunExport::exportDatabase(db, options, result)) {
            state.SkipWithError(qPrintable(result.error));
            break;
        }
        rows += result.rows;
    }
    state.SetItemsProcessed(rows);
    // This divides the rows summed over all iterations by the iteration count.
    state.counters["rows"] = double(rows) / double(state.iterations());
}
BENCHMARK(BM_ExportRun)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QTemporaryDir dir;
    // The database and the relative "out" folder both land in the temporary folder, which must
    // exist before the export writes to it.
    QDir::setCurrent(dir.path());
    QDir().mkpath(QStringLiteral("out"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
