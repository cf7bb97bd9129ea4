#ifndef VOLTARYX_COMSERIAL_H
#define VOLTARYX_COMSERIAL_H

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>

class QSerialPort;
class QThread;
class QTimer;

// At most one command in flight: the poll tick sends only while this is
// true and clears it; the worker sets it to the outcome of each write.
extern std::atomic<bool> sendReady;

// Owns the serial port on a thread of its own. Knows nothing of frames.
class ComSerial : public QObject
{
    Q_OBJECT
public:
    ComSerial();
    ~ComSerial() override;

    static constexpr int kSilenceMs = 30000;
    static constexpr int kWriteWaitMs = 1000;

signals:
    void portList(QStringList names);
    void openPortRes(bool ok);
    void closePortRes(bool ok);
    void recvData(QString data);
    void startWork();
    // The device vanished (read errors on an open port); closePortRes follows.
    void portLost(QString name);
    // Why a port could not be opened, in the system's words; openPortRes(false) follows.
    void openPortError(QString name, QString reason);

public slots:
    void handleGetPorts();
    void handleOpenPort(QString name);
    void handleClosePort(QString name);
    void handleCmdInfo(QString info);
    void handleStartWork();

private slots:
    void handleReadyRead();
    void timeout();
    void shutdown();
    void handlePortLost();
    void resumeReading();

private:
    void closeIfOpen();
    bool readAvailable();

    QThread *workerThread = nullptr;
    QSerialPort *port = nullptr;
    QTimer *silenceTimer = nullptr;
    bool closing = false;
    QString openedName;
};

#endif
