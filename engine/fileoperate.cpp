#include "fileoperate.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextCodec>

Q_LOGGING_CATEGORY(lcEngine, "voltaryx.engine")

namespace {

QByteArray encodeText(const QString &content)
{
    QTextCodec *codec = QTextCodec::codecForLocale();
    return codec ? codec->fromUnicode(content) : content.toUtf8();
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

bool FileOperate::readAll(QString &content, const QString &path)
{
    return readText(content, path);
}

bool FileOperate::readText(QString &content, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QByteArray bytes = file.readAll();
    file.close();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    content = QString::fromUtf8(bytes);
    return true;
}

bool FileOperate::writeAll(const QString &content, const QString &path)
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

bool FileOperate::exists(const QString &path)
{
    return QFileInfo::exists(path);
}
