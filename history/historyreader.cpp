/*
 * Reads a run's SQLite history database back for the curves, through connections this reader opens
 * itself under a name of kPrefix plus the database's base name. connectionFor opens a connection
 * on first use and keeps it in Qt's connection registry, and every query helper goes through it,
 * so a missing file or a refused name yields empty results rather than a new file. readLive joins
 * the recorder's published channel names and row counts with a per-channel LiveState cache, asking
 * for the largest id only when the table or the row count has changed. releaseConnections closes
 * every reader connection and also resets that cache.
 */
#include "historyreader.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace {

const QString kPrefix = QStringLiteral("curve-");

// Refuses empty names and any holding a slash, backslash or NUL, so filePath only ever appends a
// single name to the prefix.
bool plainName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QChar(0));
}

QString filePath(const QString &databaseName)
{
    return SqliteDataHandler::filePrefix() + databaseName + QStringLiteral(".db");
}

// Reads columns by position, so it relies on "select *" giving id, name, procedure, vol, cur, tim,
// cap, res in that order.
SaveData rowFrom(const QSqlQuery &q)
{
    SaveData d;
    d.id = q.value(0).toUInt();
    d.name = q.value(1).toString();
    d.procedure = quint16(q.value(2).toUInt());
    d.vol = q.value(3).toDouble();
    d.cur = q.value(4).toDouble();
    d.tim = q.value(5).toUInt();
    d.cap = q.value(6).toDouble();
    d.res = q.value(7).toDouble();
    return d;
}

QVector<SaveData> select(const QString &databaseName, const QString &text)
{
    QVector<SaveData> rows;
    const QString conn = HistoryReader::connectionFor(databaseName);
    if (conn.isEmpty())
        return rows;
    QSqlQuery q(QSqlDatabase::database(conn, true));
    q.setForwardOnly(true);
    // A table with fewer than 8 columns has another layout; it gives no rows instead of reading
    // positions that are not there.
    if (!q.exec(text) || q.record().count() < 8)
        return rows;
    while (q.next())
        rows.append(rowFrom(q));
    return rows;
}

// What the live read knows about one channel.
struct LiveState
{
    // active: the channel still has rows to hand out; valid: live reading is allowed at all,
    // cleared by clearLiveValidFlags.
    bool active = false;
    bool valid = false;
    QString key;            // database and table the figures below belong to
    // ~0 stands for unknown, so the next readLive call asks for the largest id again.
    quint64 stamp = ~0ull;  // the recorder's row count when last asked
    quint32 knownMax = 0;
};

LiveState live[kRecordCount];

} // namespace

