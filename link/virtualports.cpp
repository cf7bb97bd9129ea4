/*
 * Chooses the folder where simulated ports are published, checks that it belongs to the user
 * alone, creates it private when it is missing, and lists the live links in it. Listing and
 * creating both rely on isPrivatePortDir, so a folder that fails the check is neither used nor
 * read.
 */
#include "virtualports.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#endif

QString virtualPortDir()
{
#ifdef Q_OS_UNIX
    // The runtime folder is the user's own (mode 0700); a relative or
    // foreign one is ignored, as the XDG rules say.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isPrivatePortDir(runtime))
        return QDir(runtime).filePath(QStringLiteral("voltaryx-ports"));
    // The user id in the name keeps users who share the temporary folder apart.
    return QDir(QDir::tempPath()).filePath(QStringLiteral("voltaryx-ports-%1").arg(::getuid()));
#else
    return QDir(QDir::tempPath()).filePath(QStringLiteral("voltaryx-ports"));
#endif
}

bool isPrivatePortDir(const QString &dir, QString *why)
{
#ifdef Q_OS_UNIX
    struct stat st;
    // lstat does not follow links, so a link to a folder is reported as "not a folder" instead of
    // being judged by its target.
    if (::lstat(QFile::encodeName(dir).constData(), &st) != 0) {
        if (why)
            *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    QString reason;
    // The first failing check gives the reason, and an empty reason means the folder passed.
    if (!S_ISDIR(st.st_mode))
        reason = QStringLiteral("not a folder");
    else if (st.st_uid != ::getuid())
        reason = QStringLiteral("owned by another user");
    else if (st.st_mode & (S_IWGRP | S_IWOTH))
        reason = QStringLiteral("writable by other users");
    if (why)
        *why = reason;
    return reason.isEmpty();
#else
    if (why)
        why->clear();
    return QFileInfo(dir).isDir();
#endif
}

bool makePrivatePortDir(const QString &dir, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(dir), why);
        return false;
    };
#ifdef Q_OS_UNIX
    const QFileInfo fi(dir);
    // A dangling link makes exists() false but isSymLink() true. Nothing is created in that case,
    // and the check below then refuses it.
    if (!fi.exists() && !fi.isSymLink()) {
        if (!QDir().mkpath(fi.absolutePath()))
            return fail(QStringLiteral("cannot create the folder above it"));
        // EEXIST is tolerated because the folder may appear between the check and mkdir. Whatever
        // exists is still verified below.
        if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0 && errno != EEXIST)
            return fail(QString::fromLocal8Bit(std::strerror(errno)));
    }
#else
    if (!QDir().mkpath(dir))
        return fail(QStringLiteral("cannot create it"));
#endif
    QString why;
    if (!isPrivatePortDir(dir, &why))
        return fail(why);
    return true;
}

QStringList listVirtualPorts(const QString &dir)
{
    QStringList out;
    // Another user's folder (or one anybody may write) could hold a fake
    // tester; it is not ours to list.
    if (!isPrivatePortDir(dir))
        return out;
    QDir d(dir);
    // QDir::System is what brings in links to device nodes such as pseudo-terminals, because Files
    // alone covers regular files.
    const QFileInfoList entries = d.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &fi : entries) {
        // A stale link left by a simulator that died is skipped.
        if (fi.isSymLink() && !QFileInfo::exists(fi.symLinkTarget()))
            continue;
        out << fi.absoluteFilePath();
    }
    return out;
}
