#ifndef VOLTARYX_HISTORYSCAN_H
#define VOLTARYX_HISTORYSCAN_H

#include <QString>
#include <QtGlobal>

struct sqlite3_stmt;

// Every row of one history table in id order, one at a time, read straight
// from SQLite under an open "QSQLITE" connection: a long run is read without
// a copy of the table and without a Qt value per cell. A stored value that
// is not a number (NULL, text, infinite) reads as NaN, a time that is not
// one (also a negative one, or one beyond the column's quint32) as
// kNotANumberTime: a reader must never take it for 0.
class HistoryScan
{
public:
    static constexpr quint64 kNotANumberTime = ~quint64(0);

    struct Row
    {
        quint32 id = 0;
        double vol = 0.0;
        double cur = 0.0;
        quint64 tim = 0;
        double cap = 0.0;
    };

    HistoryScan(const QString &conn, const QString &table);
    ~HistoryScan();
    HistoryScan(const HistoryScan &) = delete;
    HistoryScan &operator=(const HistoryScan &) = delete;

    // The next row; false at the end and on an error (then error() is set).
    bool next(Row &row);
    // Empty while the table reads well: "not a history table (...)" for a
    // table of another layout, "cannot read table ... (...)" for one that
    // fails part way.
    QString error() const { return failure; }

private:
    QString table;
    sqlite3_stmt *stmt = nullptr;
    void *db = nullptr;
    bool stepped = false;
    QString failure;
};

#endif
