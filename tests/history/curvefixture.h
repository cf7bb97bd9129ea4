#ifndef VOLTARYX_TEST_CURVEFIXTURE_H
#define VOLTARYX_TEST_CURVEFIXTURE_H

#include "sqlitedatahandler.h"

#include <QDir>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QVector>

// A fresh working directory and empty published names per test.
struct CurveWorkDir
{
    QTemporaryDir dir;
    QString old = QDir::currentPath();
    CurveWorkDir()
    {
        QDir::setCurrent(dir.path());
        for (SqlChannelInfo &p : sqlChannelInfoList)
            p = SqlChannelInfo();
    }
    ~CurveWorkDir()
    {
        for (const QString &c : QSqlDatabase::connectionNames())
            QSqlDatabase::removeDatabase(c);
        QDir::setCurrent(old);
    }
};

inline SaveData curveRow(quint32 id, quint64 tim, double vol, double cur, double cap)
{
    SaveData d;
    d.id = id;
    d.name = QStringLiteral("T562");
    d.procedure = id == 0 ? 1 : 1;
    d.vol = vol;
    d.cur = cur;
    d.tim = tim;
    d.cap = cap;
    return d;
}

// Writes rows into a table of a run database through the store, on a
// connection named like the recorder's; keeps that connection when asked.
inline void writeCurveTable(const QString &base, const QString &table, const QVector<SaveData> &rows, bool keepConnection = false)
{
    SqliteDataHandler::openDatabase(base, base);
    SqliteDataHandler::createTable(base, table);
    {
        QSqlDatabase db = QSqlDatabase::database(base, true);
        db.transaction();
        for (const SaveData &r : rows)
            SqliteDataHandler::insertData(base, table, r);
        db.commit();
    }
    if (!keepConnection)
        SqliteDataHandler::removeConnection(base);
}

// Rows 0 … n-1 at 5 s each, rising voltage and capacity.
inline QVector<SaveData> curveRows(quint32 n, quint32 first = 0)
{
    QVector<SaveData> out;
    for (quint32 i = first; i < first + n; ++i)
        out << curveRow(i, quint64(i) * 5, 7.0 + i * 0.001, 1.5, i * 0.001);
    return out;
}

#endif
