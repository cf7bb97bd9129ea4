/*
 * Builds the JSON metadata file for one exported run from facts gathered by the caller, adding
 * what the tester stored elsewhere when it can be found. findDataFileRun looks in the channel data
 * file beside the history folder for the finished run whose start is closest to the database's
 * start; when one is within the tolerance, its set values, end time and procedure records are
 * added, and otherwise those keys are written as null. For DIY functions the channel's DIY file is
 * read as it is at export time. The export section records the command, source file name, file
 * list and warnings.
 */
#include "runmetadata.h"

#include "fileoperate.h"
#include "mainfunchandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace {

// A finished run of the channel data file is the database's run when it
// started on the same channel within this many seconds (the run's time
// stamp and the first recorded reply are taken a little apart).
constexpr qint64 kStartTolerance = 300;

// JSON has no NaN or infinity, so a non-finite value becomes null. A finite value is rounded
// through its fixed-point text, e.g. 3.14159 with 3 decimals gives "3.142" and then 3.142.
QJsonValue rounded(double v, int decimals)
{
    if (!std::isfinite(v))
        return QJsonValue();
    return QString::number(v, 'f', decimals).toDouble();
}

QString isoTime(const QDateTime &t)
{
    // Converts to a fixed UTC offset equal to the time's own, so the ISO text carries that offset
    // explicitly.
    return t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODate);
}

// The channel data file beside the history folder ("w_zqvmdb/../w_data").
bool findDataFileRun(const RunFacts &facts, HistoryRecord &found, QString &dataPath)
{
    const QDir dbDir = QFileInfo(facts.dbPath).absoluteDir();
    // For channel 5 the path is <db folder>/../w_data/zqdata005.txt; the channel is zero-padded to
    // three digits.
    dataPath = QDir(dbDir.absoluteFilePath(QStringLiteral(".."))).absoluteFilePath(
        QStringLiteral("w_data/zqdata%1.txt").arg(facts.channel, 3, 10, QLatin1Char('0')));
    QString content;
    if (!QFileInfo(dataPath).isFile() || !FileOperate::readText(content, dataPath))
        return false;
    // Starting one past the tolerance means that if no record is close enough, best stays above it
    // and the function returns false even though the file was read.
    qint64 best = kStartTolerance + 1;
    for (const HistoryRecord &h : MainFuncHandler::parseHistory(content)) {
        const QDateTime s = QDateTime::fromString(h.startTimeText, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        if (!s.isValid())
            continue;
        const qint64 d = std::abs(s.secsTo(facts.start));
        // The comparison is strict, so on equal distances the record parsed first is kept.
        if (d < best) {
            best = d;
            found = h;
        }
    }
    // found may have been assigned only when this is true, so callers must not use it on false.
    return best <= kStartTolerance;
}

} // namespace

QString functionNameEnglish(int func)
{
    switch (func) {
    case 1: return QStringLiteral("charge");
    case 2: return QStringLiteral("discharge");
    case 3: return QStringLiteral("cycle");
    case 4:
    case 5:
    // Codes 4 to 6 map to DIY1 to DIY3.
    case 6: return QStringLiteral("DIY%1").arg(func - 3);
    case 10: return QStringLiteral("balance");
    default: return QString();
    }
}

QString phaseNameEnglish(int phase)
{
    switch (phase) {
    case 1: return QStringLiteral("charge");
    case 2: return QStringLiteral("discharge");
    case 3: return QStringLiteral("rest");
    default: return QString();
    }
}

