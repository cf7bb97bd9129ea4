#ifndef VOLTARYX_FILEOPERATE_H
#define VOLTARYX_FILEOPERATE_H

#include <QDateTime>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

Q_DECLARE_LOGGING_CATEGORY(lcEngine)

// Whole-file text access below the working directory. Every call opens,
// reads or writes and closes the file within itself.
class FileOperate
{
public:
    // Above the largest work file the program writes (a channel data file
    // of 100 runs of the largest download); a larger one is refused unread.
    static constexpr qint64 kDefaultReadLimit = 32 * 1024 * 1024;

    // Creates the work folders "w_data", "w_log" and "w_work" when missing.
    FileOperate();

    // Replaces content with the file's text (UTF-8; stray NUL bytes are
    // dropped so that the text after them still reads). When the file
    // cannot be opened or is larger than limit bytes, content is left as it
    // was and the result is false.
    bool readAll(QString &content, const QString &path, qint64 limit = kDefaultReadLimit);
    // The same without an instance (which would create the work folders).
    static bool readText(QString &content, const QString &path, qint64 limit = kDefaultReadLimit);

    // Replaces the file by content, through a temporary file and an atomic
    // rename: a failed write leaves the old file whole and returns false.
    // On POSIX the folder is synced after the rename, so that a power cut
    // cannot undo it.
    // Writers of many files at once pass syncFolder false and call
    // syncFolderOf once at the end.
    // Waits for the writer thread first, so that the result is this write's.
    bool writeAll(const QString &content, const QString &path, bool syncFolder = true);
    // With write-behind on, hands the rewrite to the ordered writer thread
    // (see FileWriter) and returns at once; tag names the channel that waits
    // for it. Without it the same as writeAll.
    bool queueWrite(const QString &content, const QString &path, int tag);
    void setWriteBehind(bool on) { writeBehind = on; }
    bool isWriteBehind() const { return writeBehind; }
    // Waits until every queued rewrite is on disk.
    static void settle();
    // The rewrite itself: a temporary of the program's own name, synced and
    // renamed over path (the folder is not synced).
    static bool replaceNow(const QString &path, const QByteArray &bytes);
    static void syncFolderOf(const QString &path);

    // Appends content, creating the file when missing.
    bool appendText(const QString &content, const QString &path);

    // Deletes the file; a missing file is no error.
    bool removeFile(const QString &path);

    // Renames the file to "<path>.<reason>-yyyyMMdd-hhmmss" (a number added
    // when that exists) and returns the new path; empty on failure.
    static QString moveAside(const QString &path, const QString &reason);
    // Copies the file likewise, leaving it in place.
    static QString copyAside(const QString &path, const QString &reason);

    // A free "<path>.<reason>-yyyyMMdd-hhmmss" name, as moveAside uses.
    static QString asidePath(const QString &path, const QString &reason);

    // Reads at most the first limit bytes of the file (a larger file is cut
    // there); false when it cannot be opened.
    static bool readHead(QString &content, const QString &path, qint64 limit);

    // A rewrite goes through "<name>" + kTempMark + six letters or digits
    // beside the file: a name of the program's own that nobody gives a copy.
    static const QString kTempMark;

    // Deletes the temporaries an interrupted rewrite left in folders:
    // "<name>" + kTempMark + "XXXXXX" beside a file whose name matches
    // ownNames, last written before `before` (a younger one may be a
    // rewrite under way). Every other file stays. Returns the paths removed.
    static QStringList removeStaleTemporaries(const QStringList &folders, const QRegularExpression &ownNames,
                                              const QDateTime &before);

    static bool exists(const QString &path);
    static qint64 size(const QString &path);

    // Folder syncing can be switched off to measure what it costs.
    static bool syncFolders;

private:
    // A file with a rewrite still queued is read from the queue, and any
    // other change to it waits for that rewrite.
    static bool queuedContent(const QString &path, QByteArray *bytes);
    static void settleFor(const QString &path);

    QFile file;
    bool writeBehind = false;
};

#endif
