#ifndef VOLTARYX_SERVICEPASSWORDS_H
#define VOLTARYX_SERVICEPASSWORDS_H

#include <QString>

// The binary holds only digests of the passwords. A typed text matches
// when the whole field, unchanged, hashes to the digest.
namespace ServicePasswords {
bool isServicePassword(const QString &typed);
bool isAdminPassword(const QString &typed);
}

#endif
