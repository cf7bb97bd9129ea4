#include "summaryexport.h"

#include "csvfile.h"
#include "fileoperate.h"
#include "mainfunchandler.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

QStringList SummaryExport::header()
{
    return {QStringLiteral("Channel"),
            QStringLiteral("Run"),
            QStringLiteral("Function"),
            QStringLiteral("Charge Voltage / V"),
            QStringLiteral("Charge Current / A"),
            QStringLiteral("Discharge Voltage / V"),
            QStringLiteral("Discharge Current / A"),
            QStringLiteral("Start Time"),
            QStringLiteral("End Time"),
            QStringLiteral("Procedure"),
            QStringLiteral("Main Function"),
            QStringLiteral("Sub Function"),
            QStringLiteral("Procedure Time / min"),
            QStringLiteral("Capacity / Ah"),
            QStringLiteral("Resistance / mOhm")};
}

QString SummaryExport::fileName(const QString &institution, int channel)
{
    return QStringLiteral("%1__CH%2__runs.csv").arg(institution).arg(channel, 3, 10, QLatin1Char('0'));
}

int SummaryExport::channelOf(const QString &path)
{
    static const QRegularExpression re(QStringLiteral("^zqdata(\\d{3})\\.txt$"));
    const QRegularExpressionMatch m = re.match(QFileInfo(path).fileName());
    if (!m.hasMatch())
        return 0;
    const int ch = m.captured(1).toInt();
    return ch >= 1 && ch <= MainFuncHandler::kFileCount - 1 ? ch : 0;
}

bool SummaryExport::exportDataFile(const QString &path, const ExportOptions &options, ExportResult &result)
{
    result = ExportResult();
    auto fail = [&](const QString &why) {
        result.error = why;
        result.rows = 0;
        return false;
    };
    const QFileInfo fi(path);
    if (!fi.exists())
        return fail(QStringLiteral("no such file"));
    const int ch = channelOf(path);
    if (ch == 0)
        return fail(QStringLiteral("not a channel data file (zqdata001.txt to zqdata099.txt)"));
    result.outputPath = QDir(options.outputDir).filePath(fileName(options.institution, ch));
    if (QFileInfo::exists(result.outputPath) && !options.force)
        return fail(QStringLiteral("%1 exists; --force replaces it").arg(QDir::toNativeSeparators(result.outputPath)));
    QString content;
    if (!fi.isFile() || !FileOperate::readText(content, path))
        return fail(QStringLiteral("cannot read the file"));
    QList<HistoryRecord> runs = MainFuncHandler::parseHistory(content);
    if (runs.isEmpty())
        return fail(QStringLiteral("holds no finished runs"));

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
                              h.funcName,
                              QString::fromLatin1(CsvFile::number(h.chargingVol, 3)),
                              QString::fromLatin1(CsvFile::number(h.chargingCur, 2)),
                              QString::fromLatin1(CsvFile::number(h.dischargingVol, 3)),
                              QString::fromLatin1(CsvFile::number(h.dischargingCur, 2)),
                              h.startTimeText,
                              h.endTimeText};
        if (h.devWorkData.isEmpty()) {
            out.addRow(run + QStringList{QString(), QString(), QString(), QString(), QString(), QString()});
            ++result.rows;
            continue;
        }
        const int n = h.devWorkData.size();
        for (int k = n - 1; k >= 0; --k) {
            const DevWorkData &d = h.devWorkData.at(k);
            out.addRow(run + QStringList{QString::number(n - k),
                                         QString::number(d.mainfuncNum),
                                         QString::number(d.recSubFunc),
                                         QString::number(int(d.recHour) * 60 + int(d.recMinute)),
                                         QString::fromLatin1(CsvFile::number(d.recCap, 2)),
                                         QString::fromLatin1(CsvFile::number(d.recRes, 2))});
            ++result.rows;
        }
    }
    if (!out.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(result.outputPath, out.errorString()));
    if (options.progress)
        options.progress(result.rows);
    return true;
}
