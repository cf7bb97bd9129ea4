/*
 * Turns one recorded-run SQLite database into three files: a per-row .bdf.csv, a per-cycle
 * .cycles.csv and a .metadata.json. The run's channel, start and function come from the database
 * name. Its tables are filtered to that channel and function, ordered by procedure number and read
 * row by row through HistoryScan. Meanwhile capacities, cycles, energy and mean voltage accumulate
 * in the RunFacts passed to runMetadata. Each file goes through CsvFile, so each one is written
 * whole or not at all, and the run file is committed last.
 */
#include "runexport.h"

#include "csvfile.h"
#include "historyscan.h"
#include "runmetadata.h"
#include "sqlitedatahandler.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// One history table of the run, with its phase (1 charging and 2 discharging, as the sums below
// treat them) and its procedure number, which is the sort key.
struct Procedure
{
    QString table;
    int phase = 0;
    quint16 number = 0;
};

// The row's current with the format's sign: into the cell is positive.
double signedCurrent(double cur, int phase)
{
    // Phase 1 forces a positive current and phase 2 a negative one, whatever sign was stored. For
    // example, -2.5 A becomes 2.5 in phase 1 and stays -2.5 in phase 2. Other phases keep the
    // stored sign.
    if (phase == 1)
        return std::abs(cur);
    if (phase == 2)
        return -std::abs(cur);
    return cur;
}

QString connectionName()
{
    // Each call yields a new name, distinct even across threads, so no two exports share a
    // QSqlDatabase connection.
    static std::atomic<int> next{0};
    return QStringLiteral("voltaryx-export-%1").arg(next++);
}

// The latest modification of a database and its write-ahead log.
QDateTime inputTime(const QString &dbPath)
{
    QDateTime t = QFileInfo(dbPath).lastModified();
    const QFileInfo wal(dbPath + QStringLiteral("-wal"));
    // In WAL mode SQLite writes to the -wal file first, so a run still being recorded can be newer
    // there than in the .db itself.
    if (wal.exists() && wal.lastModified() > t)
        t = wal.lastModified();
    return t;
}

