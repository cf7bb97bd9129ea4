/*
 * Builds the on-disk state the report tests read: channel data files in the program's text format,
 * a config file, a scratch working folder per test, and helpers that compare files and read PDFs
 * back through external tools. dataFileText formats runs into the text that writeDataFile stores
 * under w_data. readText calls FileOperate::settle before opening the file. Every path here is
 * relative to the current directory, so a ReportDir has to exist before any writer runs, or the
 * files land in whatever folder the process started in. popplerRun and havePoppler let tests skip
 * their PDF checks when the tools are absent.
 */
#ifndef VOLTARYX_TEST_REPORTFIXTURE_H
#define VOLTARYX_TEST_REPORTFIXTURE_H

// Channel data files written in the program's own format, a working folder
// for each test, and the poppler tools for reading PDFs back.
#include "fileoperate.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

// One entry line after a run header; hour and minute are joined with no separator, so hour 5 and
// minute 7 are written as 00507.
struct FxEntry
{
    int sub = 1;
    int hour = 0;
    int minute = 0;
    double res = 0.0;
    double cap = 0.0;
};

// One run header; func, start and end go into the file verbatim, so characters such as < or &
// reach the file unchanged.
struct FxRun
{
    QString func;
    double chargingVol = 8.4;
    double chargingCur = 1.5;
    double dischargingVol = 5.4;
    double dischargingCur = 1.5;
    QString start;
    QString end;
    QList<FxEntry> entries; // as they stand in the file
};

// Runs newest first; the run numbers count down from the number of runs.
inline QString dataFileText(int ch, const QList<FxRun> &runs)
{
    QString text;
    for (int i = 0; i < runs.size(); ++i) {
        const FxRun &r = runs.at(i);
        // For channel 1 with two runs, the first run starts
        // "+CH001,MAX100CUR002,08.400,01.50,05.400,01.50," because 8.4 padded to six characters is
        // 08.400 and 1.5 padded to five is 01.50.
        text += QStringLiteral("+CH%1,MAX100CUR%2,%3,%4,%5,%6,%7,%8,%9,")
                    .arg(ch, 3, 10, QLatin1Char('0'))
                    .arg(runs.size() - i, 3, 10, QLatin1Char('0'))
                    .arg(r.chargingVol, 6, 'f', 3, QLatin1Char('0'))
                    .arg(r.chargingCur, 5, 'f', 2, QLatin1Char('0'))
                    .arg(r.dischargingVol, 6, 'f', 3, QLatin1Char('0'))
                    .arg(r.dischargingCur, 5, 'f', 2, QLatin1Char('0'))
                    .arg(r.func, r.start, r.end);
        // Entry {1,5,7,41.5,2.35} becomes "/01,1,00507,041.50,002.35,"; the leading field is
        // written as 01 for every entry.
        for (const FxEntry &e : r.entries)
            text += QStringLiteral("/%1,%2,%3%4,%5,%6,")
                        .arg(1, 2, 10, QLatin1Char('0'))
                        .arg(e.sub)
                        .arg(e.hour, 3, 10, QLatin1Char('0'))
                        .arg(e.minute, 2, 10, QLatin1Char('0'))
                        .arg(e.res, 6, 'f', 2, QLatin1Char('0'))
                        .arg(e.cap, 6, 'f', 2, QLatin1Char('0'));
    }
    return text;
}

inline bool writeText(const QString &path, const QString &text)
{
    // Creates the parent folders first, so writeDataFile works in a fresh folder that has no
    // w_data yet.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Counts any write that does not report an error as success, including a short one.
    return f.write(text.toUtf8()) >= 0;
}

inline bool writeDataFile(int ch, const QList<FxRun> &runs)
{
    // Channel 1 is written to w_data/zqdata001.txt.
    return writeText(QStringLiteral("w_data/zqdata%1.txt").arg(ch, 3, 10, QLatin1Char('0')), dataFileText(ch, runs));
}

inline QString readText(const QString &path)
{
    // What the writer thread has still to write counts as written.
    FileOperate::settle();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// Content and modification time of every file below the working folder.
inline QMap<QString, QString> snapshotFiles()
{
    QMap<QString, QString> out;
    // Walks the current folder, which is the ReportDir folder while a test runs.
    QDirIterator it(QStringLiteral("."), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        // Each value is the SHA-1 hex of the content, a space, then the modification time in ms,
        // so comparing two snapshots catches a rewrite even when the bytes are the same.
        out.insert(path, QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex())
                             + QLatin1Char(' ')
                             + QString::number(QFileInfo(path).lastModified().toMSecsSinceEpoch()));
    }
    return out;
}

// Members initialise in declaration order, so old captures the previous directory before the
// constructor body switches into dir; on destruction the body restores old first and only then is
// the temporary folder removed.
struct ReportDir
{
    QTemporaryDir dir;
    QString old = QDir::currentPath();
    ReportDir() { QDir::setCurrent(dir.path()); }
    ~ReportDir() { QDir::setCurrent(old); }
    void writeConfig(int channels)
    {
        // For 4 channels this writes "MAX_CHANNEL-004;SPEED-00050".
        writeText(QStringLiteral("zqconfig.txt"),
                  QStringLiteral("MAX_CHANNEL-%1;SPEED-00050").arg(channels, 3, 10, QLatin1Char('0')));
    }
};

// Runs a poppler tool; an empty result with ok false when it is missing or fails.
inline QString popplerRun(const QString &tool, const QStringList &args, bool *ok = nullptr)
{
    // Cleared up front so every early return leaves ok false.
    if (ok)
        *ok = false;
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty())
        return QString();
    QProcess p;
    p.start(exe, args);
    // Waits up to two minutes; on timeout, crash or a nonzero exit it returns stderr, which
    // callers put into failure messages.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromUtf8(p.readAllStandardError());
    if (ok)
        *ok = true;
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline bool havePoppler()
{
    // Both tools are required because pdfText runs them one after the other.
    return !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

#endif
