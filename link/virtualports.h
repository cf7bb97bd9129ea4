#ifndef VOLTARYX_VIRTUALPORTS_H
#define VOLTARYX_VIRTUALPORTS_H

#include <QString>
#include <QStringList>

// Pseudo-terminals are never listed by QSerialPortInfo, so a tester
// simulator publishes its port as a symlink in this folder; the port list
// adds them after the system's ports. The folder is the user's own: below
// the runtime folder ($XDG_RUNTIME_DIR) where there is one, else a folder
// named after the user id in the temporary folder.
QString virtualPortDir();

// Creates dir private to the user when it is missing. False with a reason
// when it cannot be made, or exists but is not a folder the user alone owns
// and may write.
bool makePrivatePortDir(const QString &dir, QString *error = nullptr);

// True when dir is a real folder (not a link) of this user that no one else
// may write; a folder of another user is never listed.
bool isPrivatePortDir(const QString &dir, QString *why = nullptr);

// Full paths of the published ports whose target still exists, sorted;
// nothing when the folder is not the user's private one.
QStringList listVirtualPorts(const QString &dir = virtualPortDir());

#endif
