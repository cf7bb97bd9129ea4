#ifndef VOLTARYX_TEST_THREADSPY_H
#define VOLTARYX_TEST_THREADSPY_H

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTest>
#include <QVariant>

#include <type_traits>

// Records a signal emitted on another thread. QSignalSpy appends on the
// emitting thread, so an emission that lands before its wait() starts is
// counted as old and the wait times out; this spy queues every emission
// to the test's thread and waits for a count instead.
class ThreadSpy : public QObject
{
public:
    template <typename Sender, typename... Args>
    ThreadSpy(Sender *sender, void (Sender::*signal)(Args...))
    {
        connect(
            sender, signal, this,
            [this](Args... args) { calls.append(QVariantList{QVariant::fromValue(std::decay_t<Args>(args))...}); },
            Qt::QueuedConnection);
    }

    int count() const { return calls.size(); }
    bool isEmpty() const { return calls.isEmpty(); }
    const QVariantList &at(int i) const { return calls.at(i); }

    // True once at least n emissions have arrived within ms.
    bool waitFor(int n, int ms = 3000)
    {
        QElapsedTimer t;
        t.start();
        while (calls.size() < n && t.elapsed() < ms)
            QTest::qWait(5);
        return calls.size() >= n;
    }

private:
    QList<QVariantList> calls;
};

#endif
