#pragma once
// The few places where Qt 5.15 and Qt 6 differ in API, in one spot.
#include <QTextStream>
#include <QtGlobal>

namespace qtcompat {

inline void setUtf8(QTextStream &s)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    s.setEncoding(QStringConverter::Utf8);
#else
    s.setCodec("UTF-8");
#endif
}

} // namespace qtcompat
