/*
 * Runs the export command line. It parses the options into ExportOptions and expands each input
 * folder to its database or data files. It then drops duplicates, refuses inputs whose outputs
 * would collide, and exports each remaining file through RunExport or SummaryExport, reporting per
 * file. Failures are counted across all stages rather than stopping at the first, so every input
 * is tried, and a nonzero count gives exit status 1. Usage errors return 2 before any file is
 * touched; an output folder that cannot be created returns 1.
 */
#include "exporttool.h"

#include "runexport.h"
#include "summaryexport.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QRegularExpression>

namespace {

const char kUsage[] =
    "Usage: voltaryx-export [options] <history database | history folder>...\n"
    "       voltaryx-export --summary [options] <channel data file | data folder>...\n"
    "\n"
    "Writes each recorded run (one database of the history folder w_zqvmdb) as a\n"
    "Battery Data Format file <institution>__CH<ch>__<yyyyMMdd_hhmmss>.bdf.csv,\n"
    "with its cycle summary (.cycles.csv) and metadata (.metadata.json) beside it.\n"
    "With --summary, writes the finished runs of each channel data file\n"
    "(w_data/zqdata<ch>.txt) as <institution>__CH<ch>__runs.csv.\n"
    "A folder stands for the files in it, or in its w_zqvmdb (w_data) folder,\n"
    "so the program's working folder itself may be given.\n"
    "\n"
    "Options:\n"
    "  -o, --output <folder>    where the files go (default: the current folder)\n"
    "  -f, --force              replace files that exist\n"
    "      --new                export only what is not exported yet (or changed\n"
    "                           since); up-to-date outputs are skipped\n"
    "      --summary            export the finished-run summaries\n"
    "      --institution <code> first part of the file names (default: Voltaryx)\n"
    "  -q, --quiet              no progress and no report of written files\n"
    "  -h, --help               this text\n"
    "\n"
    "Exit status: 0 all written (or, with --new, nothing new), 1 an input was\n"
    "refused or a file not written, 2 bad usage. A file is written whole or not\n"
    "at all, never through a symbolic link.\n";

// Expands a folder to the files an export reads; a file stays itself.
QStringList expand(const QString &arg, bool summary, QString &error)
{
    // A path that is not a folder, including one that does not exist, is passed on unchanged for
    // the export to deal with.
    const QFileInfo fi(arg);
    if (!fi.isDir())
        return {arg};
    QDir dir(arg);
    const QString sub = summary ? QStringLiteral("w_data") : QStringLiteral("w_zqvmdb");
    // The w_zqvmdb subfolder (w_data with --summary) is preferred when present, so the program's
    // working folder works as input. Otherwise the folder itself is listed.
    if (dir.exists(sub))
        dir.setPath(dir.filePath(sub));
    QStringList files;
    if (summary) {
        // Only names that SummaryExport::channelOf accepts (a result above 0) are taken, in name
        // order.
        for (const QString &f : dir.entryList({QStringLiteral("zqdata*.txt")}, QDir::Files, QDir::Name))
            if (SummaryExport::channelOf(f) > 0)
                files << dir.filePath(f);
        // An empty folder becomes an error that counts as one failure, but the other inputs still
        // run.
        if (files.isEmpty())
            error = QStringLiteral("holds no channel data files (zqdata001.txt to zqdata099.txt)");
    } else {
        for (const QString &f : dir.entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name))
            files << dir.filePath(f);
        if (files.isEmpty())
            error = QStringLiteral("holds no history databases (*.db)");
    }
    return files;
}

} // namespace

