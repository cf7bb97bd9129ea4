/*
 * Compares the lowercase hex SHA-256 of a typed text's UTF-8 bytes with a stored digest string.
 * The two public checks differ only in which digest they use.
 */
#include "servicepasswords.h"

#include <QCryptographicHash>

namespace {

// SHA-256 of the service and the administrator password.
constexpr char kServiceDigest[] = "c6c3628ab7718dce425450873c33afd1885cef4234caa516fa70e70af59e6c25";
constexpr char kAdminDigest[] = "34d41e7b4f32adc3c14b6b1cd6d73b646a4d3f5d7ab0029b66241d3607a91060";

bool matches(const QString &typed, const char *digest)
{
    return QCryptographicHash::hash(typed.toUtf8(), QCryptographicHash::Sha256).toHex() == QByteArray(digest);
}

} // namespace

bool ServicePasswords::isServicePassword(const QString &typed)
{
    return matches(typed, kServiceDigest);
}

bool ServicePasswords::isAdminPassword(const QString &typed)
{
    return matches(typed, kAdminDigest);
}
