/*
 * Command-line entry of voltaryx-export: it makes stdout and stderr UTF-8 and silences the debug
 * logging of the voltaryx categories. It then calls runExportTool without the program name,
 * showing progress only when stderr is a terminal.
 */
#include "exporttool.h"
#include "qtcompat.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTextStream>

#include <cstdio>
#ifdef Q_OS_WIN
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("voltaryx-export"));
    QLoggingCategory::setFilterRules(QStringLiteral("voltaryx.*.debug=false"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    qtcompat::setUtf8(out);
    qtcompat::setUtf8(err);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return runExportTool(args, out, err, isatty(fileno(stderr)) != 0);
}
