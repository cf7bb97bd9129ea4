#ifndef VOLTARYX_TEST_PTY_H
#define VOLTARYX_TEST_PTY_H

#include <QByteArray>
#include <QString>

// The far end of a pseudo-terminal, for tests that play the tester by hand.
class TestPty
{
public:
    TestPty();
    ~TestPty();
    TestPty(const TestPty &) = delete;
    TestPty &operator=(const TestPty &) = delete;

    bool isValid() const { return master >= 0; }
    QString slavePath() const { return slave; }

    bool write(const QByteArray &bytes);
    // Reads until `until` has been seen or the time is up; returns all read.
    QByteArray readUntil(const QByteArray &until, int timeoutMs = 2000);
    // True once no process holds the slave side open.
    bool slaveClosed(int timeoutMs = 2000);

private:
    int master = -1;
    QString slave;
};

#endif
