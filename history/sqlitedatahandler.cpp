/*
 * Records device replies of each channel into a SQLite file per run, and provides the SQL text
 * builders and name rules around them. saveChannelData is called per reply: a fresh working reply
 * in phase 1 or 2 opens a database named from function, clock time and channel, with a first
 * procedure table. Later replies write a row each 5 seconds, counted in device run time or, for
 * balancing, in clock seconds since the first reply. A phase change opens the next table, phase 3
 * writes a closing row, and leaving work writes an end row and returns the file to a rollback
 * journal. Per-channel state stays private and is copied into sqlChannelInfoList after each
 * accepted call.
 */
#include "sqlitedatahandler.h"

#include "walsyncer.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QRegularExpression>

#include <cmath>

// With QtInfoMsg as the default level, the qCDebug output here is off unless the category is
// enabled.
Q_LOGGING_CATEGORY(lcHistory, "voltaryx.history", QtInfoMsg)

SqlChannelInfo sqlChannelInfoList[kRecordCount];
// Counts the rows each channel has written; the shown code only ever increments it.
quint64 sqlChannelRowsWritten[kRecordCount] = {};

namespace {

// The name column value of every row written here.
const QString kRowName = QStringLiteral("T562");
// A row id is the run second divided by this: second 37 falls in slot 7.
constexpr int kSlotSeconds = 5;

// Runs one statement; statement errors go to the debug output.
bool execStatement(QSqlQuery &q, const QString &text)
{
    // SQLite ends a statement at a NUL: what follows would silently vanish.
    if (text.contains(QChar(0))) {
        qCDebug(lcHistory) << "refused statement with a NUL character";
        return false;
    }
    // Failures are only logged; the caller just gets false.
    if (!q.exec(text)) {
        qCDebug(lcHistory) << "statement failed:" << text << q.lastError().text();
        return false;
    }
    return true;
}

// Asks for the connection opened if it is closed. An unknown connection name gives an invalid
// database, on which the statement fails.
bool execOn(const QString &conn, const QString &text)
{
    QSqlDatabase db = QSqlDatabase::database(conn, true);
    QSqlQuery q(db);
    return execStatement(q, text);
}

// Three decimals, zero-padded to a width of 6: 3.7 is written as 03.700.
QString decimalField(double v)
{
    return QStringLiteral("%1").arg(v, 6, 'f', 3, QLatin1Char('0'));
}

// Space-padded to 10 characters, for example 42 becomes eight spaces and 42; the padding is plain
// whitespace in the statement.
QString idField(quint64 v)
{
    return QStringLiteral("%1").arg(v, 10, 10, QLatin1Char(' '));
}

// Doubles each single quote inside the text: it's becomes 'it''s'.
QString textLiteral(const QString &s)
{
    QString t = s;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

bool finite(const CmdInfo &r)
{
    return std::isfinite(r.vol) && std::isfinite(r.cur) && std::isfinite(r.cap);
}

// Device run time in seconds; false for a time that cannot be one.
bool runSeconds(const CmdInfo &r, quint32 &t)
{
    // Any negative part is refused; otherwise 1 h 2 min 3 s gives 3723. Sums above the quint32
    // range are also refused.
    if (r.hour < 0 || r.minute < 0 || r.second < 0)
        return false;
    const qint64 s = qint64(r.hour) * 3600 + qint64(r.minute) * 60 + qint64(r.second);
    if (s > qint64(0xffffffffu))
        return false;
    t = quint32(s);
    return true;
}

} // namespace

// The clock defaults to the current local time; setClock can replace it.
SqliteDataHandler::SqliteDataHandler(QObject *parent)
    : QObject(parent)
    , clock([] { return QDateTime::currentDateTime(); })
    , syncer(new WalSyncer)
{
}

SqliteDataHandler::~SqliteDataHandler() = default;

// ---------------------------------------------------------------- store

QString SqliteDataHandler::quoteIdentifier(const QString &name)
{
    // Doubles each double quote inside the name: a"b becomes "a""b".
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Column order matters: insertStatement gives values by position, and selectData reads columns 0
// to 7 by position. A type name such as quint32 contains INT, so SQLite gives that column integer
// affinity.
QString SqliteDataHandler::createStatement(const QString &table)
{
    return QStringLiteral("create table %1 (id quint32 primary key, name varchar(20),procedure int,"
                          "vol double,cur double,tim quint32,cap double,res double)")
        .arg(quoteIdentifier(table));
}

// One-pass arg(): a '%' in a name or table must not be taken for a placeholder.
QString SqliteDataHandler::insertStatement(const QString &table, const SaveData &d)
{
    return QStringLiteral("insert into %1 values(%2, %3, %4, %5, %6, %7, %8, %9)")
        .arg(quoteIdentifier(table), idField(d.id), textLiteral(d.name), QString::number(d.procedure),
             decimalField(d.vol), decimalField(d.cur), idField(d.tim), decimalField(d.cap), decimalField(d.res));
}

QString SqliteDataHandler::updateStatement(const QString &table, const SaveData &d)
{
    // Rewrites every column except id of the row with the given id.
    return QStringLiteral("update %1 set name = %2, procedure = %3, vol = %4, cur = %5, tim = %6, cap = %7, res = %8 where id = %9")
        .arg(quoteIdentifier(table), textLiteral(d.name), QString::number(d.procedure), decimalField(d.vol),
             decimalField(d.cur), idField(d.tim), decimalField(d.cap), decimalField(d.res), idField(d.id));
}

// The connection is added under conn and points at filePrefix() + baseName + ".db".
bool SqliteDataHandler::openDatabase(const QString &conn, const QString &baseName)
{
    // The base name is a file name inside the history folder, never a path.
    if (baseName.isEmpty() || baseName.contains(QLatin1Char('/')) || baseName.contains(QLatin1Char('\\'))
        || baseName.contains(QChar(0))) {
        qCDebug(lcHistory) << "refused database name" << baseName;
        return false;
    }
    QDir dir(folderName());
    // mkpath(".") creates the history folder along with any missing parents.
    if (!dir.exists())
        dir.mkpath(QStringLiteral("."));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
    db.setDatabaseName(filePrefix() + baseName + QStringLiteral(".db"));
    if (!db.open()) {
        qCDebug(lcHistory) << "cannot open msql1 database!" << db.lastError().text();
        return false;
    }
    return true;
}

bool SqliteDataHandler::createTable(const QString &conn, const QString &table)
{
    const QString text = createStatement(table);
    qCDebug(lcHistory) << text;
    QSqlDatabase db = QSqlDatabase::database(conn, false);
    // The connection is not opened implicitly here; an unknown name returns false before any
    // statement runs.
    if (!db.isValid() || !(db.isOpen() || db.open()))
        return false;
    bool ok = false;
    {
        QSqlQuery q(db);
        ok = execStatement(q, text);
    }
    db.close();
    qCDebug(lcHistory) << "db open success!";
    return ok;
}

bool SqliteDataHandler::insertData(const QString &conn, const QString &table, const SaveData &data)
{
    return execOn(conn, insertStatement(table, data));
}

bool SqliteDataHandler::updateData(const QString &conn, const QString &table, const SaveData &data)
{
    return execOn(conn, updateStatement(table, data));
}

bool SqliteDataHandler::selectData(const QString &conn, const QString &table, quint32 id, SaveData &data)
{
    QSqlDatabase db = QSqlDatabase::database(conn, true);
    QSqlQuery q(db);
    quint32 maxId = 0;
    // On an empty table max(id) is NULL and reads as 0, so only id 0 gets past the next check.
    if (execStatement(q, QStringLiteral("select max(id) from %1").arg(quoteIdentifier(table))) && q.next())
        maxId = q.value(0).toUInt();
    if (maxId < id) {
        qCDebug(lcHistory) << "查询ID超过最大值！" << id << maxId;
        return false;
    }
    if (!execStatement(q, QStringLiteral("select * from %1 where id = %2").arg(quoteIdentifier(table), QString::number(id))) || !q.next())
        return false;
    // A table of another layout is not a history table.
    if (q.record().count() < 8)
        return false;
    data.id = q.value(0).toUInt();
    data.name = q.value(1).toString();
    data.procedure = quint16(q.value(2).toUInt());
    data.vol = q.value(3).toDouble();
    data.cur = q.value(4).toDouble();
    data.tim = q.value(5).toUInt();
    data.cap = q.value(6).toDouble();
    data.res = q.value(7).toDouble();
    return true;
}

// Returns 0 on an empty table and on failure alike, the same as for a table whose highest id is 0.
quint32 SqliteDataHandler::getMaxId(const QString &conn, const QString &table)
{
    QSqlDatabase db = QSqlDatabase::database(conn, true);
    QSqlQuery q(db);
    if (execStatement(q, QStringLiteral("select max(id) from %1").arg(quoteIdentifier(table))) && q.next())
        return q.value(0).toUInt();
    return 0;
}

bool SqliteDataHandler::deleteData(const QString &conn, const QString &table, qint32 id)
{
    // A negative id empties the whole table.
    if (id < 0)
        return execOn(conn, QStringLiteral("delete from %1").arg(quoteIdentifier(table)));
    return execOn(conn, QStringLiteral("delete from %1 where id = %2").arg(quoteIdentifier(table), QString::number(id)));
}

bool SqliteDataHandler::dropTable(const QString &conn, const QString &table)
{
    return execOn(conn, QStringLiteral("drop table %1").arg(quoteIdentifier(table)));
}

QStringList SqliteDataHandler::getTableNames(const QString &conn)
{
    // QSql::Tables lists user tables only, leaving out system tables and views.
    return QSqlDatabase::database(conn, true).tables(QSql::Tables);
}

bool SqliteDataHandler::isConnected(const QString &conn)
{
    // Only tells whether a connection of that name is registered, not whether it is open.
    return QSqlDatabase::contains(conn);
}

void SqliteDataHandler::removeConnection(const QString &conn)
{
    QSqlDatabase::removeDatabase(conn);
}

// ---------------------------------------------------------------- names

QString SqliteDataHandler::funcLetter(int func)
{
    // Cycle and the three DIY functions share one letter. parseDatabaseName compares a name's
    // letter with this result, so a changed letter breaks the parsing of existing files.
    switch (func) {
    case FuncCharge: return QStringLiteral("C");
    case FuncDischarge: return QStringLiteral("F");
    case FuncCycle:
    case FuncDiy1:
    case FuncDiy2:
    case FuncDiy3: return QStringLiteral("A");
    case FuncBalance: return QStringLiteral("B");
    default: return QString();
    }
}

QString SqliteDataHandler::phaseLetter(int phase)
{
    if (phase == 1)
        return QStringLiteral("C");
    if (phase == 2)
        return QStringLiteral("F");
    return QString();
}

// A letter, the 14-digit start time, "_CH", the unpadded channel and the function as two digits:
// channel 5 with function 3 gives …_CH5_03.
QString SqliteDataHandler::databaseName(int func, const QDateTime &start, quint16 channel)
{
    return QStringLiteral("%1%2_CH%3_%4")
        .arg(funcLetter(func), start.toString(QStringLiteral("yyyyMMddhhmmss")), QString::number(channel),
             QStringLiteral("%1").arg(func, 2, 10, QLatin1Char('0')));
}

// Phase 1, procedure 2, channel 5 and function 3 give "C002_CH005_03". The channel is padded to
// three digits here but not in the database name.
QString SqliteDataHandler::tableName(int phase, quint16 procedure, quint16 channel, int func)
{
    return QStringLiteral("%1%2_CH%3_%4")
        .arg(phaseLetter(phase), QStringLiteral("%1").arg(procedure, 3, 10, QLatin1Char('0')),
             QStringLiteral("%1").arg(channel, 3, 10, QLatin1Char('0')),
             QStringLiteral("%1").arg(func, 2, 10, QLatin1Char('0')));
}

bool SqliteDataHandler::parseDatabaseName(const QString &base, int &func, QDateTime &start, quint16 &channel)
{
    // The inverse of databaseName. A name is refused for a start time that is not a valid date and
    // time, a channel outside 1 … kMaxChannel, or a letter other than funcLetter of its function.
    static const QRegularExpression re(QStringLiteral("^([CFAB]?)(\\d{14})_CH(\\d{1,3})_(\\d{2})$"));
    const QRegularExpressionMatch m = re.match(base);
    if (!m.hasMatch())
        return false;
    const QDateTime t = QDateTime::fromString(m.captured(2), QStringLiteral("yyyyMMddhhmmss"));
    const int ch = m.captured(3).toInt();
    const int f = m.captured(4).toInt();
    if (!t.isValid() || ch < 1 || ch > kMaxChannel || funcLetter(f) != m.captured(1))
        return false;
    func = f;
    start = t;
    channel = quint16(ch);
    return true;
}

bool SqliteDataHandler::parseTableName(const QString &table, int &phase, quint16 &procedure, quint16 &channel, int &func)
{
    // Procedure takes 3 to 5 digits and channel exactly 3. A letter C gives phase 1, F gives phase
    // 2, and no letter gives 0.
    static const QRegularExpression re(QStringLiteral("^([CF]?)(\\d{3,5})_CH(\\d{3})_(\\d{2})$"));
    const QRegularExpressionMatch m = re.match(table);
    if (!m.hasMatch())
        return false;
    // Procedures past 999 take more digits.
    const int proc = m.captured(2).toInt();
    if (proc < 1 || proc > 65535)
        return false;
    const QString letter = m.captured(1);
    phase = letter == QLatin1String("C") ? 1 : letter == QLatin1String("F") ? 2 : 0;
    procedure = quint16(proc);
    channel = quint16(m.captured(3).toInt());
    func = m.captured(4).toInt();
    return true;
}

bool SqliteDataHandler::openExisting(const QString &conn, const QString &filePath, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // The existence and file-type checks come before any connection is added.
    const QFileInfo fi(filePath);
    if (!fi.exists())
        return fail(QStringLiteral("no such file"));
    if (!fi.isFile())
        return fail(QStringLiteral("not a file"));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
    db.setDatabaseName(fi.absoluteFilePath());
    // Read-only: a reader must never create, convert or lock out a run.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open())
        return fail(QStringLiteral("cannot open: %1").arg(db.lastError().text()));
    // SQLite opens any file lazily; the first statement tells.
    QSqlQuery q(db);
    // A statement that has to read the schema makes SQLite read the file's header, so a file that
    // is not a database fails here.
    if (!q.exec(QStringLiteral("select count(*) from sqlite_master")))
        return fail(QStringLiteral("not an SQLite database (%1)").arg(q.lastError().databaseText()));
    return true;
}

// ---------------------------------------------------------------- recorder

void SqliteDataHandler::setClock(Clock c)
{
    // An empty clock function puts the current-time clock back.
    clock = c ? std::move(c) : Clock([] { return QDateTime::currentDateTime(); });
}

const SqlChannelInfo &SqliteDataHandler::channelInfo(quint16 channel) const
{
    // Out-of-range channels read slot 0 instead, as do lastRow and balanceStart.
    return channels[channel < kRecordCount ? channel : 0];
}

const SaveData &SqliteDataHandler::lastRow(quint16 channel) const
{
    return lastRows[channel < kRecordCount ? channel : 0];
}

qint64 SqliteDataHandler::balanceStart(quint16 channel) const
{
    return balanceStarts[channel < kRecordCount ? channel : 0];
}

void SqliteDataHandler::flushToDisk()
{
    // Asks the syncer to flush the files it has been told of.
    syncer->flushNow();
}

// Every commit is one transaction on the GUI thread. In WAL mode with
// synchronous=NORMAL it costs no disk flush; the syncer bounds what a power
// cut can take, and the log keeps the file consistent whatever happens.
void SqliteDataHandler::prepareConnection(quint16 ch)
{
    const SqlChannelInfo &s = channels[ch];
    QSqlDatabase db = QSqlDatabase::database(s.connectionName, false);
    if (!db.isValid()) {
        // Someone removed the run's connection: take it up again.
        if (!openDatabase(s.connectionName, s.databaseName))
            return;
        db = QSqlDatabase::database(s.connectionName, false);
    } else if (!db.isOpen()) {
        if (!db.open())
            return;
    } else {
        return;
    }
    QSqlQuery q(db);
    execStatement(q, QStringLiteral("PRAGMA journal_mode=WAL"));
    execStatement(q, QStringLiteral("PRAGMA synchronous=NORMAL"));
}

// lastRows is what the sampling compares slot and time against, and what the end and closing rows
// copy. The syncer is told the file changed.
void SqliteDataHandler::writeRow(quint16 ch, const SaveData &row)
{
    const SqlChannelInfo &s = channels[ch];
    prepareConnection(ch);
    insertData(s.connectionName, s.tableName, row);
    ++sqlChannelRowsWritten[ch];
    lastRows[ch] = row;
    syncer->markDirty(filePaths[ch]);
}

void SqliteDataHandler::saveChannelData(CmdInfo *records, quint16 channel)
{
    // records is indexed by channel number; channel 0 and channels past kMaxChannel are ignored.
    if (!records || channel == 0 || channel > kMaxChannel)
        return;
    CmdInfo &r = records[channel];
    SqlChannelInfo &s = channels[channel];

    // Not working: the phase is forgotten and, if a run was open, its end row is written. The
    // later checkProcedureEnd then sees lastPhase 0 and writes nothing.
    if (r.state != 1) {
        s.lastPhase = 0;
        s.procedureCount = 0;
        if (s.workState == 1)
            writeWorkEndRow(r, channel);
    } else if (r.connectCnt == 0) {
        // Stale values cannot open a run: only a fresh reply may.
        if (s.workState != 1)
            return;
    } else if (s.workState != 1) {
        // A run only opens in phase 1 or 2; otherwise the call returns before publishing.
        if (r.phase != 1 && r.phase != 2)
            return;
        startRun(r, channel);
    } else if (r.func == FuncBalance) {
        if (!sampleBalance(r, channel))
            return;
    } else {
        if (!sampleByDeviceTime(r, channel))
            return;
    }

    checkProcedureEnd(r, channel);

    // The copies below run only for calls that got past the early returns above.
    s.workState = r.state;
    SqlChannelInfo &pub = sqlChannelInfoList[channel];
    pub.connectionName = s.connectionName;
    pub.databaseName = s.databaseName;
    pub.tableName = s.tableName;
    pub.workState = s.workState;
    pub.lastPhase = s.lastPhase;
    pub.procedureCount = s.procedureCount;
    // A fresh start time is taken on the next balance reply.
    if (r.state != 1)
        balanceStarts[channel] = 0;
}

void SqliteDataHandler::startRun(CmdInfo &r, quint16 ch)
{
    SqlChannelInfo &s = channels[ch];
    // The run name doubles as connection name and file base name, so a run keeps its connection by
    // that name.
    const QString name = databaseName(r.func, clock(), ch);
    s.connectionName = name;
    s.databaseName = name;
    openDatabase(name, name);
    // An absolute path, the form in which writeRow hands the file to the syncer.
    filePaths[ch] = QFileInfo(filePrefix() + name + QStringLiteral(".db")).absoluteFilePath();

    s.procedureCount = 1;
    openProcedureTable(r, ch);

    // The run starts here: the time shown must not run on from a previous one.
    r.hour = 0;
    r.minute = 0;
    r.second = 0;

    SqlChannelInfo &pub = sqlChannelInfoList[ch];
    // The published connection name is only updated later in saveChannelData, so this compares
    // against the previous run's name. tableChanged is left at 1 here for readers to notice.
    if (pub.connectionName != s.connectionName) {
        pub.databaseName = s.databaseName;
        pub.tableName = s.tableName;
        pub.tableChanged = 1;
        qCDebug(lcHistory) << " 新功能开始，更新数据库名字完成！" << s.databaseName;
    }
}

// Creates the table of the channel's current procedure and writes its
// row 0 marker.
void SqliteDataHandler::openProcedureTable(const CmdInfo &r, quint16 ch)
{
    SqlChannelInfo &s = channels[ch];
    // Named from the reply's phase, the procedure count, the channel and the function.
    s.tableName = tableName(r.phase, s.procedureCount, ch, r.func);
    createTable(s.connectionName, s.tableName);

    // The marker has id 0 and time 0 and carries only the voltage and procedure number. As the new
    // lastRows entry, it makes sampling skip slot 0: seconds 0 … 4 write nothing.
    SaveData row;
    row.name = kRowName;
    row.procedure = s.procedureCount;
    row.vol = r.vol;
    writeRow(ch, row);
}

void SqliteDataHandler::newProcedure(const CmdInfo &r, quint16 ch)
{
    SqlChannelInfo &s = channels[ch];
    ++s.procedureCount;
    openProcedureTable(r, ch);
    // lastPhase is set after the new table exists, so the next reply in the same phase does not
    // open another.
    s.lastPhase = r.phase;

    SqlChannelInfo &pub = sqlChannelInfoList[ch];
    if (pub.tableName != s.tableName) {
        pub.tableName = s.tableName;
        pub.tableChanged = 1;
        qCDebug(lcHistory) << " 更新表名完成！" << s.tableName;
    }
    qCDebug(lcHistory) << "工序更新，已新建表!";
}

// False when the call ends here without publishing.
bool SqliteDataHandler::sampleByDeviceTime(const CmdInfo &r, quint16 ch)
{
    SqlChannelInfo &s = channels[ch];
    // Phases other than 1 and 2 write nothing but still publish.
    if (r.phase != 1 && r.phase != 2)
        return true;
    // The first phase seen just gets noted, since startRun has already made the first table; a
    // later change of phase opens the next one.
    if (s.lastPhase == 0)
        s.lastPhase = r.phase;
    else if (r.phase != s.lastPhase)
        newProcedure(r, ch);

    quint32 t = 0;
    if (!runSeconds(r, t)) {
        qCDebug(lcHistory) << "impossible run time" << r.hour << r.minute << r.second;
        return true;
    }
    const SaveData &p = lastRows[ch];
    const quint32 slot = t / kSlotSeconds;
    // With the last row at id 1: second 7 is slot 1 and returns false, and second 12 is slot 2 but
    // not a multiple of 5, so it returns true without writing. Only exact multiples write, so a
    // missed multiple leaves a gap in the ids.
    if (slot == p.id)
        return false;
    if (t % kSlotSeconds != 0)
        return true;
    // A time behind the last row, a zero voltage or a non-finite value writes nothing and stops
    // the call before publishing.
    if (p.tim > t || r.vol == 0.0 || !finite(r)) {
        qCDebug(lcHistory) << " --------  saveData.tim : " << p.tim << " second : " << t << "devInfo.vol : " << r.vol;
        return false;
    }
    SaveData row;
    row.id = slot;
    row.name = kRowName;
    row.procedure = 1;
    row.vol = r.vol;
    row.cur = r.cur;
    row.cap = r.cap;
    row.tim = t;
    writeRow(ch, row);
    return true;
}

bool SqliteDataHandler::sampleBalance(const CmdInfo &r, quint16 ch)
{
    const qint64 now = clock().toSecsSinceEpoch();
    qCDebug(lcHistory) << " timeStamp : " << now;
    // The first balance reply only records the start second.
    if (balanceStarts[ch] == 0) {
        balanceStarts[ch] = now;
        qCDebug(lcHistory) << " setting balance start timestamp success !";
        return true;
    }
    const SaveData &p = lastRows[ch];
    const qint64 e = now - balanceStarts[ch];
    // A clock set back before the start gives no time to sample by.
    if (e < 0)
        return false;
    // Unlike the device-time path, any second of a new slot may write, once 5 seconds have passed
    // since the last row. With the last row at id 2 and time 10: e = 14 is still slot 2, while e =
    // 15 writes id 3 at time 15.
    const qint64 slot = e / kSlotSeconds;
    if (slot == qint64(p.id))
        return false;
    if (qint64(p.tim) > e)
        return false;
    if (r.vol == 0.0 || !finite(r))
        return false;
    if (e - qint64(p.tim) <= kSlotSeconds - 1)
        return true;
    SaveData row;
    row.id = quint32(slot);
    row.name = kRowName;
    row.procedure = 1;
    row.vol = r.vol;
    row.cur = r.cur;
    row.cap = r.cap;
    row.tim = quint64(e);
    writeRow(ch, row);
    return true;
}

void SqliteDataHandler::writeWorkEndRow(const CmdInfo &r, quint16 ch)
{
    // The end row takes the next id and keeps the last row's time, with the reply's readings and
    // res 0.
    SaveData row = lastRows[ch];
    row.id = row.id + 1;
    row.name = kRowName;
    row.procedure = 1;
    row.vol = r.vol;
    row.cur = r.cur;
    row.cap = r.cap;
    row.res = 0.0;
    writeRow(ch, row);
    qCDebug(lcHistory) << " work end -- 保存数据完成!" << "data.id = " << row.id << "data.tim = " << row.tim;
    // The run is over: fold the log back into a plain rollback-journal file
    // (what any reader expects) and release it. Readers reopen by name.
    QSqlDatabase db = QSqlDatabase::database(channels[ch].connectionName, false);
    if (db.isValid() && db.isOpen()) {
        {
            // Scoped so the query is gone before db.close().
            QSqlQuery q(db);
            execStatement(q, QStringLiteral("PRAGMA journal_mode=DELETE"));
        }
        db.close();
    }
}

void SqliteDataHandler::checkProcedureEnd(const CmdInfo &r, quint16 ch)
{
    SqlChannelInfo &s = channels[ch];
    const int l = s.lastPhase;
    // Only for non-balance runs whose last phase was 1 or 2, on a reply in phase 3.
    if (r.func == FuncBalance || (l != 1 && l != 2) || r.phase != 3)
        return;
    // Next id and last time again, with current 0 and res 0.
    SaveData row = lastRows[ch];
    row.id = row.id + 1;
    row.name = kRowName;
    row.procedure = 1;
    row.vol = r.vol;
    row.cap = r.cap;
    row.cur = 0.0;
    row.res = 0.0;
    writeRow(ch, row);
    qCDebug(lcHistory) << " function change -- 保存数据完成! " << "data.id = " << row.id << "data.tim = " << row.tim;
    // lastPhase 3 keeps this from repeating during phase 3. A later reply in phase 1 or 2 differs
    // from it, so sampleByDeviceTime opens a new procedure table.
    s.lastPhase = 3;
}
