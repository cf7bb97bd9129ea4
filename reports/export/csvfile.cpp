#include "csvfile.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace {
constexpr int kChunk = 1 << 20;

constexpr double kScale[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
constexpr quint64 kIntScale[] = {1,      10,      100,      1000,      10000,
                                 100000, 1000000, 10000000, 100000000, 1000000000};

// Appends the digits of n, zero-padded to at least width.
void appendDigits(QByteArray &out, quint64 n, int width)
{
    char digits[24];
    char *end = digits + sizeof digits;
    char *p = end;
    do {
        *--p = char('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (end - p < width)
        *--p = '0';
    out.append(p, int(end - p));
}

// Fixed notation the way Qt gives it (the exact binary value rounded, a
// half away from zero), without its cost per call, for values whose scaled
// magnitude is below 2^52; false for the others, which Qt formats.
bool appendFixed(QByteArray &out, double v, int decimals)
{
    if (decimals < 0 || decimals > 9)
        return false;
    const double a = std::abs(v);
    const double scaled = a * kScale[decimals];
    if (!(scaled < 4503599627370496.0)) // 2^52; also false for NaN
        return false;
    double whole = std::floor(scaled);
    // The product is rounded, but never across a half (a double here): only
    // a product that lands on the half needs the sign of its rounding error,
    // which fma gives exactly.
    const double half = (scaled - whole) - 0.5;
    if (half > 0.0 || (half == 0.0 && std::fma(a, kScale[decimals], -scaled) >= 0.0))
        whole += 1.0;
    const quint64 n = quint64(whole);
    if (n != 0 && std::signbit(v))
        out += '-';
    appendDigits(out, n / kIntScale[decimals], 1);
    if (decimals > 0) {
        out += '.';
        appendDigits(out, n % kIntScale[decimals], decimals);
    }
    return true;
}
} // namespace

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
    // Emptied, not freed: the reserved chunk serves the next rows.
    buffer.resize(0);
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

void CsvFile::appendNumber(QByteArray &out, double v, int decimals)
{
    if (!std::isfinite(v))
        return;
    if (!appendFixed(out, v, decimals))
        out += number(v, decimals);
}

void CsvFile::appendInteger(QByteArray &out, quint64 v)
{
    appendDigits(out, v, 1);
}

void CsvFile::appendInteger(QByteArray &out, qint64 v)
{
    if (v < 0)
        out += '-';
    // The magnitude, also of the smallest qint64.
    appendDigits(out, v < 0 ? 0 - quint64(v) : quint64(v), 1);
}

QByteArray CsvFile::number(double v, int decimals)
{
    QByteArray fast;
    if (appendFixed(fast, v, decimals))
        return fast;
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
