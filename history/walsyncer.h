#ifndef VOLTARYX_WALSYNCER_H
#define VOLTARYX_WALSYNCER_H

#include <QSet>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// Commits of the history databases run with synchronous=NORMAL in WAL mode:
// they reach the operating system at once but the disk only at a checkpoint.
// This thread flushes the write-ahead logs of the databases written since
// its last pass, so a power cut loses at most one period of rows while the
// GUI thread never waits for the disk.
class WalSyncer
{
public:
    explicit WalSyncer(int periodMs = 2000);
    ~WalSyncer();
    WalSyncer(const WalSyncer &) = delete;
    WalSyncer &operator=(const WalSyncer &) = delete;

    // dbPath: absolute path of a database file that has new commits.
    void markDirty(const QString &dbPath);
    // One pass on the calling thread.
    void flushNow();
    // Files flushed so far.
    quint64 flushedCount() const { return flushed.load(); }

private:
    void run();
    void pass(const QSet<QString> &paths);
    static bool syncFile(const QString &path);
    static void syncFolder(const QString &path);

    const int periodMs;
    std::mutex lock;
    std::mutex passLock;
    std::condition_variable wake;
    QSet<QString> dirty;
    bool stopping = false;
    std::atomic<quint64> flushed{0};
    std::thread worker; // last: starts once everything above exists
};

#endif
