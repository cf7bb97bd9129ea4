#include "virtualports.h"

#include <QDir>
#include <QFileInfo>

QString virtualPortDir()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("voltaryx-ports"));
}

QStringList listVirtualPorts(const QString &dir)
{
    QStringList out;
    QDir d(dir);
    if (!d.exists())
        return out;
    const QFileInfoList entries = d.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &fi : entries) {
        // A stale link left by a simulator that died is skipped.
        if (fi.isSymLink() && !QFileInfo::exists(fi.symLinkTarget()))
            continue;
        out << fi.absoluteFilePath();
    }
    return out;
}
