#ifndef VOLTARYX_HISTORYREADER_H
#define VOLTARYX_HISTORYREADER_H

#include "sqlitedatahandler.h"

#include <QString>
#include <QStringList>
#include <QVector>

// Reading the history store back for the curves. Readers use connections of
// their own ("curve-" + base name), so the recorder's connections are never
// removed or reopened under it, and they open only database files that exist
// in the history folder (a lookup never creates one).
namespace HistoryReader {

// The reader's connection to a run's database; empty when the name is not a
// plain file name or the file does not exist.
QString connectionFor(const QString &databaseName);
bool databaseExists(const QString &databaseName);
// Removes every reader connection (before files are deleted, or when the
// curve window goes).
void releaseConnections();
void releaseConnection(const QString &databaseName);
QStringList connectionNames();

// Procedure tables of a run, in procedure order; other tables are left out.
QStringList procedureTables(const QString &databaseName);
// Largest id of a table; 0 for an empty or missing one.
quint32 lastId(const QString &databaseName, const QString &table);
// The row with the largest id, in rows; none for an empty or missing table.
QVector<SaveData> lastRow(const QString &databaseName, const QString &table);
// Rows with from <= id <= to, in id order, at most maxRows.
QVector<SaveData> readRows(const QString &databaseName, const QString &table, quint32 from, quint32 to, int maxRows);
// Rows with from <= id <= to whose id is a multiple of step or equals last.
QVector<SaveData> readStepped(const QString &databaseName, const QString &table, quint32 from, quint32 to,
                              quint32 step, quint32 last);

// Procedure word and number of a table, as the hover read-out names them.
void procedureOf(const QString &databaseName, const QString &table, QString &word, QString &number);
// Capacity at a run second: the latest positive capacity at or before the
// 5-second slot of that second (ids from 1 up; row 0 only when the slot is 0).
// 0 when there is none or the database cannot be read.
double capacityAt(const QString &databaseName, const QString &table, quint32 second);

// Live read of channel ch from the recorder's published names: up to maxRows
// rows from id on. 0: rows read; -1: nothing new yet; 1: the channel has
// no new data (not running, or its run has been read to the end).
int readLive(quint16 ch, quint32 id, int maxRows, QVector<SaveData> &rows);
// Ends live reading of stopped channels (history files were opened).
void clearLiveValidFlags();
// Forgets what the live read knows about the tables (not the flags).
void resetLiveCache();

} // namespace HistoryReader

#endif
