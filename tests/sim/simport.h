#ifndef VOLTARYX_TEST_SIMPORT_H
#define VOLTARYX_TEST_SIMPORT_H

#include "cmdinfo.h"

#include <QByteArray>
#include <QString>

#include <vector>

// The program's end of the simulator's line, opened raw like a serial
// port. Reading keeps the event loop turning, since the simulator lives
// in the test's own thread.
class SimPort
{
public:
    SimPort() = default;
    ~SimPort();
    SimPort(const SimPort &) = delete;
    SimPort &operator=(const SimPort &) = delete;

    bool open(const QString &path);
    void close();
    bool isOpen() const { return fd >= 0; }

    bool write(const QByteArray &bytes);
    bool send(const CmdInfo &cmd);
    // Everything that arrives within ms.
    QByteArray readFor(int ms);
    // Reads until nothing has come for idleMs (or maxMs have passed).
    QByteArray readUntilIdle(int idleMs, int maxMs = 5000);
    // Sends cmd and decodes replies into records until one is decoded.
    // Returns the channel decoded, 0 when none came within timeoutMs.
    int exchange(const CmdInfo &cmd, std::vector<CmdInfo> &records, int timeoutMs = 1000);
    // True when the far end went away (read error or hang-up).
    bool hungUp() const { return lost; }

private:
    int readSome(QByteArray &out, int waitMs);

    int fd = -1;
    bool lost = false;
    QString pending;
};

// A fresh array of reply records, as the main window holds.
inline std::vector<CmdInfo> replyRecords()
{
    return std::vector<CmdInfo>(kRecordCount);
}

// A command record for channel ch with code cmd.
inline CmdInfo command(int ch, int cmd)
{
    CmdInfo c;
    c.ch = quint16(ch);
    c.cmd = cmd;
    return c;
}

#endif
