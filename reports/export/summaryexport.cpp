/*
 * Turns one channel data file into a CSV of its finished runs. exportDataFile checks the name's
 * channel, the onlyNew timestamp and the target, then parses the runs with
 * MainFuncHandler::parseHistory and rejects the file if it holds none or any run's start time does
 * not read. It writes one row per procedure entry, walking runs and entries in reverse so the
 * oldest run and the first procedure come first. Each row repeats the run's own columns, and the
 * rows go through CsvFile, which is committed at the end. Every failure goes through one path that
 * sets result.error and zeroes the row count.
 */
#include "summaryexport.h"

#include "csvfile.h"
#include "fileoperate.h"
#include "mainfunchandler.h"
#include "runmetadata.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The function code of a finished run: the header holds the name the
// program gave it, a DIY run its own name, which the records tell apart.
int functionOf(const HistoryRecord &h)
{
    // The first three stored names map to codes 1 to 3 in list order, and the name compared below
    // maps to 10.
    static const QStringList names{QStringLiteral("充电"), QStringLiteral("放电"), QStringLiteral("循环")};
    const int k = names.indexOf(h.funcName);
    if (k >= 0)
        return k + 1;
    if (h.funcName == QStringLiteral("均衡"))
        return 10;
    // Any other name falls back to the first procedure record with a main function from 4 to 6. A
    // run with neither gets 0, which functionNameEnglish turns into an empty English name.
    for (const DevWorkData &d : h.devWorkData)
        if (d.mainfuncNum >= 4 && d.mainfuncNum <= 6)
            return d.mainfuncNum;
    return 0;
}

} // namespace

QStringList SummaryExport::header()
{
    return {QStringLiteral("Channel"),
            QStringLiteral("Run"),
            QStringLiteral("Function"),
            QStringLiteral("Function (English)"),
            QStringLiteral("Charge Voltage / V"),
            QStringLiteral("Charge Current / A"),
            QStringLiteral("Discharge Voltage / V"),
            QStringLiteral("Discharge Current / A"),
            QStringLiteral("Start Time"),
            QStringLiteral("End Time"),
            QStringLiteral("Procedure"),
            QStringLiteral("Main Function"),
            QStringLiteral("Sub Function"),
            QStringLiteral("Phase (English)"),
            QStringLiteral("Procedure Time / min"),
            QStringLiteral("Capacity / Ah"),
            QStringLiteral("Resistance / mOhm")};
}

QString SummaryExport::fileName(const QString &institution, int channel)
{
    // For example, institution "Lab" and channel 5 give "Lab__CH005__runs.csv".
    return QStringLiteral("%1__CH%2__runs.csv").arg(institution).arg(channel, 3, 10, QLatin1Char('0'));
}

int SummaryExport::channelOf(const QString &path)
{
    // Exactly three digits are required, so "zqdata5.txt" or "zqdata0005.txt" give 0.
    static const QRegularExpression re(QStringLiteral("^zqdata(\\d{3})\\.txt$"));
    const QRegularExpressionMatch m = re.match(QFileInfo(path).fileName());
    if (!m.hasMatch())
        return 0;
    const int ch = m.captured(1).toInt();
    // zqdata000.txt and numbers at or above kFileCount also give 0.
    return ch >= 1 && ch <= MainFuncHandler::kFileCount - 1 ? ch : 0;
}

QString SummaryExport::outputPath(const QString &path, const ExportOptions &options)
{
    // An unrecognised name yields a CH000 file name here; exportDataFile rejects channel 0 before
    // using this path.
    return QDir(options.outputDir).filePath(fileName(options.institution, channelOf(path)));
}

