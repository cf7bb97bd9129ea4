#include "runexport.h"

#include "csvfile.h"
#include "sqlitedatahandler.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

constexpr quint64 kSlotSeconds = 5;

struct Procedure
{
    QString table;
    int phase = 0;
    quint16 number = 0;
};

// The row's current with the format's sign: into the cell is positive.
double signedCurrent(double cur, int phase)
{
    if (phase == 1)
        return std::abs(cur);
    if (phase == 2)
        return -std::abs(cur);
    return cur;
}

// Sampled rows sit in the 5 s slot of their time; the function-change and
// work-end markers follow the last sample with the next id and its time.
bool isSample(const SaveData &r)
{
    return r.id > 0 && r.id == r.tim / kSlotSeconds;
}

QString connectionName()
{
    static std::atomic<int> next{0};
    return QStringLiteral("voltaryx-export-%1").arg(next++);
}

} // namespace

QStringList RunExport::header()
{
    return {QStringLiteral("Test Time / s"),        QStringLiteral("Unix Time / s"),
            QStringLiteral("Voltage / V"),          QStringLiteral("Current / A"),
            QStringLiteral("Step Count / 1"),       QStringLiteral("Cycle Count / 1"),
            QStringLiteral("Step Capacity / Ah"),   QStringLiteral("Charging Capacity / Ah"),
            QStringLiteral("Discharging Capacity / Ah")};
}

QString RunExport::fileName(const QString &institution, quint16 channel, const QDateTime &start)
{
    return QStringLiteral("%1__CH%2__%3.bdf.csv")
        .arg(institution, QStringLiteral("%1").arg(channel, 3, 10, QLatin1Char('0')),
             start.toString(QStringLiteral("yyyyMMdd_hhmmss")));
}

bool RunExport::exportDatabase(const QString &dbPath, const ExportOptions &options, ExportResult &result)
{
    result = ExportResult();
    auto fail = [&](const QString &why) {
        result.error = why;
        return false;
    };

    const QFileInfo fi(dbPath);
    if (!fi.exists())
        return fail(QStringLiteral("no such file"));
    int func = 0;
    QDateTime start;
    quint16 channel = 0;
    if (!SqliteDataHandler::parseDatabaseName(fi.completeBaseName(), func, start, channel))
        return fail(QStringLiteral("not the name of a recorded run (like C20240309140530_CH5_01.db): "
                                   "its start time and channel are unknown"));
    result.outputPath = QDir(options.outputDir).filePath(fileName(options.institution, channel, start));
    if (QFileInfo::exists(result.outputPath) && !options.force)
        return fail(QStringLiteral("%1 exists; --force replaces it").arg(QDir::toNativeSeparators(result.outputPath)));

    const QString conn = connectionName();
    bool ok = false;
    {
        QString why;
        if (!SqliteDataHandler::openExisting(conn, fi.absoluteFilePath(), &why)) {
            fail(why);
        } else {
            QList<Procedure> procedures;
            for (const QString &t : SqliteDataHandler::getTableNames(conn)) {
                Procedure p;
                quint16 ch = 0;
                int f = 0;
                if (SqliteDataHandler::parseTableName(t, p.phase, p.number, ch, f) && ch == channel && f == func) {
                    p.table = t;
                    procedures << p;
                }
            }
            std::sort(procedures.begin(), procedures.end(),
                      [](const Procedure &a, const Procedure &b) { return a.number < b.number; });
            if (procedures.isEmpty()) {
                fail(QStringLiteral("holds no history tables of channel %1").arg(channel));
            } else {
                ok = true;
                const qint64 startSecs = start.toSecsSinceEpoch();
                CsvFile out(result.outputPath);
                if (!out.open()) {
                    ok = fail(QStringLiteral("cannot write %1: %2").arg(result.outputPath, out.errorString()));
                } else {
                    out.addLine(header().join(QLatin1Char(',')).toUtf8());
                    double chargedBefore = 0.0;
                    double dischargedBefore = 0.0;
                    int cycle = 1;
                    int lastPhase = 0;
                    QVector<SaveData> rows;
                    QByteArray line;
                    for (const Procedure &p : procedures) {
                        if (!SqliteDataHandler::selectAll(conn, p.table, rows, &why)) {
                            ok = fail(QStringLiteral("table %1: %2").arg(p.table, why));
                            break;
                        }
                        if (rows.isEmpty()) {
                            result.warnings << QStringLiteral("table %1 holds no rows").arg(p.table);
                            continue;
                        }
                        // A new cycle begins with a charge that follows a discharge.
                        if (p.phase == 1 && lastPhase == 2)
                            ++cycle;
                        lastPhase = p.phase;
                        const QByteArray step = QByteArray::number(p.number);
                        const QByteArray cycleText = QByteArray::number(cycle);
                        for (const SaveData &r : rows) {
                            // Row 0 of the first procedure is the run's start; row 0
                            // of a later one carries time 0, which is not its time.
                            const bool start0 = r.id == 0 && p.number == 1;
                            if (!start0 && !isSample(r))
                                continue;
                            const double charged = chargedBefore + (p.phase == 1 ? r.cap : 0.0);
                            const double discharged = dischargedBefore + (p.phase == 2 ? r.cap : 0.0);
                            line.clear();
                            line += QByteArray::number(r.tim);
                            line += ',';
                            line += QByteArray::number(startSecs + qint64(r.tim));
                            line += ',';
                            line += CsvFile::number(r.vol, 3);
                            line += ',';
                            line += CsvFile::number(signedCurrent(r.cur, p.phase), 3);
                            line += ',';
                            line += step;
                            line += ',';
                            line += cycleText;
                            line += ',';
                            line += CsvFile::number(r.cap, 3);
                            line += ',';
                            line += CsvFile::number(charged, 3);
                            line += ',';
                            line += CsvFile::number(discharged, 3);
                            out.addLine(line);
                            ++result.rows;
                            if (options.progress && result.rows % 4096 == 0)
                                options.progress(result.rows);
                        }
                        // The last row, marker or not, holds what the procedure moved.
                        const double total = rows.last().cap;
                        if (p.phase == 1)
                            chargedBefore += total;
                        else if (p.phase == 2)
                            dischargedBefore += total;
                    }
                    if (ok && result.rows == 0)
                        ok = fail(QStringLiteral("holds no rows"));
                    if (ok && !out.commit())
                        ok = fail(QStringLiteral("cannot write %1: %2").arg(result.outputPath, out.errorString()));
                    if (ok && options.progress)
                        options.progress(result.rows);
                }
            }
        }
    }
    QSqlDatabase::removeDatabase(conn);
    if (!ok)
        result.rows = 0;
    return ok;
}
