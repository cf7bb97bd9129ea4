#ifndef VOLTARYX_FILEOPERATE_H
#define VOLTARYX_FILEOPERATE_H

#include <QFile>
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcEngine)

// Whole-file text access below the working directory. Every call opens,
// reads or writes and closes the file within itself.
class FileOperate
{
public:
    // Creates the work folders "w_data", "w_log" and "w_work" when missing.
    FileOperate();

    // Replaces content with the file's text (UTF-8, up to the first NUL).
    // When the file cannot be opened, content is left as it was and the
    // result is false.
    bool readAll(QString &content, const QString &path);
    // The same without an instance (which would create the work folders).
    static bool readText(QString &content, const QString &path);

    // Replaces the file by content, through a temporary file and an atomic
    // rename: a failed write leaves the old file whole and returns false.
    bool writeAll(const QString &content, const QString &path);

    // Appends content, creating the file when missing.
    bool appendText(const QString &content, const QString &path);

    // Deletes the file; a missing file is no error.
    bool removeFile(const QString &path);

    static bool exists(const QString &path);

private:
    QFile file;
};

#endif
