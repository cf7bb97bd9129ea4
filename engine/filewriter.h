#ifndef VOLTARYX_FILEWRITER_H
#define VOLTARYX_FILEWRITER_H

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// One ordered writer thread for whole-file replacements, so that the GUI
// thread never waits for a disk sync.
//
// The files on disk always show a prefix of the writes in the order they
// were queued, exactly as if each had been written at once: a kill at any
// moment leaves the same states a synchronous writer could leave, and a run
// header never disagrees with the records written before it. Until a write
// is done its content is what the readers of FileOperate see.
//
// A write that fails ends the queue there: the writes after it were made
// on top of it, so they are dropped too, their contents are forgotten, and
// the failure can be taken by the engine, which then reads the files again.
class FileWriter
{
public:
    static FileWriter &instance();
    // The writer when one was started, without starting one.
    static FileWriter *ifStarted();
    ~FileWriter();

    // Queues the replacement of path by bytes; tag names who waits for it
    // (a channel, or -1). A write of the same file still waiting at the end
    // of the queue is replaced by this one.
    void replace(const QString &path, const QByteArray &bytes, bool syncFolder, int tag);

    // The content queued last for path, when one is still to be written.
    bool queued(const QString &path, QByteArray *bytes) const;
    // Whether a write tagged tag is queued or under way.
    bool busyWith(int tag) const;
    bool idle() const;
    // Waits until every queued write is done (or dropped after a failure).
    void settle();

    // Absolute paths of the writes that failed since the last call.
    QStringList takeFailures();

    // Tests: hold the queue before its next write, and let it go on.
    void hold(bool on);
    // Tests, while held: lets exactly the next write go and waits for it.
    void step();
    // The most writes that waited at once since the start.
    int deepestQueue() const;

    static QString key(const QString &path);

private:
    FileWriter();
    void run();

    struct Job
    {
        QString path; // absolute
        QByteArray bytes;
        bool syncFolder = false;
        int tag = -1;
        quint64 generation = 0;
    };

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    std::deque<Job> queue;
    QHash<QString, QPair<QByteArray, quint64>> latest;
    QHash<int, int> tagged;
    QStringList failures;
    quint64 nextGeneration = 1;
    bool busy = false;
    bool held = false;
    int passes = 0;
    bool stopping = false;
    int deepest = 0;
    // Files with content still to write: readers skip the lock while 0.
    std::atomic<int> queuedFiles{0};
    std::thread worker;
};

#endif
