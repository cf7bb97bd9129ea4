/*
 * Tracks whether the peer on an open port replies: opened() resets the counters, polled() counts
 * requests, answered() records a reply, and check() turns that state into one event per change,
 * reporting a return to answering exactly once.
 */
#include "linkwatch.h"

#include <algorithm>

void LinkWatch::opened(qint64 now)
{
    open = true;
    silent = false;
    everAnswered = false;
    cameBack = false;
    lastAnswer = now;
    pollsSinceAnswer = 0;
}

void LinkWatch::closed()
{
    open = false;
    silent = false;
    cameBack = false;
}

void LinkWatch::answered(qint64 now)
{
    if (!open)
        return;
    lastAnswer = now;
    pollsSinceAnswer = 0;
    everAnswered = true;
    if (silent) {
        silent = false;
        cameBack = true;
    }
}

LinkWatch::Event LinkWatch::check(qint64 now, int channelCount)
{
    if (!open)
        return None;
    if (cameBack) {
        cameBack = false;
        return AnswersBack;
    }
    if (silent)
        return None;
    // The poll threshold grows with the channel count and the time limit must pass as well, e.g.
    // 32 channels need 96 polls without an answer and 2000 ms since the last one.
    const qint64 rounds = qint64(kSilentRounds) * std::max(1, channelCount);
    if (pollsSinceAnswer >= rounds && now - lastAnswer >= kSilentMs) {
        silent = true;
        return everAnswered ? AnswersStopped : NoAnswer;
    }
    return None;
}
