#include "fileoperate.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextCodec>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcEngine, "voltaryx.engine", QtInfoMsg)

bool FileOperate::syncFolders = true;

namespace {

QByteArray encodeText(const QString &content)
{
    QTextCodec *codec = QTextCodec::codecForLocale();
    return codec ? codec->fromUnicode(content) : content.toUtf8();
}

} // namespace

void FileOperate::syncFolderOf(const QString &path)
{
#ifdef Q_OS_UNIX
    if (!FileOperate::syncFolders)
        return;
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
    const QString base = path + QLatin1Char('.') + reason + QLatin1Char('-')
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString name = base;
    for (int n = 1; QFileInfo::exists(name); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}

} // namespace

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
    bytes.resize(int(std::remove(bytes.begin(), bytes.end(), '\0') - bytes.begin()));
    content = QString::fromUtf8(bytes);
    return true;
}

bool FileOperate::writeAll(const QString &content, const QString &path, bool syncFolder)
{
    // Unbuffered, so that a short write (disk full, size limit) shows in the
    // count: a buffered flush lets it pass and would commit a cut file.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Unbuffered)) {
        qCDebug(lcEngine) << "写文件失败, 原文件保留 :" << path << out.errorString();
        return false;
    }
    const QByteArray bytes = encodeText(content);
    if (out.write(bytes) != bytes.size()) {
        qCDebug(lcEngine) << "写文件失败, 原文件保留 :" << path << out.errorString();
        out.cancelWriting();
        out.commit();
        return false;
    }
    if (!out.commit()) {
        qCDebug(lcEngine) << "写文件失败, 原文件保留 :" << path << out.errorString();
        return false;
    }
    if (syncFolder)
        syncFolderOf(path);
    return true;
}

bool FileOperate::appendText(const QString &content, const QString &path)
{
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
    if (!QFileInfo::exists(path))
        return true;
    return QFile::remove(path);
}

QString FileOperate::moveAside(const QString &path, const QString &reason)
{
    const QString name = asideName(path, reason);
    if (!QFile::rename(path, name)) {
        qCDebug(lcEngine) << "cannot move aside :" << path;
        return QString();
    }
    syncFolderOf(path);
    return name;
}

QString FileOperate::copyAside(const QString &path, const QString &reason)
{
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
    // QSaveFile names its temporary "<name>.XXXXXX".
    static const QRegularExpression tmp(QStringLiteral("^(.+)\\.[A-Za-z0-9]{6}$"));
    QStringList removed;
    for (const QString &folder : folders) {
        const QDir dir(folder);
        for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            const QRegularExpressionMatch m = tmp.match(entry);
            if (!m.hasMatch() || !ownNames.match(m.captured(1)).hasMatch())
                continue;
            const QString path = dir.filePath(entry);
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
    return QFileInfo::exists(path);
}

qint64 FileOperate::size(const QString &path)
{
    return QFileInfo(path).size();
}
