#include "filewriter.h"

#include <algorithm>

FileWriter::FileWriter()
    : worker([this] { run(); })
{
}

FileWriter::~FileWriter()
{
    {
        std::lock_guard<std::mutex> g(lock);
        for (auto it = failed.cbegin(); it != failed.cend(); ++it) {
            if (!waiting.contains(it.key())) {
                waiting.insert(it.key(), it.value());
                order.push_back(it.key());
            }
        }
        failed.clear();
        stopping = true;
    }
    wake.notify_one();
    worker.join();
}

void FileWriter::write(const QString &path, const QString &content)
{
    {
        std::lock_guard<std::mutex> g(lock);
        if (waiting.contains(path))
            order.erase(std::find(order.begin(), order.end(), path));
        waiting.insert(path, content);
        order.push_back(path);
        failed.remove(path);
    }
    wake.notify_one();
}

bool FileWriter::pending(const QString &path, QString &content) const
{
    std::lock_guard<std::mutex> g(lock);
    auto it = waiting.constFind(path);
    if (it != waiting.cend()) {
        content = it.value();
        return true;
    }
    if (busy && busyPath == path) {
        content = busyContent;
        return true;
    }
    it = failed.constFind(path);
    if (it != failed.cend()) {
        content = it.value();
        return true;
    }
    return false;
}

void FileWriter::flush()
{
    std::unique_lock<std::mutex> g(lock);
    idle.wait(g, [this] { return order.empty() && !busy; });
}

void FileWriter::run()
{
    std::unique_lock<std::mutex> g(lock);
    for (;;) {
        wake.wait(g, [this] { return stopping || !order.empty(); });
        if (order.empty())
            break; // stopping, nothing left
        busyPath = order.front();
        order.pop_front();
        busyContent = waiting.take(busyPath);
        busy = true;
        g.unlock();
        const bool ok = files.writeAll(busyContent, busyPath);
        g.lock();
        const QString path = busyPath;
        if (!ok && !waiting.contains(path))
            failed.insert(path, busyContent);
        busy = false;
        busyPath.clear();
        busyContent.clear();
        idle.notify_all();
        if (!ok) {
            g.unlock();
            emit writeFailed(path);
            g.lock();
        }
    }
    idle.notify_all();
}