namespace HistoryReader {

bool databaseExists(const QString &databaseName)
{
    return plainName(databaseName) && QFileInfo(filePath(databaseName)).isFile();
}

QString connectionFor(const QString &databaseName)
{
    if (!databaseExists(databaseName))
        return QString();
    const QString conn = kPrefix + databaseName;
    // An existing connection is reused; it stays open until releaseConnection or
    // releaseConnections removes it.
    if (QSqlDatabase::contains(conn))
        return conn;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
    db.setDatabaseName(filePath(databaseName));
    if (!db.open()) {
        qCDebug(lcHistory) << "cannot open msql1 database!" << databaseName;
        // The handle is dropped before removeDatabase, which would otherwise find the connection
        // still in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(conn);
        return QString();
    }
    // Up to 99 runs open at once: a small page cache each is plenty for
    // reads by id.
    QSqlQuery q(db);
    // A negative cache_size counts kibibytes, so each connection keeps about 256 KiB of pages.
    q.exec(QStringLiteral("PRAGMA cache_size=-256"));
    return conn;
}

QStringList connectionNames()
{
    QStringList out;
    for (const QString &c : QSqlDatabase::connectionNames())
        if (c.startsWith(kPrefix))
            out << c;
    return out;
}

void releaseConnections()
{
    for (const QString &c : connectionNames()) {
        {
            QSqlDatabase db = QSqlDatabase::database(c, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(c);
    }
    resetLiveCache();
}

void releaseConnection(const QString &databaseName)
{
    const QString c = kPrefix + databaseName;
    if (!QSqlDatabase::contains(c))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(c, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(c);
}

QStringList procedureTables(const QString &databaseName)
{
    const QString conn = connectionFor(databaseName);
    if (conn.isEmpty())
        return {};
    // Group 1 holds the procedure number used for sorting: "C001_CH001_01" comes before
    // "F002_CH001_01", and the stable sort keeps the database's order for equal numbers.
    static const QRegularExpression re(QStringLiteral("^[CF](\\d{3})_CH\\d{3}_\\d{2}$"));
    QList<QPair<int, QString>> found;
    for (const QString &t : QSqlDatabase::database(conn, true).tables(QSql::Tables)) {
        const QRegularExpressionMatch m = re.match(t);
        if (m.hasMatch())
            found.append(qMakePair(m.captured(1).toInt(), t));
    }
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList out;
    for (const auto &f : found)
        out << f.second;
    return out;
}

quint32 lastId(const QString &databaseName, const QString &table)
{
    const QString conn = connectionFor(databaseName);
    if (conn.isEmpty() || table.isEmpty())
        return 0;
    QSqlQuery q(QSqlDatabase::database(conn, true));
    // max(id) of an empty table is NULL and converts to 0, the same answer as a failed query on a
    // missing table.
    if (q.exec(QStringLiteral("select max(id) from %1").arg(SqliteDataHandler::quoteIdentifier(table))) && q.next())
        return q.value(0).toUInt();
    return 0;
}

QVector<SaveData> lastRow(const QString &databaseName, const QString &table)
{
    if (table.isEmpty())
        return {};
    return select(databaseName, QStringLiteral("select * from %1 order by id desc limit 1")
                                    .arg(SqliteDataHandler::quoteIdentifier(table)));
}

QVector<SaveData> readRows(const QString &databaseName, const QString &table, quint32 from, quint32 to, int maxRows)
{
    if (table.isEmpty() || from > to || maxRows <= 0)
        return {};
    return select(databaseName, QStringLiteral("select * from %1 where id >= %2 and id <= %3 order by id limit %4")
                                    .arg(SqliteDataHandler::quoteIdentifier(table), QString::number(from),
                                         QString::number(to), QString::number(maxRows)));
}

QVector<SaveData> readStepped(const QString &databaseName, const QString &table, quint32 from, quint32 to,
                              quint32 step, quint32 last)
{
    if (table.isEmpty() || from > to)
        return {};
    // A step of 0 becomes 1, so every id in range is taken. Example: from 0, to 100, step 10, last
    // 97 gives ids 0, 10, …, 100 and 97.
    if (step == 0)
        step = 1;
    return select(databaseName, QStringLiteral("select * from %1 where id >= %2 and id <= %3 and (id % %4 = 0 or id = %5) order by id")
                                    .arg(SqliteDataHandler::quoteIdentifier(table), QString::number(from),
                                         QString::number(to), QString::number(step), QString::number(last)));
}

void procedureOf(const QString &databaseName, const QString &table, QString &word, QString &number)
{
    word.clear();
    number.clear();
    // The database name's first letter wins; the table name is looked at only when it is none of
    // B, F or C. Example: table "C012_CH003_01" gives "charge - " and "012".
    const QChar first = databaseName.isEmpty() ? QChar() : databaseName.at(0);
    if (first == QLatin1Char('B')) {
        word = QStringLiteral("balance");
    } else if (first == QLatin1Char('F')) {
        word = QStringLiteral("discharge");
    } else if (first == QLatin1Char('C')) {
        word = QStringLiteral("charge");
    } else if (table.startsWith(QLatin1Char('C')) || table.startsWith(QLatin1Char('F'))) {
        word = table.startsWith(QLatin1Char('C')) ? QStringLiteral("charge - ") : QStringLiteral("discharge - ");
        const int end = table.indexOf(QLatin1Char('_'));
        number = table.mid(1, end < 0 ? -1 : end - 1);
    }
}

double capacityAt(const QString &databaseName, const QString &table, quint32 second)
{
    const QString conn = connectionFor(databaseName);
    if (conn.isEmpty() || table.isEmpty())
        return 0.0;
    // Ids are 5-second slots. Example: second 17 gives slot 3, and ids 1 to 3 are searched;
    // seconds 0 to 4 give slot 0, and only id 0 is searched.
    const quint32 slot = second / 5;
    // One indexed query instead of walking back a row at a time: a cell that
    // takes no charge would otherwise cost a read per stored row.
    QSqlQuery q(QSqlDatabase::database(conn, true));
    const QString text = QStringLiteral("select cap from %1 where id <= %2 and id >= %3 and cap > 0 order by id desc limit 1")
                             .arg(SqliteDataHandler::quoteIdentifier(table), QString::number(slot),
                                  QString::number(slot > 0 ? 1 : 0));
    if (q.exec(text) && q.next())
        return q.value(0).toDouble();
    return 0.0;
}

int readLive(quint16 ch, quint32 id, int maxRows, QVector<SaveData> &rows)
{
    rows.clear();
    // Channel 0 and channels out of range report "no new data".
    if (ch == 0 || ch >= kRecordCount)
        return 1;
    const SqlChannelInfo &pub = sqlChannelInfoList[ch];
    LiveState &s = live[ch];
    // A running channel arms both flags; a stopped one keeps being read only while flags set
    // earlier remain, to drain the rows it left.
    const bool working = pub.workState == 1;
    if (working) {
        s.active = true;
        s.valid = true;
    } else if (!s.active || !s.valid) {
        return 1;
    }
    // While running, an empty result means "wait" (-1); once stopped, it ends live reading of the
    // channel (1).
    auto nothing = [&] {
        if (working)
            return -1;
        s.active = false; // read to the end
        return 1;
    };
    if (pub.databaseName.isEmpty() || pub.tableName.isEmpty())
        return nothing();

    const QString key = pub.databaseName + QLatin1Char('/') + pub.tableName;
    const quint64 stamp = sqlChannelRowsWritten[ch];
    // The largest id is asked for again only when the table changes or the recorder's row count
    // moves; otherwise the cached knownMax is used.
    if (key != s.key || stamp != s.stamp) {
        s.key = key;
        s.stamp = stamp;
        s.knownMax = lastId(pub.databaseName, pub.tableName);
        // An empty or missing table has no row 0 to read either.
        if (s.knownMax == 0 && readRows(pub.databaseName, pub.tableName, 0, 0, 1).isEmpty()) {
            s.stamp = ~0ull;
            return nothing();
        }
    }
    if (id > s.knownMax)
        return nothing();
    rows = readRows(pub.databaseName, pub.tableName, id, s.knownMax, maxRows);
    if (rows.isEmpty())
        return nothing();
    // A stopped channel whose rows reach knownMax is read to the end, so the next call returns 1.
    if (!working && rows.last().id >= s.knownMax)
        s.active = false;
    return 0;
}

void clearLiveValidFlags()
{
    // active is left as it is, but a stopped channel is refused at the valid check until it runs
    // again.
    for (LiveState &s : live)
        s.valid = false;
}

void resetLiveCache()
{
    // The flags are kept; a stamp of ~0 makes the next readLive ask for the largest id again.
    for (LiveState &s : live) {
        s.key.clear();
        s.stamp = ~0ull;
        s.knownMax = 0;
    }
}

} // namespace HistoryReader
