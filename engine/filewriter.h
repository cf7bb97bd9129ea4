#ifndef VOLTARYX_FILEWRITER_H
#define VOLTARYX_FILEWRITER_H

#include "fileoperate.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// Rewrites files on a thread of its own, so that the syncs a durable rewrite
// needs never hold up the GUI thread. Each write stays atomic
// (FileOperate::writeAll). Files are written in the order asked; a file
// asked again before its turn is written once, with the newest content, at
// the later place, so whatever was asked before it is on disk first.
class FileWriter : public QObject
{
    Q_OBJECT
public:
    FileWriter();
    // Writes whatever still waits (failed writes get one more try).
    ~FileWriter() override;

    void write(const QString &path, const QString &content);
    // The newest content asked for path that may not be on disk yet.
    bool pending(const QString &path, QString &content) const;
    // Returns when every write asked so far is done or has failed.
    void flush();

signals:
    // Emitted on the writer's thread; the content stays pending and is
    // superseded by the next write of the same file.
    void writeFailed(const QString &path);

private:
    void run();

    mutable std::mutex lock;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<QString> order;
    QHash<QString, QString> waiting;
    QHash<QString, QString> failed;
    QString busyPath;
    QString busyContent;
    bool busy = false;
    bool stopping = false;
    FileOperate files;
    std::thread worker;
};

#endif
