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

// History query and report windows: each reads the data files through an
// engine of its own; polling goes on while they are open.
#include "formmakepdf.h"
#include "queryform.h"

void MainWindow::on_pushButton_dataQuery_clicked()
{
    if (queryForm) {
        queryForm->show();
        queryForm->raise();
        queryForm->activateWindow();
        return;
    }
    queryForm = new QueryForm(this, maxChannel);
    connect(queryForm, &QueryForm::windowClose, this, &MainWindow::handlerQueryFormClose);
}

void MainWindow::handlerQueryFormClose()
{
    if (!queryForm)
        return;
    disconnect(queryForm, nullptr, this, nullptr);
    queryForm->deleteLater();
    queryForm = nullptr;
}

void MainWindow::on_pushButton_dataOutput_clicked()
{
    if (formMakePDF) {
        formMakePDF->show();
        formMakePDF->raise();
        formMakePDF->activateWindow();
        return;
    }
    formMakePDF = new FormMakePDF(this, maxChannel);
    connect(formMakePDF, &FormMakePDF::closeFormMakePDF, this, &MainWindow::handlercloseFormMakePDF);
}

void MainWindow::handlercloseFormMakePDF()
{
    if (!formMakePDF)
        return;
    disconnect(formMakePDF, nullptr, this, nullptr);
    formMakePDF->deleteLater();
    formMakePDF = nullptr;
}
