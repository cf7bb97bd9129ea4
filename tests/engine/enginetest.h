/*
 * Helpers for the engine tests: WorkDir moves the process into a fresh temporary directory for one
 * test and back again afterwards, readText and writeText carry UTF-8 text in and out of files, and
 * makeRecords builds a record array indexed by channel.
 */
#ifndef VOLTARYX_ENGINETEST_H
#define VOLTARYX_ENGINETEST_H

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <memory>

// A fresh working directory for each test function; the engine's files are
// relative to it.
class WorkDir
{
public:
    WorkDir()
        : old(QDir::currentPath())
    {
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
        dir.reset(new QTemporaryDir);
        QDir::setCurrent(dir->path());
    }
    // This body runs before the QTemporaryDir member deletes the directory, so the process has
    // already left it when it goes.
    ~WorkDir() { QDir::setCurrent(old); }
    QString path() const { return dir->path(); }

private:
    QString old;
    std::unique_ptr<QTemporaryDir> dir;
};

inline QString readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return QString::fromUtf8(f.readAll());
}

inline void writeText(const QString &path, const QString &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

inline std::unique_ptr<CmdInfo[]> makeRecords()
{
    // Each record's ch is set to its own index, so records[n] describes channel n.
    std::unique_ptr<CmdInfo[]> r(new CmdInfo[kRecordCount]);
    for (int i = 0; i < kRecordCount; ++i)
        r[i].ch = static_cast<quint16>(i);
    return r;
}

#endif
