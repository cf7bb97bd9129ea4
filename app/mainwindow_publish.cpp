// The station's publisher: run events from the engine, channel states at
// the housekeeping tick.
#include "form_dev.h"
#include "labpublisher.h"
#include "mainfunchandler.h"
#include "mainwindow.h"

void MainWindow::initPublisher()
{
    publisher = new LabPublisher(this);
    publisher->makeInstance();
    publisher->setChannelCount(maxChannel);
    connect(publisher, &LabPublisher::statusChanged, this, &MainWindow::showInfo);
    // Each lambda looks up the channel's entry when the signal arrives, not when connecting, and
    // the publisher as context object drops the connection if it is destroyed.
    connect(mainFuncHandler, &MainFuncHandler::sendStartChannel, publisher,
            [this](quint16 ch) { publisher->runStarted(setInfoList[ch]); });
    connect(mainFuncHandler, &MainFuncHandler::runEnded, publisher,
            [this](quint16 ch) { publisher->runEnded(devInfoList[ch]); });
    connect(mainFuncHandler, &MainFuncHandler::runStored, publisher,
            [this](quint16 ch) { publisher->runStored(ch, mainFuncHandler->dataFileNames[ch]); });
    // Configured last, so any status emitted while configuring already reaches showInfo.
    publisher->configure(MqttSettings::startup());
}

void MainWindow::publishChannelStates()
{
    // An inactive publisher gets no snapshots, so no device is queried.
    if (!publisher->isActive())
        return;
    publisher->setChannelCount(maxChannel);
    QVector<ChannelSnapshot> states;
    states.reserve(maxChannel);
    // Channels run from 1 to maxChannel, so both lists need maxChannel + 1 entries.
    for (int ch = 1; ch <= maxChannel; ++ch)
        states.append(ChannelSnapshot::of(devInfoList[ch], devices[ch]->chargeCapacity(), devices[ch]->dischargeCapacity()));
    publisher->publishStates(states);
}