int runExportTool(const QStringList &arguments, QTextStream &out, QTextStream &err, bool terminal)
{
    QCommandLineParser parser;
    // With this mode a single-dash word such as -output is read as a long option, not as a cluster
    // of short flags.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption outputOpt({QStringLiteral("o"), QStringLiteral("output")}, QString(), QStringLiteral("folder"));
    const QCommandLineOption forceOpt(QStringList{QStringLiteral("f"), QStringLiteral("force")});
    const QCommandLineOption summaryOpt(QStringLiteral("summary"));
    const QCommandLineOption newOpt(QStringLiteral("new"));
    const QCommandLineOption institutionOpt(QStringLiteral("institution"), QString(), QStringLiteral("code"));
    const QCommandLineOption quietOpt(QStringList{QStringLiteral("q"), QStringLiteral("quiet")});
    const QCommandLineOption helpOpt(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({outputOpt, forceOpt, newOpt, summaryOpt, institutionOpt, quietOpt, helpOpt});

    // The parser expects the program name first, so one is put before the arguments.
    if (!parser.parse(QStringList{QStringLiteral("voltaryx-export")} + arguments)) {
        err << "voltaryx-export: " << parser.errorText() << "\n" << kUsage;
        err.flush();
        return 2;
    }
    if (parser.isSet(helpOpt)) {
        out << kUsage;
        out.flush();
        return 0;
    }
    const QStringList inputs = parser.positionalArguments();
    if (inputs.isEmpty()) {
        err << "voltaryx-export: nothing to export\n" << kUsage;
        err.flush();
        return 2;
    }

    ExportOptions options;
    const bool summary = parser.isSet(summaryOpt);
    const bool quiet = parser.isSet(quietOpt);
    options.force = parser.isSet(forceOpt);
    options.onlyNew = parser.isSet(newOpt);
    // The command as given, joined with spaces, is carried in the options to the exporters.
    options.command = (QStringList{QStringLiteral("voltaryx-export")} + arguments).join(QLatin1Char(' '));
    if (parser.isSet(outputOpt))
        options.outputDir = parser.value(outputOpt);
    if (parser.isSet(institutionOpt)) {
        options.institution = parser.value(institutionOpt);
        // It becomes part of a file name: no separators, no field breaks.
        static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9-]+$"));
        if (!allowed.match(options.institution).hasMatch()) {
            err << "voltaryx-export: --institution takes letters, digits and '-' only\n";
            err.flush();
            return 2;
        }
    }
    // mkpath also succeeds for a folder that already exists. Without -o, whatever ExportOptions
    // holds by default is created.
    if (!QDir().mkpath(options.outputDir)) {
        err << "voltaryx-export: cannot create the folder " << QDir::toNativeSeparators(options.outputDir) << "\n";
        err.flush();
        return 1;
    }

    int failures = 0;
    QStringList files;
    for (const QString &in : inputs) {
        QString why;
        const QStringList found = expand(in, summary, why);
        if (!why.isEmpty()) {
            err << "voltaryx-export: " << QDir::toNativeSeparators(in) << ": " << why << "\n";
            ++failures;
        }
        files += found;
    }

    // The same file named twice (or by its folder) is one input; two inputs
    // that would write one output are both refused: neither may silently
    // replace the other.
    {
        QStringList unique;
        QSet<QString> seen;
        for (const QString &f : files) {
            const QFileInfo fi(f);
            // The canonical path resolves links and . or .., so one file named two ways is kept
            // once. A missing file falls back to its absolute path.
            const QString key = fi.exists() ? fi.canonicalFilePath() : fi.absoluteFilePath();
            if (!seen.contains(key)) {
                seen.insert(key);
                unique << f;
            }
        }
        files = unique;
        QHash<QString, QStringList> byOutput;
        for (const QString &f : files) {
            QString out;
            QString why;
            // Only the main output is compared: the .bdf.csv path for runs and
            // SummaryExport::outputPath for summaries. A file whose output path cannot be derived
            // is left out of this check.
            if (summary) {
                if (SummaryExport::channelOf(f) > 0)
                    out = SummaryExport::outputPath(f, options);
            } else if (!RunExport::outputPath(f, options, out, why)) {
                out.clear();
            }
            if (!out.isEmpty())
                byOutput[QFileInfo(out).absoluteFilePath()] << f;
        }
        QStringList kept;
        for (const QString &f : files) {
            // Example: C20240309140530_CH5_01.db and C20240309140530_CH5_02.db differ only in
            // function, so both map to one .bdf.csv. Each is reported naming the other, both count
            // as failures, and neither is exported.
            bool clash = false;
            for (auto it = byOutput.cbegin(); it != byOutput.cend(); ++it) {
                if (it.value().size() > 1 && it.value().contains(f)) {
                    QStringList others = it.value();
                    others.removeAll(f);
                    err << "voltaryx-export: " << QDir::toNativeSeparators(f) << ": would write "
                        << QDir::toNativeSeparators(it.key()) << " as " << QDir::toNativeSeparators(others.join(QStringLiteral(", ")))
                        << " would; not exported (export them to different folders)\n";
                    clash = true;
                }
            }
            if (clash)
                ++failures;
            else
                kept << f;
        }
        files = kept;
    }

    const bool showProgress = terminal && !quiet;
    int skipped = 0;
    qint64 total = 0;
    for (int i = 0; i < files.size(); ++i) {
        const QString &file = files.at(i);
        const QString shown = QDir::toNativeSeparators(file);
        if (showProgress) {
            // The lambda refers to shown, a local of this iteration, and is replaced in the next
            // iteration before any further call. i is copied so the counter shows this file's
            // position.
            options.progress = [&, i](qint64 rows) {
                // The carriage return rewrites the same terminal line, and the newline after the
                // export closes it.
                err << "\r[" << (i + 1) << "/" << files.size() << "] " << shown << ": " << rows << " rows";
                err.flush();
            };
            options.progress(0);
        }
        ExportResult result;
        const bool ok = summary ? SummaryExport::exportDataFile(file, options, result)
                                : RunExport::exportDatabase(file, options, result);
        if (showProgress)
            err << "\n";
        for (const QString &w : result.warnings)
            err << "voltaryx-export: " << shown << ": warning: " << w << "\n";
        if (!ok) {
            err << "voltaryx-export: " << shown << ": " << result.error << "\n";
            ++failures;
        } else if (result.skipped) {
            ++skipped;
        } else {
            total += result.rows;
            if (!quiet)
                out << shown << " -> " << QDir::toNativeSeparators(result.outputPath) << " (" << result.rows << " rows)\n";
            // The first written entry is passed over as the main output already shown; the rest
            // are listed as "and" lines.
            for (const QString &w : result.written.mid(1))
                if (!quiet)
                    out << "    and " << QDir::toNativeSeparators(w) << "\n";
        }
        err.flush();
        out.flush();
    }
    if (skipped > 0 && !quiet)
        out << skipped << " input(s) up to date, skipped\n";
    out.flush();
    // Any failure at any stage gives exit status 1, even when other inputs were written.
    if (failures > 0) {
        err << "voltaryx-export: " << failures << " input(s) not exported\n";
        err.flush();
        return 1;
    }
    return 0;
}
