#ifndef VOLTARYX_SUMMARYEXPORT_H
#define VOLTARYX_SUMMARYEXPORT_H

#include "runexport.h"

// The finished runs of one channel data file ("zqdata005.txt") as a CSV:
// one line per procedure entry, runs oldest first, entries in the order
// the tester ran them.
class SummaryExport
{
public:
    static QStringList header();
    // "<institution>__CH005__runs.csv"
    static QString fileName(const QString &institution, int channel);
    // The channel of a data file name, 0 for any other name.
    static int channelOf(const QString &path);

    static QString outputPath(const QString &path, const ExportOptions &options);
    static bool exportDataFile(const QString &path, const ExportOptions &options, ExportResult &result);
};

#endif
