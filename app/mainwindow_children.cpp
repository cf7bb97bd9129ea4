// The main window's child windows: one instance each, created on first use,
// shown again on later requests, released after their close signal.
#include "mainwindow.h"

#include "mainfunchandler.h"
#include "ui_mainwindow.h"

#include <QDebug>
#include <QTimer>

void MainWindow::holdPolling(QObject *window)
{
    if (pollHolders.isEmpty())
        pollWasRunning = serialWorkTimer->isActive();
    pollHolders.insert(window);
    serialWorkTimer->stop();
}

void MainWindow::releasePolling(QObject *window)
{
    if (!pollHolders.remove(window) || !pollHolders.isEmpty())
        return;
    if (pollWasRunning && portOpened)
        serialWorkTimer->start(sendInterval);
    pollWasRunning = false;
}

void MainWindow::formConfigurationSetSerialSpeed(quint16 va)
{
    mainFuncHandler->setSerialSpeed(va);
    sendInterval = mainFuncHandler->getSerialSpeed();
    // While a link-driving window holds polling, the new period takes
    // effect when polling resumes.
    if (isPollingHeld())
        return;
    serialWorkTimer->stop();
    serialWorkTimer->start(sendInterval);
}

void MainWindow::handleSetChannel(quint8 source, quint8 va)
{
    if (source < 1 || source > kMaxChannel || va < 1 || va > kMaxChannel)
        return;
    if (setInfoList[source].ch != source)
        return;
    setInfoList[source].newCh = va;
    devInfoList[va].oldCh = source;
    setInfoList[source].cmd = 4;
    qDebug() << "set channel number = " << va;
}

// ---------------------------------------------------------------- curve window

#if __has_include("formdatacurve.h")
#include "formdatacurve.h"
#include <QThread>

void MainWindow::on_pushButton_dataCurve_clicked()
{
    qDebug() << "main func Thread ID : " << QThread::currentThreadId();
    if (!formDataCurve) {
        formDataCurve = new FormDataCurve(this, maxChannel);
        connect(formDataCurve, &FormDataCurve::windowClose, this, &MainWindow::closeFormDataCurveHandler);
    }
    formDataCurve->show();
    formDataCurve->raise();
}

void MainWindow::closeFormDataCurveHandler()
{
    if (!formDataCurve)
        return;
    disconnect(formDataCurve, nullptr, this, nullptr);
    formDataCurve->hide();
    formDataCurve->deleteLater();
    formDataCurve = nullptr;
}
#else
void MainWindow::on_pushButton_dataCurve_clicked()
{
}

void MainWindow::closeFormDataCurveHandler()
{
}
#endif