void addCycleRow(CsvFile &out, const CycleSummary &c)
{
    QByteArray line = QByteArray::number(c.cycle);
    line += ',';
    line += CsvFile::number(c.chargeAh, 3);
    line += ',';
    line += CsvFile::number(c.dischargeAh, 3);
    line += ',';
    // The efficiency cell stays empty when nothing was charged, avoiding a division by zero. For
    // example, 1.000 Ah charged and 0.950 Ah discharged gives 95.00.
    if (c.chargeAh > 0.0)
        line += CsvFile::number(100.0 * c.dischargeAh / c.chargeAh, 2);
    line += ',';
    line += CsvFile::number(c.chargeWh, 4);
    line += ',';
    line += CsvFile::number(c.dischargeWh, 4);
    line += ',';
    // Mean voltage prefers the time-weighted value. With no time span, as with a single reading,
    // it falls back to the plain average, and with neither the cell stays empty.
    if (c.seconds > 0.0)
        line += CsvFile::number(c.voltSeconds / c.seconds, 3);
    else if (c.voltCount > 0)
        line += CsvFile::number(c.voltSum / c.voltCount, 3);
    line += ',';
    // A later cycle's startTime is the previous cycle's last time, so its duration includes the
    // gap from there to its first row.
    line += QByteArray::number(c.endTime - c.startTime);
    out.addLine(line);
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

QStringList RunExport::cycleHeader()
{
    return {QStringLiteral("Cycle Count / 1"),         QStringLiteral("Charging Capacity / Ah"),
            QStringLiteral("Discharging Capacity / Ah"), QStringLiteral("Coulombic Efficiency / %"),
            QStringLiteral("Charging Energy / Wh"),    QStringLiteral("Discharging Energy / Wh"),
            QStringLiteral("Mean Voltage / V"),        QStringLiteral("Cycle Duration / s")};
}

QString RunExport::baseName(const QString &institution, quint16 channel, const QDateTime &start)
{
    // The channel is padded to three digits, so channel 5 becomes CH005.
    return QStringLiteral("%1__CH%2__%3")
        .arg(institution, QStringLiteral("%1").arg(channel, 3, 10, QLatin1Char('0')),
             start.toString(QStringLiteral("yyyyMMdd_hhmmss")));
}

QString RunExport::fileName(const QString &institution, quint16 channel, const QDateTime &start)
{
    return baseName(institution, channel, start) + QStringLiteral(".bdf.csv");
}

QString RunExport::cyclesFileName(const QString &institution, quint16 channel, const QDateTime &start)
{
    return baseName(institution, channel, start) + QStringLiteral(".cycles.csv");
}

QString RunExport::metadataFileName(const QString &institution, quint16 channel, const QDateTime &start)
{
    return baseName(institution, channel, start) + QStringLiteral(".metadata.json");
}

bool RunExport::outputPath(const QString &dbPath, const ExportOptions &options, QString &path, QString &error)
{
    int func = 0;
    QDateTime start;
    quint16 channel = 0;
    // Only the file name is parsed, so the output path is known before the database is opened; the
    // tool's clash check relies on this.
    if (!SqliteDataHandler::parseDatabaseName(QFileInfo(dbPath).completeBaseName(), func, start, channel)) {
        error = QStringLiteral("not the name of a recorded run (like C20240309140530_CH5_01.db): "
                               "its start time and channel are unknown");
        return false;
    }
    path = QDir(options.outputDir).filePath(fileName(options.institution, channel, start));
    return true;
}

bool RunExport::exportDatabase(const QString &dbPath, const ExportOptions &options, ExportResult &result)
{
    // Reset first so that nothing from a previous call, such as rows or warnings, survives.
    result = ExportResult();
    auto fail = [&](const QString &why) {
        result.error = why;
        return false;
    };

    const QFileInfo fi(dbPath);
    if (!fi.exists())
        return fail(QStringLiteral("no such file"));
    RunFacts facts;
    facts.dbPath = fi.absoluteFilePath();
    QString why;
    if (!outputPath(dbPath, options, result.outputPath, why))
        return fail(why);
    // Called again to fill facts; outputPath above has already shown that the name parses.
    SqliteDataHandler::parseDatabaseName(fi.completeBaseName(), facts.func, facts.start, facts.channel);
    const QDir outDir(options.outputDir);
    const QString cyclesPath = outDir.filePath(cyclesFileName(options.institution, facts.channel, facts.start));
    const QString metaPath = outDir.filePath(metadataFileName(options.institution, facts.channel, facts.start));
    const QStringList targets{result.outputPath, cyclesPath, metaPath};
    // The export is skipped only when all three outputs exist, none is a link, and each is at
    // least as new as the database or its WAL file. One missing output exports all three again.
    if (options.onlyNew) {
        const QDateTime changed = inputTime(dbPath);
        bool upToDate = true;
        for (const QString &t : targets) {
            const QFileInfo o(t);
            upToDate = upToDate && o.exists() && !o.isSymLink() && o.lastModified() >= changed;
        }
        if (upToDate) {
            result.skipped = true;
            return true;
        }
    }
    for (const QString &t : targets) {
        // --new implies replacing, since an out-of-date output has to be overwritten. Otherwise an
        // existing file stops the export unless --force is given.
        if (!CsvFile::checkTarget(t, options.force || options.onlyNew, &why))
            return fail(why);
    }

    const QString conn = connectionName();
    bool ok = false;
    {
        // A failure to open still reaches removeDatabase below, since fail only sets the error.
        if (!SqliteDataHandler::openExisting(conn, fi.absoluteFilePath(), &why)) {
            fail(why);
        } else {
            QList<Procedure> procedures;
            for (const QString &t : SqliteDataHandler::getTableNames(conn)) {
                Procedure p;
                quint16 ch = 0;
                int f = 0;
                // Only tables of this run's channel and function are taken; names that do not
                // parse are ignored.
                if (SqliteDataHandler::parseTableName(t, p.phase, p.number, ch, f) && ch == facts.channel && f == facts.func) {
                    p.table = t;
                    procedures << p;
                }
            }
            // Procedure-number order sets both the Step Count column and where cycles begin.
            std::sort(procedures.begin(), procedures.end(),
                      [](const Procedure &a, const Procedure &b) { return a.number < b.number; });
            facts.procedures = procedures.size();
            if (procedures.isEmpty()) {
                fail(QStringLiteral("holds no history tables of channel %1").arg(facts.channel));
            } else {
                ok = true;
                // A row's Unix time is the run's start plus its test time in seconds.
                const qint64 startSecs = facts.start.toSecsSinceEpoch();
                CsvFile out(result.outputPath);
                if (!out.open()) {
                    ok = fail(QStringLiteral("cannot write %1: %2").arg(result.outputPath, out.errorString()));
                } else {
                    out.addLine(header().join(QLatin1Char(',')).toUtf8());
                    double chargedBefore = 0.0;
                    double dischargedBefore = 0.0;
                    int cycle = 1;
                    int lastPhase = 0;
                    quint64 lastTime = 0;
                    QList<CycleSummary> &cycles = facts.cycles;
                    // Cycle 1 exists from the start, so every row before the first charge that
                    // follows a discharge belongs to it.
                    cycles.append(CycleSummary());
                    cycles.last().cycle = 1;
                    QByteArray line;
                    line.reserve(256);
                    for (const Procedure &p : procedures) {
                        HistoryScan scan(conn, p.table);
                        HistoryScan::Row r;
                        // An empty table is only a warning, but a read error ends the export.
                        if (!scan.next(r)) {
                            if (!scan.error().isEmpty()) {
                                ok = fail(QStringLiteral("table %1: %2").arg(p.table, scan.error()));
                                break;
                            }
                            result.warnings << QStringLiteral("table %1 holds no rows").arg(p.table);
                            continue;
                        }
                        // A new cycle begins with a charge that follows a discharge.
                        if (p.phase == 1 && lastPhase == 2) {
                            // Example: procedures charge, discharge, charge give cycles 1, 1 and
                            // 2, and cycle 2 starts at the time the discharge ended. lastPhase is
                            // only set by tables that hold rows, so an empty table between them
                            // changes nothing.
                            ++cycle;
                            CycleSummary next;
                            next.cycle = cycle;
                            next.startTime = lastTime;
                            next.endTime = lastTime;
                            cycles.append(next);
                        }
                        lastPhase = p.phase;
                        CycleSummary &c = cycles.last();
                        // The step and cycle texts are made once per procedure and reused for
                        // every row.
                        const QByteArray step = QByteArray::number(p.number);
                        const QByteArray cycleText = QByteArray::number(cycle);
                        double procedureCap = 0.0;
                        int notNumbers = 0;
                        quint32 firstBadId = 0;
                        // Reset for each procedure, so no trapezoid spans the rows of two
                        // procedures.
                        bool havePrev = false;
                        double prevVol = 0.0;
                        double prevCur = 0.0;
                        do {
                            // Markers (a later procedure's row 0, the end-of-step
                            // and work-end rows) carry no time of their own: the
                            // latest time known before them is theirs.
                            const bool timeKnown = r.tim != HistoryScan::kNotANumberTime;
                            // Time never goes backwards: a row earlier than the last time written
                            // takes that last time. For example, a last time of 120 and a row at
                            // 100 give 120.
                            const quint64 tim = timeKnown ? std::max(r.tim, lastTime) : lastTime;
                            const double cur = signedCurrent(r.cur, p.phase);
                            // bad counts the non-finite fields of this row. Only whether it is
                            // nonzero matters, and the first such row's id goes into the warning.
                            const int bad = !std::isfinite(r.vol) + !std::isfinite(r.cur) + !std::isfinite(r.cap) + !timeKnown;
                            if (bad > 0 && notNumbers++ == 0)
                                firstBadId = r.id;
                            // Only a finite capacity replaces procedureCap, so a trailing row
                            // whose capacity is not a number keeps the last real value.
                            if (std::isfinite(r.cap))
                                procedureCap = r.cap;
                            line.resize(0); // keeps the reserved capacity
                            // tim is unsigned, so the quint64 overload is used.
                            CsvFile::appendInteger(line, tim);
                            line += ',';
                            CsvFile::appendInteger(line, startSecs + qint64(tim));
                            line += ',';
                            // A non-finite value leaves its cell empty while the commas keep the
                            // column count.
                            CsvFile::appendNumber(line, r.vol, 3);
                            line += ',';
                            CsvFile::appendNumber(line, cur, 3);
                            line += ',';
                            line += step;
                            line += ',';
                            line += cycleText;
                            line += ',';
                            CsvFile::appendNumber(line, r.cap, 3);
                            line += ',';
                            // The running total is everything charged by earlier procedures plus
                            // this row's step capacity. For example, 1.2 Ah charged before and a
                            // charge row at 0.3 gives 1.500. A discharge row keeps the charged
                            // total flat.
                            CsvFile::appendNumber(line, chargedBefore + (p.phase == 1 ? r.cap : 0.0), 3);
                            line += ',';
                            CsvFile::appendNumber(line, dischargedBefore + (p.phase == 2 ? r.cap : 0.0), 3);
                            out.addLine(line);
                            ++result.rows;
                            // Progress is reported every 4096 rows rather than every row.
                            if (options.progress && result.rows % 4096 == 0)
                                options.progress(result.rows);

                            // Energy and mean voltage: the trapezoid between
                            // two rows of one procedure.
                            const bool valid = std::isfinite(r.vol) && std::isfinite(r.cur);
                            if (valid) {
                                c.voltSum += r.vol;
                                ++c.voltCount;
                            }
                            if (valid && havePrev) {
                                // dt uses the clamped times, so it is never negative, and rows in
                                // the same second add nothing.
                                const double dt = double(tim - lastTime);
                                // Power uses absolute currents, so energy is positive in both
                                // phases. For example, 4.0 V at 2 A then 4.2 V at 2 A over 60 s
                                // gives (8.0+8.4)/2·60/3600 ≈ 0.1367 Wh.
                                const double wh = (prevVol * std::abs(prevCur) + r.vol * std::abs(r.cur)) / 2.0 * dt / 3600.0;
                                if (p.phase == 1)
                                    c.chargeWh += wh;
                                else if (p.phase == 2)
                                    c.dischargeWh += wh;
                                // Phases other than 1 and 2 add no energy but still count toward
                                // the time-weighted mean voltage.
                                c.voltSeconds += (prevVol + r.vol) / 2.0 * dt;
                                c.seconds += dt;
                            }
                            // An invalid row breaks the pair, so the next valid row starts a new
                            // trapezoid instead of spanning the gap.
                            havePrev = valid;
                            prevVol = r.vol;
                            prevCur = r.cur;
                            lastTime = tim;
                            c.endTime = tim;
                        } while (scan.next(r));
                        if (!scan.error().isEmpty()) {
                            ok = fail(QStringLiteral("table %1: %2").arg(p.table, scan.error()));
                            break;
                        }
                        if (notNumbers > 0)
                            result.warnings << QStringLiteral("table %1: %2 row(s) hold a value that is not a number "
                                                              "(first at id %3); those cells are left empty")
                                                   .arg(p.table)
                                                   .arg(notNumbers)
                                                   .arg(firstBadId);
                        // The last capacity the procedure reported is what it moved.
                        if (p.phase == 1) {
                            // Added after the rows, so this procedure's own rows showed the totals
                            // without it and added their own capacity instead.
                            chargedBefore += procedureCap;
                            c.chargeAh += procedureCap;
                        } else if (p.phase == 2) {
                            dischargedBefore += procedureCap;
                            c.dischargeAh += procedureCap;
                        }
                    }
                    facts.lastTime = lastTime;
                    facts.rows = result.rows;
                    // The earlier checks stop only on errors, so a run made only of empty tables
                    // reaches this point with zero rows.
                    if (ok && result.rows == 0)
                        ok = fail(QStringLiteral("holds no rows"));
                    // Junk in the shape of a run: not one reading to export.
                    int readings = 0;
                    // readings sums the rows of all cycles whose voltage and current are both
                    // numbers.
                    for (const CycleSummary &c : cycles)
                        readings += c.voltCount;
                    if (ok && readings == 0)
                        ok = fail(QStringLiteral("holds no readings: no row has a voltage and a current that are numbers"));
                    // Both are constructed even when ok is false; their destructors cancel only a
                    // file that was opened.
                    CsvFile cyclesOut(cyclesPath);
                    CsvFile metaOut(metaPath);
                    if (ok) {
                        if (!cyclesOut.open() || !metaOut.open()) {
                            // cyclesOut is opened first, so an empty error string from it means
                            // metaOut failed, and that file is named.
                            ok = fail(QStringLiteral("cannot write %1: %2")
                                          .arg(cyclesOut.errorString().isEmpty() ? metaPath : cyclesPath,
                                               cyclesOut.errorString().isEmpty() ? metaOut.errorString() : cyclesOut.errorString()));
                        } else {
                            cyclesOut.addLine(cycleHeader().join(QLatin1Char(',')).toUtf8());
                            for (const CycleSummary &c : cycles)
                                addCycleRow(cyclesOut, c);
                            facts.warnings = result.warnings;
                            QByteArray meta = runMetadata(facts, options, {QFileInfo(result.outputPath).fileName(),
                                                                           QFileInfo(cyclesPath).fileName()});
                            // The metadata's trailing newline is dropped because addLine adds one.
                            if (meta.endsWith('\n'))
                                meta.chop(1);
                            metaOut.addLine(meta);
                        }
                    }
                    // The run file last: with --new its presence marks the export done.
                    for (CsvFile *f : {&cyclesOut, &metaOut, &out}) {
                        // After the first failed commit no later file is committed, so their
                        // destructors discard them. Files committed before it stay.
                        if (ok && !f->commit())
                            ok = fail(QStringLiteral("cannot write %1: %2").arg(f->path(), f->errorString()));
                    }
                    // written lists the main, cycles and metadata files in that order; the tool
                    // prints the first as the main output.
                    if (ok)
                        result.written = targets;
                    if (ok && options.progress)
                        options.progress(result.rows);
                }
            }
        }
    }
    // Placed after the inner block so that every HistoryScan, and any query it holds, is gone
    // before the connection name is removed.
    QSqlDatabase::removeDatabase(conn);
    // A failed export reports no rows, even if some reached the discarded file.
    if (!ok)
        result.rows = 0;
    return ok;
}
