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
    // Called now and then with the rows written so far by the current file.
    std::function<void(qint64 rows)> progress;
};

struct ExportResult
{
    QString outputPath;
    qint64 rows = 0;
    QStringList warnings;
    QString error; // empty on success
};

// One recorded run (one history database) as a Battery Data Format CSV.
class RunExport
{
public:
    // The labels of the columns, in order.
    static QStringList header();
    // "<institution>__CH005__20240309_140530.bdf.csv"
    static QString fileName(const QString &institution, quint16 channel, const QDateTime &start);

    // Writes the file for the database at dbPath; false with result.error
    // when the database cannot be read or the file cannot be written (then
    // no file is written and an existing one is left as it was).
    static bool exportDatabase(const QString &dbPath, const ExportOptions &options, ExportResult &result);
};

#endif
