#ifndef VOLTARYX_HISTORYLOADER_H
#define VOLTARYX_HISTORYLOADER_H

#include "sqlitedatahandler.h"

#include <QMetaType>
#include <QObject>
#include <QSemaphore>
#include <QString>
#include <QThread>
#include <QVector>

#include <atomic>

// One procedure table to load for a channel.
struct HistoryLoadSource
{
    quint16 channel = 0;
    QString filePath; // absolute path of the run's database
    QString table;
    quint32 lastId = 0;
};

class HistoryLoadWorker;

// Reads procedure tables of history databases on a thread of its own, with
// connections of its own (read-only), and hands the rows over in batches,
// the channels in turn so that every curve grows at once. A new load or
// cancel() ends the one under way; what it still sends carries its old
// load number and is to be ignored.
//
// The thread yields to the GUI thread and the serial worker, and reads at
// most kBatchesAhead batches ahead of the receiver: a backlog of batches
// would otherwise be handed over in one go, keeping the GUI thread from its
// poll timer.
class HistoryLoader : public QObject
{
    Q_OBJECT
public:
    static constexpr int kBatchRows = 4096;
    static constexpr int kBatchesAhead = 2;

    explicit HistoryLoader(QObject *parent = nullptr);
    ~HistoryLoader() override;

    // Starts loading; returns the load's number.
    quint64 start(const QVector<HistoryLoadSource> &sources);
    void cancel();
    quint64 currentLoad() const { return current.load(); }

signals:
    // passed: the ids passed over by this batch (rows read or missing).
    void rowsLoaded(quint64 load, quint16 channel, QVector<SaveData> rows, quint64 passed);
    void channelLoaded(quint64 load, quint16 channel);
    void finished(quint64 load);

private:
    void relayRows(quint64 load, quint16 channel, QVector<SaveData> rows, quint64 passed);

    QThread thread;
    HistoryLoadWorker *worker = nullptr;
    std::atomic<quint64> current{0};
    QSemaphore ahead{kBatchesAhead};
};

class HistoryLoadWorker : public QObject
{
    Q_OBJECT
public:
    HistoryLoadWorker(const std::atomic<quint64> *current, QSemaphore *ahead)
        : current(current)
        , ahead(ahead)
    {
    }
    Q_INVOKABLE void load(quint64 number, const QVector<HistoryLoadSource> &sources);

signals:
    void rowsLoaded(quint64 load, quint16 channel, QVector<SaveData> rows, quint64 passed);
    void channelLoaded(quint64 load, quint16 channel);
    void finished(quint64 load);

private:
    // Waits for the receiver to take a batch; false when the load ended.
    bool waitForRoom(quint64 number);

    const std::atomic<quint64> *current;
    QSemaphore *ahead;
};

Q_DECLARE_METATYPE(HistoryLoadSource)
Q_DECLARE_METATYPE(QVector<HistoryLoadSource>)
Q_DECLARE_METATYPE(QVector<SaveData>)

#endif
