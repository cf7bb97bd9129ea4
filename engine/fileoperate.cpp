/*
 * Reads and rewrites whole work files while a write-behind thread (FileWriter) may still hold
 * queued rewrites. Every rewrite goes through replaceNow: a freshly named temporary beside the
 * target is written unbuffered, synced and renamed over the target, and the folder may be synced
 * afterwards. Reads, size and existence checks look in the writer's queue first, so a queued
 * rewrite is visible before it reaches disk. Appending, removing, moving and copying first wait
 * for a rewrite queued for the same path, and writeAll waits for the whole queue. Temporaries left
 * by a killed rewrite carry kTempMark, and removeStaleTemporaries removes them once they are old
 * enough.
 */
#include "fileoperate.h"

#include "filewriter.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTextCodec>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

// Messages below info level are hidden by default, so the qCDebug failure notes in this file only
// show when filter rules turn them on.
Q_LOGGING_CATEGORY(lcEngine, "voltaryx.engine", QtInfoMsg)

bool FileOperate::syncFolders = true;

namespace {

QByteArray encodeText(const QString &content)
{
    // The text is encoded with the locale's codec, and with UTF-8 when no codec is available.
    QTextCodec *codec = QTextCodec::codecForLocale();
    return codec ? codec->fromUnicode(content) : content.toUtf8();
}

} // namespace

void FileOperate::syncFolderOf(const QString &path)
{
#ifdef Q_OS_UNIX
    if (!FileOperate::syncFolders)
        return;
    // Opening the folder itself and fsyncing it makes a rename inside it durable. A folder that
    // cannot be opened is skipped without an error, and a failed sync is only logged.
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::fsync(fd) != 0)
        qCDebug(lcEngine) << "folder sync failed :" << dir;
    ::close(fd);
#else
    Q_UNUSED(path);
#endif
}

namespace {

QString asideName(const QString &path, const QString &reason)
{
    // The first candidate is "<path>.<reason>-yyyyMMdd-hhmmss". If that is taken, "-1", "-2" and
    // so on are tried. exists also counts a file that is only queued, so a pending rewrite's name
    // is never reused.
    const QString base = path + QLatin1Char('.') + reason + QLatin1Char('-')
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString name = base;
    for (int n = 1; FileOperate::exists(name); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}

} // namespace

// Writes bytes to a temporary of the program's own name beside path, syncs
// it and renames it over path in one step: a failed write leaves the old
// file whole and no temporary behind.
bool FileOperate::replaceNow(const QString &path, const QByteArray &bytes)
{
    QFile out;
    // Up to 16 random names are tried. Only an OpenError moves on to another name; any other open
    // error gives up at once.
    for (int attempt = 0; attempt < 16 && !out.isOpen(); ++attempt) {
        static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        QString name = path + FileOperate::kTempMark;
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(kChars[QRandomGenerator::global()->bounded(int(sizeof kChars) - 1)]);
        out.setFileName(name);
        // NewOnly: never a file or link that is already there. Unbuffered,
        // so that a short write (disk full, size limit) shows in the count.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Text | QIODevice::Unbuffered)
            && out.error() != QFileDevice::OpenError)
            return false;
    }
    if (!out.isOpen())
        return false;
    // The old file's permissions are carried over, so the rename does not change the mode of the
    // replaced file.
    if (QFileInfo::exists(path))
        out.setPermissions(QFile::permissions(path));
    bool ok = out.write(bytes) == bytes.size();
#ifdef Q_OS_UNIX
    // The data is synced before the rename, so the name never points to content that is not yet on
    // disk.
    ok = ok && ::fsync(out.handle()) == 0;
#endif
    out.close();
    // An error raised while closing also counts as a failed write.
    ok = ok && out.error() == QFileDevice::NoError;
#ifdef Q_OS_WIN
    ok = ok
        && MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(out.fileName()).utf16()),
                       reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
#else
    // rename replaces an existing path in one step on POSIX, so a reader sees either the old file
    // or the new one.
    ok = ok && ::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(path).constData()) == 0;
#endif
    // The temporary is removed on any failure. The target is replaced only by a rename that
    // succeeded.
    if (!ok)
        QFile::remove(out.fileName());
    return ok;
}

bool FileOperate::queuedContent(const QString &path, QByteArray *bytes)
{
    // With no writer started nothing can be queued, so the caller goes to the disk.
    FileWriter *w = FileWriter::ifStarted();
    return w && w->queued(path, bytes);
}

void FileOperate::settleFor(const QString &path)
{
    // The caller waits only when this path has a rewrite pending. Other queued files are left
    // alone.
    if (queuedContent(path, nullptr))
        settle();
}

void FileOperate::settle()
{
    if (FileWriter *w = FileWriter::ifStarted())
        w->settle();
}

namespace {

// Stray NUL bytes are dropped, so that the text after them still reads.
QString fromStored(QByteArray bytes)
{
    // std::remove packs the non-NUL bytes to the front, and resize drops the tail it leaves
    // behind.
    bytes.resize(int(std::remove(bytes.begin(), bytes.end(), '\0') - bytes.begin()));
    return QString::fromUtf8(bytes);
}

} // namespace

const QString FileOperate::kTempMark = QStringLiteral("~voltaryx-tmp-");

QString FileOperate::asidePath(const QString &path, const QString &reason)
{
    return asideName(path, reason);
}