QByteArray runMetadata(const RunFacts &facts, const ExportOptions &options, const QStringList &files)
{
    const QString version = QStringLiteral(VOLTARYX_VERSION);
    // Kept apart from root so storedName can still be added before it is inserted near the end.
    QJsonObject function{{QStringLiteral("code"), facts.func}, {QStringLiteral("name"), functionNameEnglish(facts.func)}};
    QJsonObject root{
        {QStringLiteral("metadataVersion"), 1},
        {QStringLiteral("tester"), QJsonObject{{QStringLiteral("model"), QStringLiteral("QB-RN47KT2W90")}}},
        {QStringLiteral("channel"), int(facts.channel)},
        {QStringLiteral("start"), isoTime(facts.start)},
        {QStringLiteral("recordedUntil"), isoTime(facts.start.addSecs(qint64(facts.lastTime)))},
        {QStringLiteral("procedures"), facts.procedures},
        {QStringLiteral("rows"), double(facts.rows)},
        {QStringLiteral("cycles"), facts.cycles.size()},
        {QStringLiteral("program"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Voltaryx")},
                                                {QStringLiteral("version"), version}}},
    };

    HistoryRecord run;
    QString dataPath;
    if (findDataFileRun(facts, run, dataPath)) {
        function.insert(QStringLiteral("storedName"), run.funcName);
        root.insert(QStringLiteral("run"), run.runNo);
        root.insert(QStringLiteral("end"), isoTime(QDateTime::fromString(run.endTimeText, QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
        // The run header holds the set values; a balance keeps its level in
        // the charge voltage.
        root.insert(QStringLiteral("setValues"),
                    QJsonObject{{QStringLiteral("chargeVoltage / V"), rounded(run.chargingVol, 3)},
                                {QStringLiteral("chargeCurrent / A"), rounded(run.chargingCur, 2)},
                                {QStringLiteral("dischargeVoltage / V"), rounded(run.dischargingVol, 3)},
                                {QStringLiteral("dischargeCurrent / A"), rounded(run.dischargingCur, 2)},
                                {QStringLiteral("source"), QDir::toNativeSeparators(dataPath)}});
        QJsonArray steps;
        const int n = run.devWorkData.size();
        // The records are walked backwards so the steps come out in the order the tester ran them.
        for (int k = n - 1; k >= 0; --k) {
            const DevWorkData &d = run.devWorkData.at(k);
            steps.append(QJsonObject{{QStringLiteral("phase"), phaseNameEnglish(d.recSubFunc)},
                                     {QStringLiteral("minutes"), int(d.recHour) * 60 + int(d.recMinute)},
                                     {QStringLiteral("capacity / Ah"), rounded(d.recCap, 2)},
                                     {QStringLiteral("resistance / mOhm"), rounded(d.recRes, 2)}});
        }
        root.insert(QStringLiteral("testerRecords"), steps);
    } else {
        // Not downloaded yet (still running, or the data file is elsewhere).
        root.insert(QStringLiteral("run"), QJsonValue());
        root.insert(QStringLiteral("end"), QJsonValue());
        root.insert(QStringLiteral("setValues"), QJsonValue());
    }
    // The run's files do not hold a DIY program's steps; the channel's DIY
    // file holds them as they are now, named as such.
    if (facts.func >= 4 && facts.func <= 6) {
        // The DIY file's channel is padded to two digits, e.g. channel 5 gives w_work/zqdiy05.txt
        // beside w_data.
        const QString diyPath = QDir(QFileInfo(facts.dbPath).absoluteDir().absoluteFilePath(QStringLiteral(".."))).absoluteFilePath(
            QStringLiteral("w_work/zqdiy%1.txt").arg(facts.channel, 2, 10, QLatin1Char('0')));
        QString content;
        QStringList v;
        if (QFileInfo(diyPath).isFile() && FileOperate::readText(content, diyPath)) {
            // The program's number is padded to two digits, so DIY2 looks for "DIY02[", whose '['
            // sits at at + 5.
            const int at = content.indexOf(QStringLiteral("DIY%1[").arg(facts.func - 3, 2, 10, QLatin1Char('0')));
            static const QRegularExpression field(QStringLiteral("\\G\\[([^\\]]*)\\]"));
            // \G anchors each match at the end of the previous one, so only bracketed fields that
            // follow one another directly from that '[' are taken; the first non-bracket character
            // stops the run of fields.
            auto it = field.globalMatch(content, at + 5);
            // The at >= 0 guard keeps fields from being collected when the program's label is
            // absent.
            while (at >= 0 && it.hasNext() && v.size() < 12)
                v << it.next().captured(1).trimmed();
        }
        // With fewer than 12 fields the diySetupAtExport key is left out entirely; only indices 2,
        // 3 and 6 to 11 are read.
        if (v.size() == 12) {
            root.insert(QStringLiteral("diySetupAtExport"),
                        QJsonObject{{QStringLiteral("cycleCount"), v[2].toInt()},
                                    {QStringLiteral("restMinutes"), v[3].toInt()},
                                    {QStringLiteral("order"), v[6] == QLatin1String("21") ? QStringLiteral("discharge first")
                                                                                         : QStringLiteral("charge first")},
                                    {QStringLiteral("chargeVoltage / V"), v[7].toDouble()},
                                    {QStringLiteral("chargeCurrent / A"), v[8].toDouble()},
                                    {QStringLiteral("endChargeCurrent / A"), v[9].toDouble()},
                                    {QStringLiteral("dischargeVoltage / V"), v[10].toDouble()},
                                    {QStringLiteral("dischargeCurrent / A"), v[11].toDouble()},
                                    {QStringLiteral("source"), QDir::toNativeSeparators(diyPath)}});
        }
    }
    root.insert(QStringLiteral("function"), function);

    QJsonArray warnings;
    for (const QString &w : facts.warnings)
        warnings.append(w);
    root.insert(QStringLiteral("export"),
                QJsonObject{{QStringLiteral("tool"), QStringLiteral("voltaryx-export")},
                            {QStringLiteral("version"), version},
                            {QStringLiteral("exportedAt"), isoTime(QDateTime::currentDateTime())},
                            {QStringLiteral("command"), options.command},
                            {QStringLiteral("source"), QFileInfo(facts.dbPath).fileName()},
                            {QStringLiteral("files"), QJsonArray::fromStringList(files)},
                            {QStringLiteral("timeRule"),
                             QStringLiteral("Test Time is the stored run time; a marker row stored without a time of "
                                            "its own (a later step's first row, the end-of-step and work-end rows) "
                                            "takes the latest time stored before it")},
                            {QStringLiteral("warnings"), warnings}});
    // QJsonObject keeps its keys sorted, so the file lists them alphabetically rather than in
    // insertion order.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}
