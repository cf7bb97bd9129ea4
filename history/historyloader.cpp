#include "historyloader.h"

#include "sqlitedatahandler.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <limits>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

// Qt's thread priorities change nothing under Linux's default scheduler:
// there the reading thread takes a higher nice value instead, so that the
// GUI thread and the serial worker get a core at once when they wake up.
void lowerThisThreadsPriority()
{
#ifdef Q_OS_LINUX
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 10);
#endif
}

} // namespace

HistoryLoader::HistoryLoader(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<QVector<HistoryLoadSource>>();
    qRegisterMetaType<QVector<SaveData>>();
    thread.setObjectName(QStringLiteral("history-load"));
    worker = new HistoryLoadWorker(&current, &ahead);
    worker->moveToThread(&thread);
    connect(&thread, &QThread::started, worker, [] { lowerThisThreadsPriority(); }, Qt::DirectConnection);
    connect(worker, &HistoryLoadWorker::rowsLoaded, this, &HistoryLoader::relayRows, Qt::QueuedConnection);
    connect(worker, &HistoryLoadWorker::channelLoaded, this, &HistoryLoader::channelLoaded, Qt::QueuedConnection);
    connect(worker, &HistoryLoadWorker::finished, this, &HistoryLoader::finished, Qt::QueuedConnection);
    // Below the GUI thread and the serial worker where the system allows.
    thread.start(QThread::LowPriority);
}

HistoryLoader::~HistoryLoader()
{
    cancel();
    thread.quit();
    thread.wait();
    delete worker;
}

quint64 HistoryLoader::start(const QVector<HistoryLoadSource> &sources)
{
    const quint64 number = ++current;
    QMetaObject::invokeMethod(worker, "load", Qt::QueuedConnection, Q_ARG(quint64, number),
                              Q_ARG(QVector<HistoryLoadSource>, sources));
    return number;
}

void HistoryLoader::cancel()
{
    ++current;
}

void HistoryLoader::relayRows(quint64 load, quint16 channel, QVector<SaveData> rows, quint64 passed)
{
    emit rowsLoaded(load, channel, rows, passed);
    // Taken (or passed over) by now: the worker may read the next one.
    ahead.release();
}

bool HistoryLoadWorker::waitForRoom(quint64 number)
{
    // In short waits, so that a new load or the end of the window is seen.
    while (current->load() == number)
        if (ahead->tryAcquire(1, 20))
            return true;
    return false;
}

namespace {

struct OpenSource
{
    HistoryLoadSource src;
    QString conn;
    quint64 pos = 0;
    bool done = false;
};

} // namespace

void HistoryLoadWorker::load(quint64 number, const QVector<HistoryLoadSource> &sources)
{
    if (current->load() != number)
        return;
    QVector<OpenSource> open;
    for (int i = 0; i < sources.size(); ++i) {
        OpenSource o;
        o.src = sources[i];
        o.conn = QStringLiteral("history-load-%1-%2").arg(number).arg(i);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), o.conn);
        db.setDatabaseName(o.src.filePath);
        // Reading only: a name that is not there never becomes a file.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            o.done = true;
        open.append(o);
    }
    bool left = true;
    while (left && current->load() == number) {
        left = false;
        for (OpenSource &o : open) {
            if (current->load() != number)
                break;
            const quint64 end = quint64(o.src.lastId) + 1;
            QVector<SaveData> rows;
            quint64 next = end;
            if (!o.done && o.pos < end) {
                QSqlQuery q(QSqlDatabase::database(o.conn, false));
                q.setForwardOnly(true);
                const QString text = QStringLiteral("select id, tim, vol, cur, cap from %1 where id >= %2 and id <= %3 order by id limit %4")
                                         .arg(SqliteDataHandler::quoteIdentifier(o.src.table), QString::number(o.pos),
                                              QString::number(o.src.lastId), QString::number(HistoryLoader::kBatchRows));
                if (q.exec(text)) {
                    rows.reserve(HistoryLoader::kBatchRows);
                    quint64 lastSeen = 0;
                    while (q.next()) {
                        SaveData r;
                        lastSeen = q.value(0).toULongLong();
                        r.id = quint32(lastSeen);
                        r.tim = q.value(1).toULongLong();
                        r.vol = q.value(2).toDouble();
                        r.cur = q.value(3).toDouble();
                        r.cap = q.value(4).toDouble();
                        rows.append(r);
                    }
                    if (rows.size() == HistoryLoader::kBatchRows)
                        next = lastSeen + 1;
                }
            } else if (o.done && o.pos >= end) {
                continue;
            }
            // Rows that cannot be read are passed over.
            const quint64 passed = next - o.pos;
            o.pos = next;
            if (!waitForRoom(number))
                break;
            emit rowsLoaded(number, o.src.channel, rows, passed);
            if (o.pos >= end) {
                o.done = true;
                emit channelLoaded(number, o.src.channel);
            } else {
                left = true;
            }
        }
    }
    for (const OpenSource &o : open) {
        {
            QSqlDatabase db = QSqlDatabase::database(o.conn, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(o.conn);
    }
    if (current->load() == number)
        emit finished(number);
}