bool SummaryExport::exportDataFile(const QString &path, const ExportOptions &options, ExportResult &result)
{
    // Resetting the result keeps a reused ExportResult from carrying a previous file's path, rows,
    // skip flag or error.
    result = ExportResult();
    auto fail = [&](const QString &why) {
        result.error = why;
        // Rows may already have been counted when the final commit fails, so a failure never
        // reports any.
        result.rows = 0;
        return false;
    };
    const QFileInfo fi(path);
    if (!fi.exists())
        return fail(QStringLiteral("no such file"));
    const int ch = channelOf(path);
    if (ch == 0)
        return fail(QStringLiteral("not a channel data file (zqdata001.txt to zqdata099.txt)"));
    result.outputPath = outputPath(path, options);
    if (options.onlyNew) {
        const QFileInfo o(result.outputPath);
        // The file is skipped only if the output is a real file, not a symlink, and is at least as
        // new as the input. Otherwise the export runs.
        if (o.exists() && !o.isSymLink() && o.lastModified() >= fi.lastModified()) {
            result.skipped = true;
            return true;
        }
    }
    QString why;
    // Reaching this point under onlyNew means the output is missing or stale, so onlyNew also
    // allows replacing it.
    if (!CsvFile::checkTarget(result.outputPath, options.force || options.onlyNew, &why))
        return fail(why);
    QString content;
    // exists() is also true for a directory, which fails here instead.
    if (!fi.isFile() || !FileOperate::readText(content, path))
        return fail(QStringLiteral("cannot read the file"));
    QList<HistoryRecord> runs = MainFuncHandler::parseHistory(content);
    // A file without runs fails rather than producing a CSV with only a header.
    if (runs.isEmpty())
        return fail(QStringLiteral("holds no finished runs"));
    // A file of junk can still yield a "run" from a stray section mark; a
    // run whose start time does not read is not one the tester stored.
    for (const HistoryRecord &h : runs) {
        // One bad run rejects the whole file, so nothing is written for it.
        if (!QDateTime::fromString(h.startTimeText, QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid())
            return fail(QStringLiteral("not a channel data file: run %1 has no valid start time").arg(h.runNo));
    }

    CsvFile out(result.outputPath);
    if (!out.open())
        return fail(QStringLiteral("cannot write %1: %2").arg(result.outputPath, out.errorString()));
    out.addRow(header());
    const QString channel = QString::number(ch);
    // The file holds the newest run first and, within a run, the last
    // procedure first.
    for (int i = runs.size() - 1; i >= 0; --i) {
        const HistoryRecord &h = runs.at(i);
        const QStringList run{channel,
                              QString::number(h.runNo),
                              CsvFile::text(h.funcName),
                              functionNameEnglish(functionOf(h)),
                              QString::fromLatin1(CsvFile::number(h.chargingVol, 3)),
                              QString::fromLatin1(CsvFile::number(h.chargingCur, 2)),
                              QString::fromLatin1(CsvFile::number(h.dischargingVol, 3)),
                              QString::fromLatin1(CsvFile::number(h.dischargingCur, 2)),
                              CsvFile::text(h.startTimeText),
                              CsvFile::text(h.endTimeText)};
        if (h.devWorkData.isEmpty()) {
            // The seven empty cells pad a run without entries to the header's 17 columns, and that
            // run still counts as one row.
            out.addRow(run + QStringList{QString(), QString(), QString(), QString(), QString(), QString(), QString()});
            ++result.rows;
            continue;
        }
        const int n = h.devWorkData.size();
        for (int k = n - 1; k >= 0; --k) {
            const DevWorkData &d = h.devWorkData.at(k);
            // n - k numbers the entries from 1 in run order. With n = 3, k = 2 gives procedure 1
            // and k = 0 gives procedure 3.
            out.addRow(run + QStringList{QString::number(n - k),
                                         QString::number(d.mainfuncNum),
                                         QString::number(d.recSubFunc),
                                         phaseNameEnglish(d.recSubFunc),
                                         QString::number(int(d.recHour) * 60 + int(d.recMinute)),
                                         QString::fromLatin1(CsvFile::number(d.recCap, 2)),
                                         QString::fromLatin1(CsvFile::number(d.recRes, 2))});
            ++result.rows;
        }
    }
    if (!out.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(result.outputPath, out.errorString()));
    // Progress is reported once, after the commit, with the final row count.
    if (options.progress)
        options.progress(result.rows);
    return true;
}
