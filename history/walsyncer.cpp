/*
 * Flushes the write-ahead logs of databases marked dirty, on a worker thread that wakes once per
 * period and once more at destruction. markDirty adds paths under lock; each pass swaps the dirty
 * set out, so a path marked during a pass waits for the next one. flushNow runs the same pass on
 * the caller's thread, and passLock keeps it from overlapping the worker's. A pass syncs each log,
 * then each folder once.
 */
#include "walsyncer.h"

#include <QFile>
#include <QFileInfo>

#include <chrono>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

// A period of zero or below falls back to 2000 ms.
WalSyncer::WalSyncer(int period)
    : periodMs(period > 0 ? period : 2000)
    , worker([this] { run(); })
{
}

WalSyncer::~WalSyncer()
{
    {
        std::lock_guard<std::mutex> g(lock);
        stopping = true;
    }
    wake.notify_all();
    worker.join();
    // After the join, paths marked since the last worker pass are flushed here, so a shutdown
    // drops none.
    flushNow();
}

void WalSyncer::markDirty(const QString &dbPath)
{
    if (dbPath.isEmpty())
        return;
    std::lock_guard<std::mutex> g(lock);
    dirty.insert(dbPath);
}

void WalSyncer::flushNow()
{
    QSet<QString> paths;
    {
        std::lock_guard<std::mutex> g(lock);
        paths.swap(dirty);
    }
    pass(paths);
}

void WalSyncer::run()
{
    std::unique_lock<std::mutex> g(lock);
    while (!stopping) {
        // The predicate ends the wait at once for a stop requested before or during it, not after
        // a full period.
        wake.wait_for(g, std::chrono::milliseconds(periodMs), [this] { return stopping; });
        if (stopping)
            break;
        QSet<QString> paths;
        paths.swap(dirty);
        // Unlocked during the disk work, so markDirty callers never wait on an fsync.
        g.unlock();
        pass(paths);
        g.lock();
    }
}

void WalSyncer::pass(const QSet<QString> &paths)
{
    if (paths.isEmpty())
        return;
    std::lock_guard<std::mutex> g(passLock);
    QSet<QString> folders;
    for (const QString &db : paths) {
        // Only the log: closing a second descriptor of the database file
        // itself would drop SQLite's POSIX locks on it.
        if (syncFile(db + QStringLiteral("-wal")))
            ++flushed;
        folders.insert(QFileInfo(db).absolutePath());
    }
    // New files need their folder entry on the disk as well.
    for (const QString &f : folders)
        syncFolder(f);
}

bool WalSyncer::syncFile(const QString &path)
{
#ifdef Q_OS_WIN
    HANDLE h = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const bool ok = FlushFileBuffers(h);
    CloseHandle(h);
    return ok;
#else
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
#endif
}

void WalSyncer::syncFolder(const QString &path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path); // NTFS journals its folder entries
#else
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
#endif
}