bool FileOperate::readHead(QString &content, const QString &path, qint64 limit)
{
    QByteArray queued;
    if (queuedContent(path, &queued)) {
        // Queued bytes are cut at limit, just as file.read(limit) cuts a file on disk.
        content = fromStored(queued.left(int(std::min<qint64>(limit, queued.size()))));
        return true;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    content = fromStored(file.read(limit));
    return true;
}

FileOperate::FileOperate()
{
    QDir here;
    for (const char *folder : {"w_data", "w_log", "w_work"}) {
        const QString name = QString::fromLatin1(folder);
        if (!here.exists(name) && !here.mkpath(name))
            qCDebug(lcEngine) << "cannot create folder" << name;
    }
}

bool FileOperate::readAll(QString &content, const QString &path, qint64 limit)
{
    return readText(content, path, limit);
}

bool FileOperate::readText(QString &content, const QString &path, qint64 limit)
{
    QByteArray queued;
    if (queuedContent(path, &queued)) {
        // Queued content over the limit is refused just like an oversized file, so the answer does
        // not depend on whether the rewrite has reached disk yet.
        if (queued.size() > limit)
            return false;
        content = fromStored(queued);
        return true;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // Read one byte past the limit: the file may have grown since a size check.
    QByteArray bytes = file.read(limit + 1);
    file.close();
    if (bytes.size() > limit) {
        qCDebug(lcEngine) << "文件过大, 未读取 :" << path;
        return false;
    }
    content = fromStored(bytes);
    return true;
}

bool FileOperate::writeAll(const QString &content, const QString &path, bool syncFolder)
{
    // A rename would replace a link at the path with a file; refuse it, so
    // a link placed there is never followed or silently broken.
    if (QFileInfo(path).isSymLink()) {
        qCDebug(lcEngine) << "not written through a symbolic link :" << path;
        return false;
    }
    // Without this wait, a rewrite still queued for the same path could land after this one and
    // replace it.
    settle();
    const QByteArray bytes = encodeText(content);
    if (!replaceNow(path, bytes)) {
        qCDebug(lcEngine) << "写文件失败, 原文件保留 :" << path;
        return false;
    }
    if (syncFolder)
        syncFolderOf(path);
    return true;
}

bool FileOperate::queueWrite(const QString &content, const QString &path, int tag)
{
    // Without write-behind the rewrite happens now, including the folder sync.
    if (!writeBehind)
        return writeAll(content, path);
    if (QFileInfo(path).isSymLink()) {
        qCDebug(lcEngine) << "not written through a symbolic link :" << path;
        return false;
    }
    // The bytes are encoded here on the caller's thread. The result is true as soon as the rewrite
    // is queued, before anything reaches disk.
    FileWriter::instance().replace(path, encodeText(content), true, tag);
    return true;
}

bool FileOperate::appendText(const QString &content, const QString &path)
{
    settleFor(path);
    if (QFileInfo(path).isSymLink()) {
        qCDebug(lcEngine) << "not appended through a symbolic link :" << path;
        return false;
    }
    file.setFileName(path);
    if (!file.open(QIODevice::Append | QIODevice::Text | QIODevice::Unbuffered)) {
        qCDebug(lcEngine) << "cannot append to" << path << file.errorString();
        return false;
    }
    const QByteArray bytes = encodeText(content);
    const bool ok = file.write(bytes) == bytes.size();
    file.close();
    if (!ok)
        qCDebug(lcEngine) << "append failed :" << path;
    return ok;
}

bool FileOperate::removeFile(const QString &path)
{
    settleFor(path);
    // A path that is already gone counts as removed.
    if (!QFileInfo::exists(path))
        return true;
    return QFile::remove(path);
}

QString FileOperate::moveAside(const QString &path, const QString &reason)
{
    settleFor(path);
    const QString name = asideName(path, reason);
    if (!QFile::rename(path, name)) {
        qCDebug(lcEngine) << "cannot move aside :" << path;
        return QString();
    }
    // Only the move syncs the folder. copyAside adds a new file and leaves the original in place.
    syncFolderOf(path);
    return name;
}

QString FileOperate::copyAside(const QString &path, const QString &reason)
{
    settleFor(path);
    const QString name = asideName(path, reason);
    if (!QFile::copy(path, name)) {
        qCDebug(lcEngine) << "cannot copy aside :" << path;
        return QString();
    }
    return name;
}

QStringList FileOperate::removeStaleTemporaries(const QStringList &folders, const QRegularExpression &ownNames,
                                                const QDateTime &before)
{
    // captured(1) is the name of the file the temporary would have replaced. ownNames must match
    // that name for the temporary to be removed.
    static const QRegularExpression tmp(QStringLiteral("^(.+)") + QRegularExpression::escape(kTempMark)
                                        + QStringLiteral("[A-Za-z0-9]{6}$"));
    QStringList removed;
    for (const QString &folder : folders) {
        const QDir dir(folder);
        for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            const QRegularExpressionMatch m = tmp.match(entry);
            if (!m.hasMatch() || !ownNames.match(m.captured(1)).hasMatch())
                continue;
            const QString path = dir.filePath(entry);
            // A temporary written at or after `before` is kept, because its rewrite may still be
            // under way.
            if (QFileInfo(path).lastModified() >= before)
                continue;
            if (QFile::remove(path))
                removed << path;
        }
    }
    return removed;
}

bool FileOperate::exists(const QString &path)
{
    // A file that is only queued already counts as existing.
    if (queuedContent(path, nullptr))
        return true;
    return QFileInfo::exists(path);
}

qint64 FileOperate::size(const QString &path)
{
    // The size of queued content is the size of its encoded bytes, as they will be written.
    QByteArray queued;
    if (queuedContent(path, &queued))
        return queued.size();
    return QFileInfo(path).size();
}
