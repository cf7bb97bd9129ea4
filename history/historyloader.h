#ifndef VOLTARYX_HISTORYLOADER_H
#define VOLTARYX_HISTORYLOADER_H

#include "sqlitedatahandler.h"

#include <QMetaType>
#include <QObject>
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
class HistoryLoader : public QObject
{
    Q_OBJECT
public:
    static constexpr int kBatchRows = 4096;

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
    QThread thread;
    HistoryLoadWorker *worker = nullptr;
    std::atomic<quint64> current{0};
};

class HistoryLoadWorker : public QObject
{
    Q_OBJECT
public:
    explicit HistoryLoadWorker(const std::atomic<quint64> *current)
        : current(current)
    {
    }
    Q_INVOKABLE void load(quint64 number, const QVector<HistoryLoadSource> &sources);

signals:
    void rowsLoaded(quint64 load, quint16 channel, QVector<SaveData> rows, quint64 passed);
    void channelLoaded(quint64 load, quint16 channel);
    void finished(quint64 load);

private:
    const std::atomic<quint64> *current;
};

Q_DECLARE_METATYPE(HistoryLoadSource)
Q_DECLARE_METATYPE(QVector<HistoryLoadSource>)
Q_DECLARE_METATYPE(QVector<SaveData>)

#endif
