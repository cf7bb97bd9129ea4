#ifndef VOLTARYX_RUNEXPORT_H
#define VOLTARYX_RUNEXPORT_H

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

// What every export shares.
struct ExportOptions
{
    QString outputDir = QStringLiteral(".");
    QString institution = QStringLiteral("Voltaryx");
    bool force = false;
    // Export only what has no output yet, or whose input changed after its
    // output was written; an input that is up to date is skipped.
    bool onlyNew = false;
    // The command line, recorded in the metadata.
    QString command;
    // Called now and then with the rows written so far by the current file.
    std::function<void(qint64 rows)> progress;
};

struct ExportResult
{
    QString outputPath;
    QStringList written; // every file written, the main one first
    qint64 rows = 0;
    bool skipped = false; // up to date (onlyNew)
    QStringList warnings;
    QString error; // empty on success
};

// One cycle of a run as its rows give it.
struct CycleSummary
{
    int cycle = 0;
    double chargeAh = 0.0;
    double dischargeAh = 0.0;
    double chargeWh = 0.0;
    double dischargeWh = 0.0;
    double voltSeconds = 0.0; // integral of the voltage over the time
    double seconds = 0.0;     // time the integral covers
    double voltSum = 0.0;     // for a cycle without duration
    int voltCount = 0;
    quint64 startTime = 0;
    quint64 endTime = 0;
};

// One recorded run (one history database) as a Battery Data Format CSV,
// with its cycle summary and a metadata file beside it.
class RunExport
{
public:
    // The labels of the columns, in order.
    static QStringList header();
    static QStringList cycleHeader();
    // "<institution>__CH005__20240309_140530"; the files add ".bdf.csv",
    // ".cycles.csv" and ".metadata.json".
    static QString baseName(const QString &institution, quint16 channel, const QDateTime &start);
    static QString fileName(const QString &institution, quint16 channel, const QDateTime &start);
    static QString cyclesFileName(const QString &institution, quint16 channel, const QDateTime &start);
    static QString metadataFileName(const QString &institution, quint16 channel, const QDateTime &start);

    // The run file a database would be written to; false with the reason
    // when its name is not a recorded run's.
    static bool outputPath(const QString &dbPath, const ExportOptions &options, QString &path, QString &error);

    // Writes the files for the database at dbPath; false with result.error
    // when the database cannot be read or a file cannot be written (then
    // no file is written and existing ones are left as they were).
    static bool exportDatabase(const QString &dbPath, const ExportOptions &options, ExportResult &result);
};

#endif
