#ifndef VOLTARYX_TEST_WORKERLINK_H
#define VOLTARYX_TEST_WORKERLINK_H

#include "../common/threadspy.h"
#include "comserial.h"
#include "protocol.h"

#include <QElapsedTimer>
#include <QTest>

#include <vector>

// The program's own serial worker on a line, driven through queued calls
// as the main window drives it, with replies decoded into records.
class WorkerLink
{
public:
    explicit WorkerLink(std::vector<CmdInfo> &records)
        : recs(records)
    {
        QObject::connect(&com, &ComSerial::recvData, &receiver, [this](const QString &text) {
            buffer += text;
            decoded = decodeReply(buffer, recs.data());
        });
    }

    void open(const QString &path)
    {
        QMetaObject::invokeMethod(&com, "handleOpenPort", Qt::QueuedConnection, Q_ARG(QString, path));
    }

    void send(const CmdInfo &c)
    {
        QString line;
        encodeCommand(c, line);
        QMetaObject::invokeMethod(&com, "handleCmdInfo", Qt::QueuedConnection, Q_ARG(QString, line));
    }

    // Sends c and waits for a reply; the channel decoded, 0 when none came.
    int ask(const CmdInfo &c, int ms = 3000)
    {
        decoded = 0;
        send(c);
        QElapsedTimer t;
        t.start();
        while (decoded == 0 && t.elapsed() < ms)
            QTest::qWait(2);
        return decoded;
    }

    std::vector<CmdInfo> &recs;
    ComSerial com;
    QObject receiver;
    ThreadSpy opened{&com, &ComSerial::openPortRes};
    ThreadSpy closed{&com, &ComSerial::closePortRes};
    QString buffer;
    int decoded = 0;
};

#endif
