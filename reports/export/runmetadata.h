#ifndef VOLTARYX_RUNMETADATA_H
#define VOLTARYX_RUNMETADATA_H

#include "runexport.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

// What the metadata file of a run tells about it.
struct RunFacts
{
    QString dbPath;
    quint16 channel = 0;
    int func = 0;
    QDateTime start;
    quint64 lastTime = 0; // test time of the last row
    int procedures = 0;
    qint64 rows = 0;
    QList<CycleSummary> cycles;
    QStringList warnings;
};

// The English name of a function code ("charge", "DIY2", ...), empty when
// unknown.
QString functionNameEnglish(int func);
// The English name of a work phase or sub-function (1 charge, 2 discharge).
QString phaseNameEnglish(int phase);

// The metadata file's text: the run, the tester's set values from the
// channel data file beside the history folder when the run is there, and
// how the files were made.
QByteArray runMetadata(const RunFacts &facts, const ExportOptions &options, const QStringList &files);

#endif
