#include "comserial.h"

#include "protocol.h"
#include "virtualports.h"

#include <QSerialPort>
#include <QSerialPortInfo>
#include <QTextCodec>
#include <QThread>
#include <QElapsedTimer>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <poll.h>
#endif

std::atomic<bool> sendReady{true};

namespace {

// True when a read error means the device is gone. On POSIX a hung-up
// tty says so itself; a read that found nothing (it raced with the reads
// done inside the write wait) reports an error too, but is no loss.
bool lineLost(QSerialPort *port, QSerialPort::SerialPortError e)
{
    if (e != QSerialPort::ResourceError && e != QSerialPort::ReadError)
        return false;
#ifdef Q_OS_UNIX
    pollfd p{int(port->handle()), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLNVAL));
#else
    Q_UNUSED(port);
    return e == QSerialPort::ResourceError;
#endif
}

QTextCodec *wireCodec()
{
    static QTextCodec *codec = QTextCodec::codecForName("gbk");
    return codec;
}
} // namespace

ComSerial::ComSerial()
    : QObject(nullptr)
{
    connect(this, &ComSerial::startWork, this, &ComSerial::handleStartWork);
    workerThread = new QThread;
    workerThread->setObjectName(QStringLiteral("ComSerial"));
    moveToThread(workerThread);
    workerThread->start(QThread::InheritPriority);
    emit startWork();
}

ComSerial::~ComSerial()
{
    // Port and timer belong to the worker thread: release them there, then
    // stop and join it.
    if (workerThread->isRunning())
        QMetaObject::invokeMethod(this, "shutdown", Qt::BlockingQueuedConnection);
    workerThread->quit();
    workerThread->wait();
    delete workerThread;
}

void ComSerial::shutdown()
{
    closeIfOpen();
    delete silenceTimer;
    silenceTimer = nullptr;
    delete port;
    port = nullptr;
}

void ComSerial::handleStartWork()
{
    port = new QSerialPort;
    connect(port, &QSerialPort::readyRead, this, &ComSerial::handleReadyRead);
    // A vanished device (adapter pulled, simulator gone) keeps the read
    // notifier firing with read errors (a hung-up tty reads end-of-file
    // for ever), so the port is closed as after the silence timeout.
    connect(port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (e != QSerialPort::ResourceError && e != QSerialPort::ReadError)
            return;
        if (!port->isOpen() || closing)
            return;
        if (lineLost(port, e)) {
            qCDebug(lcLink) << "serial port lost:" << port->errorString();
            // Closing emits errors of its own: close once, from the loop.
            closing = true;
            QMetaObject::invokeMethod(this, "handlePortLost", Qt::QueuedConnection);
            return;
        }
        // The port stops its read notifications after such an error; the
        // next read starts them again.
        port->clearError();
        QMetaObject::invokeMethod(this, "resumeReading", Qt::QueuedConnection);
    });
}

void ComSerial::handleGetPorts()
{
    QStringList names;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports)
        names << info.portName();
    names << listVirtualPorts();
    emit portList(names);
}

void ComSerial::closeIfOpen()
{
    if (port && port->isOpen()) {
        port->clear(QSerialPort::AllDirections);
        port->close();
    }
}

void ComSerial::handleOpenPort(QString name)
{
    // Requests still queued when the worker shuts down find no port.
    if (!port) {
        emit openPortError(name, QStringLiteral("the serial worker has stopped"));
        emit openPortRes(false);
        return;
    }
    closing = false;
    closeIfOpen();
    port->setPortName(name);
    openedName = name;
    if (!port->open(QIODevice::ReadWrite)) {
        qCWarning(lcLink) << "open port failed:" << name << port->errorString();
        emit openPortError(name, port->errorString());
        emit openPortRes(false);
        return;
    }
    port->setBaudRate(QSerialPort::Baud57600, QSerialPort::AllDirections);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(QSerialPort::NoParity);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    port->setReadBufferSize(1024);
    emit openPortRes(true);

    if (!silenceTimer) {
        silenceTimer = new QTimer;
        silenceTimer->setInterval(kSilenceMs);
        connect(silenceTimer, &QTimer::timeout, this, &ComSerial::timeout);
        silenceTimer->start();
    }
}

void ComSerial::handleReadyRead()
{
    if (silenceTimer)
        silenceTimer->start();
    readAvailable();
}

void ComSerial::resumeReading()
{
    if (port && port->isOpen() && readAvailable() && silenceTimer)
        silenceTimer->start();
}

bool ComSerial::readAvailable()
{
    const QByteArray bytes = port->readAll();
    if (bytes.isEmpty())
        return false;
    emit recvData(wireCodec()->toUnicode(bytes));
    return true;
}

void ComSerial::handleCmdInfo(QString info)
{
    qCDebug(lcLink) << "---send data--- : " << info;
    bool written = false;
    if (port && port->isOpen()) {
        const QByteArray bytes = wireCodec()->fromUnicode(info);
        if (port->write(bytes) == bytes.size()) {
            // A short line usually leaves at once; waiting is for the rest.
            port->flush();
            // The wait also services reads, and a read hiccup (an empty read
            // reported as an error) ends it early although the line is fine:
            // keep waiting for the rest of the second unless the line is gone.
            QElapsedTimer waited;
            waited.start();
            while (port->isOpen() && port->bytesToWrite() > 0 && waited.elapsed() < kWriteWaitMs) {
                if (!port->waitForBytesWritten(int(kWriteWaitMs - waited.elapsed())) && lineLost(port, port->error()))
                    break;
            }
            written = port->isOpen() && port->bytesToWrite() == 0;
        }
    }
    sendReady = written;
}

void ComSerial::handleClosePort(QString)
{
    closeIfOpen();
    emit closePortRes(true);
    if (silenceTimer) {
        silenceTimer->stop();
        disconnect(silenceTimer, &QTimer::timeout, this, &ComSerial::timeout);
        delete silenceTimer;
        silenceTimer = nullptr;
    }
}

void ComSerial::timeout()
{
    handleClosePort(QString());
}

void ComSerial::handlePortLost()
{
    // A reopen or a close in between has already dealt with the lost port.
    if (!closing || !port || !port->isOpen()) {
        closing = false;
        return;
    }
    emit portLost(openedName);
    handleClosePort(QString());
    // Cleared only now: closing raises errors of its own.
    closing = false;
}
