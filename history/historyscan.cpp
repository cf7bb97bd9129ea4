#include "historyscan.h"

#include "sqlitedatahandler.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A cell as Qt's SQLite driver hands it over, for the rare cells that are
// not plain numbers: they convert exactly as they always did.
QVariant cellValue(sqlite3_stmt *stmt, int col, int type)
{
    switch (type) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, col)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, col));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, col)), sqlite3_column_bytes(stmt, col)));
    case SQLITE_NULL:
        return QVariant();
    default:
        return QVariant(QString(static_cast<const QChar *>(sqlite3_column_text16(stmt, col)),
                                sqlite3_column_bytes16(stmt, col) / int(sizeof(QChar))));
    }
}

double storedNumber(sqlite3_stmt *stmt, int col)
{
    const int type = sqlite3_column_type(stmt, col);
    double d = 0.0;
    if (type == SQLITE_FLOAT) {
        d = sqlite3_column_double(stmt, col);
    } else if (type == SQLITE_INTEGER) {
        d = double(sqlite3_column_int64(stmt, col));
    } else if (type == SQLITE_NULL) {
        return kNaN;
    } else {
        bool ok = false;
        d = cellValue(stmt, col, type).toDouble(&ok);
        if (!ok)
            return kNaN;
    }
    return std::isfinite(d) ? d : kNaN;
}

quint32 storedId(sqlite3_stmt *stmt, int col)
{
    const int type = sqlite3_column_type(stmt, col);
    if (type == SQLITE_INTEGER) {
        const qint64 v = sqlite3_column_int64(stmt, col);
        if (v >= 0 && v <= qint64(std::numeric_limits<quint32>::max()))
            return quint32(v);
    }
    return cellValue(stmt, col, type).toUInt();
}

// The column holds run seconds as a quint32: a time below 0 (which would
// wrap round to a huge one) or beyond is not a time the recorder wrote.
constexpr quint64 kLatestTime = std::numeric_limits<quint32>::max();

quint64 storedTime(sqlite3_stmt *stmt, int col)
{
    const int type = sqlite3_column_type(stmt, col);
    if (type == SQLITE_INTEGER) {
        const qint64 v = sqlite3_column_int64(stmt, col);
        return v >= 0 && quint64(v) <= kLatestTime ? quint64(v) : HistoryScan::kNotANumberTime;
    }
    if (type == SQLITE_NULL || (type == SQLITE_FLOAT && !(sqlite3_column_double(stmt, col) >= 0.0)))
        return HistoryScan::kNotANumberTime;
    bool ok = false;
    const quint64 t = cellValue(stmt, col, type).toULongLong(&ok);
    return ok && t <= kLatestTime ? t : HistoryScan::kNotANumberTime;
}

} // namespace

HistoryScan::HistoryScan(const QString &conn, const QString &tableName)
    : table(tableName)
{
    // The connection's own handle: the same file, lock and timeouts as the
    // Qt queries on it.
    const QVariant handle = QSqlDatabase::database(conn, true).driver()->handle();
    sqlite3 *h = nullptr;
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        h = *static_cast<sqlite3 *const *>(handle.constData());
    if (!h) {
        failure = QStringLiteral("not a history table (no open SQLite database)");
        return;
    }
    db = h;
    // Named columns: a table of another layout fails here.
    const QByteArray sql = QStringLiteral("select id, name, procedure, vol, cur, tim, cap, res from %1 order by id")
                               .arg(SqliteDataHandler::quoteIdentifier(table))
                               .toUtf8();
    if (sqlite3_prepare_v2(h, sql.constData(), sql.size(), &stmt, nullptr) != SQLITE_OK) {
        failure = QStringLiteral("not a history table (%1)").arg(QString::fromUtf8(sqlite3_errmsg(h)));
        sqlite3_finalize(stmt);
        stmt = nullptr;
    }
}

HistoryScan::~HistoryScan()
{
    sqlite3_finalize(stmt);
}

bool HistoryScan::next(Row &row)
{
    if (!stmt)
        return false;
    const int rc = sqlite3_step(stmt);
    const bool firstStep = !stepped;
    stepped = true;
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE) {
            const QString why = QString::fromUtf8(sqlite3_errmsg(static_cast<sqlite3 *>(db)));
            // A statement that fails on its first step fails as a query does.
            failure = firstStep ? QStringLiteral("not a history table (%1)").arg(why)
                                : QStringLiteral("cannot read table %1 (%2)").arg(table, why);
        }
        sqlite3_finalize(stmt);
        stmt = nullptr;
        return false;
    }
    row.id = storedId(stmt, 0);
    row.vol = storedNumber(stmt, 3);
    row.cur = storedNumber(stmt, 4);
    row.tim = storedTime(stmt, 5);
    row.cap = storedNumber(stmt, 6);
    return true;
}
