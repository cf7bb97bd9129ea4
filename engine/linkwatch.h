#ifndef VOLTARYX_LINKWATCH_H
#define VOLTARYX_LINKWATCH_H

#include <QtGlobal>

// Tells whether the tester answers on the open port: silent after a few
// full poll rounds and a couple of seconds without a decoded reply.
// Times are milliseconds of any steady clock.
class LinkWatch
{
public:
    enum Event { None, NoAnswer, AnswersStopped, AnswersBack };

    static constexpr int kSilentRounds = 3;
    static constexpr qint64 kSilentMs = 2000;

    void opened(qint64 now);
    void closed();
    void polled() { ++pollsSinceAnswer; }
    void answered(qint64 now);
    // What changed since the last check; call it regularly.
    Event check(qint64 now, int channelCount);

    bool isOpen() const { return open; }
    bool isSilent() const { return open && silent; }
    bool hasAnswered() const { return everAnswered; }
    // A port is open and the tester has answered on it, lately.
    bool isAnswering() const { return open && everAnswered && !silent; }

private:
    bool open = false;
    bool silent = false;
    bool everAnswered = false;
    bool cameBack = false;
    qint64 lastAnswer = 0;
    qint64 pollsSinceAnswer = 0;
};

#endif
