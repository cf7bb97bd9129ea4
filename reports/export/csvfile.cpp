#include "csvfile.h"

#include <QDir>
#include <QFileInfo>

namespace {
constexpr int kChunk = 1 << 20;
}

CsvFile::CsvFile(const QString &path)
    : target(path)
    , file(path)
{
}

CsvFile::~CsvFile()
{
    // An uncommitted file is dropped, never left half written.
    if (file.isOpen())
        file.cancelWriting();
}

bool CsvFile::open()
{
    // QSaveFile writes to the target of a link; checked just before it
    // opens, a link made later is replaced by the rename, never followed.
    if (QFileInfo(target).isSymLink()) {
        error = QStringLiteral("%1 is a symbolic link; not written through it").arg(QDir::toNativeSeparators(target));
        return false;
    }
    // Unbuffered, so that a short write shows in the count instead of
    // passing unseen in a buffered flush; rows are gathered in chunks here.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error = file.errorString();
        return false;
    }
    buffer.reserve(kChunk + 4096);
    return true;
}

void CsvFile::addRow(const QStringList &fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString &f : fields)
        quoted << field(f);
    addLine(quoted.join(QLatin1Char(',')).toUtf8());
}

void CsvFile::addLine(const QByteArray &line)
{
    buffer += line;
    buffer += '\n';
    if (buffer.size() >= kChunk)
        flush();
}

bool CsvFile::flush()
{
    if (failed || buffer.isEmpty()) {
        buffer.clear();
        return !failed;
    }
    if (file.write(buffer) != buffer.size()) {
        error = file.errorString();
        failed = true;
    }
    buffer.clear();
    return !failed;
}

bool CsvFile::commit()
{
    if (!file.isOpen())
        return false;
    if (!flush() || failed) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

QString CsvFile::field(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString t = text;
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

bool CsvFile::checkTarget(const QString &path, bool replace, QString *why)
{
    const QFileInfo fi(path);
    QString reason;
    if (fi.isSymLink())
        reason = QStringLiteral("%1 is a symbolic link; not written through it (remove the link)");
    else if (fi.exists() && fi.isDir())
        reason = QStringLiteral("%1 is a folder");
    else if (fi.exists() && !replace)
        reason = QStringLiteral("%1 exists; --force replaces it");
    if (why)
        *why = reason.isEmpty() ? QString() : reason.arg(QDir::toNativeSeparators(path));
    return reason.isEmpty();
}

QString CsvFile::text(const QString &text)
{
    static const QString leaders = QStringLiteral("=+-@\t\r");
    if (!text.isEmpty() && leaders.contains(text.at(0)))
        return QLatin1Char('\'') + text;
    return text;
}

QByteArray CsvFile::number(double v, int decimals)
{
    QByteArray t = QByteArray::number(v, 'f', decimals);
    if (t.startsWith('-')) {
        bool zero = true;
        for (int i = 1; i < t.size() && zero; ++i)
            zero = t.at(i) == '0' || t.at(i) == '.';
        if (zero)
            t.remove(0, 1);
    }
    return t;
}
