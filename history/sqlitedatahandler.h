#ifndef VOLTARYX_SQLITEDATAHANDLER_H
#define VOLTARYX_SQLITEDATAHANDLER_H

#include "cmdinfo.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcHistory)

class WalSyncer;

// One history row.
struct SaveData
{
    quint32 id = 0;
    QString name;
    quint16 procedure = 0;
    double vol = 0.0;
    double cur = 0.0;
    quint64 tim = 0;
    double cap = 0.0;
    double res = 0.0;
};

// Where one channel's run is being recorded.
struct SqlChannelInfo
{
    QString connectionName;
    QString databaseName;
    QString tableName;
    int workState = 0;
    int lastPhase = 0;
    quint16 procedureCount = 0;
    quint8 tableChanged = 0; // set on a new database or table, cleared by the reader
};

// The recorder's names per channel, read by the curve window.
extern SqlChannelInfo sqlChannelInfoList[kRecordCount];
// Rows the recorder has written per channel: a reader that saw the same
// count before knows that nothing new can be there without asking.
extern quint64 sqlChannelRowsWritten[kRecordCount];

// The history store (static operations on named "QSQLITE" connections) and
// the recorder that samples status replies into one database per run.
class SqliteDataHandler : public QObject
{
    Q_OBJECT
public:
    explicit SqliteDataHandler(QObject *parent = nullptr);
    ~SqliteDataHandler() override;

    static QString folderName() { return QStringLiteral("w_zqvmdb"); }
    static QString filePrefix() { return QStringLiteral("./w_zqvmdb/"); }

    static bool openDatabase(const QString &conn, const QString &baseName);
    static bool createTable(const QString &conn, const QString &table);
    static bool insertData(const QString &conn, const QString &table, const SaveData &data);
    static bool updateData(const QString &conn, const QString &table, const SaveData &data);
    static bool selectData(const QString &conn, const QString &table, quint32 id, SaveData &data);
    static quint32 getMaxId(const QString &conn, const QString &table);
    static bool deleteData(const QString &conn, const QString &table, qint32 id);
    static bool dropTable(const QString &conn, const QString &table);
    static QStringList getTableNames(const QString &conn);
    static bool isConnected(const QString &conn);
    static void removeConnection(const QString &conn);

    // Statement texts as executed.
    static QString quoteIdentifier(const QString &name);
    static QString createStatement(const QString &table);
    static QString insertStatement(const QString &table, const SaveData &data);
    static QString updateStatement(const QString &table, const SaveData &data);

    // Names of a run's database and of a procedure table.
    static QString funcLetter(int func);
    static QString phaseLetter(int phase);
    static QString databaseName(int func, const QDateTime &start, quint16 channel);
    static QString tableName(int phase, quint16 procedure, quint16 channel, int func);
    // The reverse: false for a name the recorder does not make.
    static bool parseDatabaseName(const QString &base, int &func, QDateTime &start, quint16 &channel);
    static bool parseTableName(const QString &table, int &phase, quint16 &procedure, quint16 &channel, int &func);

    // Reading a recorded run from anywhere (export). Opens an existing file
    // read-only under conn; false, with the reason, for a missing file or
    // one that is not an SQLite database. HistoryScan reads its tables.
    static bool openExisting(const QString &conn, const QString &filePath, QString *error = nullptr);

    // Samples records[channel] (an array of kRecordCount reply records).
    void saveChannelData(CmdInfo *records, quint16 channel);

    // The clock the recorder reads (database names, balance sampling).
    using Clock = std::function<QDateTime()>;
    void setClock(Clock clock);

    // Recorder state, for tests and the curve window.
    const SqlChannelInfo &channelInfo(quint16 channel) const;
    const SaveData &lastRow(quint16 channel) const;
    qint64 balanceStart(quint16 channel) const;
    // Forces every recorded row written so far onto the disk.
    void flushToDisk();

private:
    void writeRow(quint16 channel, const SaveData &row);
    void prepareConnection(quint16 channel);
    void startRun(CmdInfo &r, quint16 channel);
    bool sampleByDeviceTime(const CmdInfo &r, quint16 channel);
    bool sampleBalance(const CmdInfo &r, quint16 channel);
    void newProcedure(const CmdInfo &r, quint16 channel);
    void openProcedureTable(const CmdInfo &r, quint16 channel);
    void writeWorkEndRow(const CmdInfo &r, quint16 channel);
    void checkProcedureEnd(const CmdInfo &r, quint16 channel);

    SqlChannelInfo channels[kRecordCount];
    SaveData lastRows[kRecordCount];
    qint64 balanceStarts[kRecordCount] = {};
    QString filePaths[kRecordCount]; // absolute, for the disk syncer
    Clock clock;
    std::unique_ptr<WalSyncer> syncer;
};

#endif
