#ifndef VOLTARYX_VIRTUALPORTS_H
#define VOLTARYX_VIRTUALPORTS_H

#include <QString>
#include <QStringList>

// Pseudo-terminals are never listed by QSerialPortInfo, so a tester
// simulator publishes its port as a symlink in this folder; the port list
// adds them after the system's ports.
QString virtualPortDir();

// Full paths of the published ports whose target still exists, sorted.
QStringList listVirtualPorts(const QString &dir = virtualPortDir());

#endif
