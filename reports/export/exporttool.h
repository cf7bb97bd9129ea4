#ifndef VOLTARYX_EXPORTTOOL_H
#define VOLTARYX_EXPORTTOOL_H

#include <QStringList>
#include <QTextStream>

// voltaryx-export without its process: arguments as after the program name.
// Reports go to out, refusals and progress to err. Returns the exit code:
// 0 all written, 1 an input was refused or a file not written, 2 bad usage.
int runExportTool(const QStringList &arguments, QTextStream &out, QTextStream &err, bool terminal);

#endif
