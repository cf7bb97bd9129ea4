/*
 * Runs one background thread that performs queued whole-file replacements in the order they were
 * queued. replace() appends or merges a job under the mutex and wakes the worker; run() takes jobs
 * from the front, writes with the lock released, then updates the per-tag counts and the
 * latest-content map and notifies waiters on done. latest keeps, per absolute path, the newest
 * queued bytes with a generation, so queued() can answer readers before the disk catches up.
 * hold(), step() and settle() let callers pause the worker, release exactly one job, or wait until
 * the queue has drained.
 */
#include "filewriter.h"

#include "fileoperate.h"

#include <QDir>

#ifdef Q_OS_LINUX
#include <pthread.h>
#endif

namespace {
std::atomic<FileWriter *> started{nullptr};
}

FileWriter &FileWriter::instance()
{
    static FileWriter writer;
    // Stored on each call, so ifStarted() returns the writer only after some caller went through
    // instance(); the destructor clears it again before stopping the thread.
    started.store(&writer);
    return writer;
}

FileWriter *FileWriter::ifStarted()
{
    return started.load();
}

FileWriter::FileWriter()
{
    worker = std::thread([this] { run(); });
}

FileWriter::~FileWriter()
{
    // Whatever was queued before the program ends normally is written.
    started.store(nullptr);
    {
        std::unique_lock<std::mutex> lock(mutex);
        // A hold left on by a test is lifted so the worker can drain the queue before it stops.
        held = false;
        stopping = true;
    }
    wake.notify_all();
    worker.join();
}

QString FileWriter::key(const QString &path)
{
    // Relative paths are resolved against the current directory and cleaned, so
    // "./w_data/../a.txt" and "a.txt" give the same key and their writes merge.
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

void FileWriter::replace(const QString &path, const QByteArray &bytes, bool syncFolder, int tag)
{
    const QString abs = key(path);
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Each content gets a fresh generation, so the worker can later tell whether the entry in
        // latest is still the one it has just written.
        const quint64 generation = nextGeneration++;
        latest.insert(abs, qMakePair(bytes, generation));
        // Only the write at the very end may be replaced: one further back
        // has writes of other files after it that were made on top of it.
        if (!queue.empty() && queue.back().path == abs) {
            Job &last = queue.back();
            // The tag count moves from the replaced job's tag to the new one, so busyWith() keeps
            // matching the single job that now waits.
            if (last.tag != tag) {
                if (--tagged[last.tag] == 0)
                    tagged.remove(last.tag);
                ++tagged[tag];
            }
            last.bytes = bytes;
            last.syncFolder = last.syncFolder || syncFolder;
            last.tag = tag;
            last.generation = generation;
        } else {
            queue.push_back({abs, bytes, syncFolder, tag, generation});
            ++tagged[tag];
            deepest = std::max(deepest, int(queue.size()));
        }
        queuedFiles.store(int(latest.size()));
    }
    wake.notify_one();
}

bool FileWriter::queued(const QString &path, QByteArray *bytes) const
{
    // Lock-free answer while no file has content pending.
    if (queuedFiles.load() == 0)
        return false;
    const QString abs = key(path);
    std::unique_lock<std::mutex> lock(mutex);
    const auto it = latest.constFind(abs);
    if (it == latest.constEnd())
        return false;
    if (bytes)
        *bytes = it->first;
    return true;
}

bool FileWriter::busyWith(int tag) const
{
    std::unique_lock<std::mutex> lock(mutex);
    return tagged.value(tag) > 0;
}

bool FileWriter::idle() const
{
    std::unique_lock<std::mutex> lock(mutex);
    return queue.empty() && !busy;
}

void FileWriter::settle()
{
    std::unique_lock<std::mutex> lock(mutex);
    held = false;
    wake.notify_all();
    done.wait(lock, [this] { return queue.empty() && !busy; });
}

QStringList FileWriter::takeFailures()
{
    std::unique_lock<std::mutex> lock(mutex);
    QStringList out;
    out.swap(failures);
    return out;
}

void FileWriter::hold(bool on)
{
    {
        std::unique_lock<std::mutex> lock(mutex);
        held = on;
    }
    wake.notify_all();
}

void FileWriter::step()
{
    std::unique_lock<std::mutex> lock(mutex);
    if (queue.empty())
        return;
    const quint64 generation = queue.front().generation;
    ++passes;
    wake.notify_all();
    // First wait until the job that was at the front has been taken (or the queue was cleared),
    // then until its write has finished.
    done.wait(lock, [&] { return queue.empty() || queue.front().generation != generation; });
    done.wait(lock, [this] { return !busy; });
}

int FileWriter::deepestQueue() const
{
    std::unique_lock<std::mutex> lock(mutex);
    return deepest;
}

void FileWriter::run()
{
#ifdef Q_OS_LINUX
    pthread_setname_np(pthread_self(), "file-writer");
#endif
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return (!queue.empty() && (!held || passes > 0)) || stopping; });
        if (queue.empty()) {
            if (stopping)
                return;
            continue;
        }
        Job job = queue.front();
        queue.pop_front();
        if (held && passes > 0)
            --passes;
        busy = true;
        // The disk write runs unlocked so replace() and queued() never wait on it; busy keeps
        // idle() and settle() from reporting done meanwhile.
        lock.unlock();

        bool ok = FileOperate::replaceNow(job.path, job.bytes);
        if (ok && job.syncFolder)
            FileOperate::syncFolderOf(job.path);

        lock.lock();
        busy = false;
        if (--tagged[job.tag] == 0)
            tagged.remove(job.tag);
        const auto it = latest.find(job.path);
        // The entry is cleared only when no newer content for this path was queued during the
        // write; otherwise readers keep seeing the newer bytes.
        if (it != latest.end() && it->second == job.generation)
            latest.erase(it);
        if (!ok) {
            // The writes after this one were made on top of it: writing
            // them would leave files that disagree with each other.
            failures << job.path;
            queue.clear();
            tagged.clear();
            latest.clear();
        }
        queuedFiles.store(int(latest.size()));
        done.notify_all();
    }
}
