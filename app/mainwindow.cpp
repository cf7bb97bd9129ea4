/*
 * This is the main window of a multi-channel tester. It builds one Form_Dev tile per channel in
 * rows of kTileColumns and drives a ComSerial port purely through signal connections.
 * serialWorkTimer polls one channel per tick: it encodes that channel's send record from
 * setInfoList and consumes sendReady, and it does nothing while sendReady is false. handleRecvData
 * decodes replies into devInfoList, passes them to MainFuncHandler and stores them in the history.
 * sysTimer fires every kHousekeepingMs from construction on. Each time it redraws the tiles,
 * checks the link and run ends, publishes states, updates the voltage extremes and detects an
 * unplugged port.
 */
#include "mainwindow.h"

#include "applog.h"
#include "comserial.h"
#include "form_dev.h"
#include "labpublisher.h"
#include "mainfunchandler.h"
#include "preferences.h"
#include "protocol.h"
#include "ui_mainwindow.h"

#include <QCloseEvent>
#include <QDebug>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

// Q_INIT_RESOURCE has to be called from a function in the global namespace, which is why this
// static helper exists instead of a call inside the member.
static void initPictures()
{
    Q_INIT_RESOURCE(pictures);
}


MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    initPictures();
    ui->setupUi(this);
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // Qt 6 has no activated(QString) for the slots to meet by name.
    connect(ui->comboBox_funcListOfIntelligent, &QComboBox::textActivated, this,
            &MainWindow::on_comboBox_funcListOfIntelligent_activated);
    connect(ui->comboBox_funcList, &QComboBox::textActivated, this, &MainWindow::on_comboBox_funcList_activated);
#endif
    // The information line and the labels show stored and typed text (DIY
    // names, file names): a name like "<img src=x>" must show as written.
    for (QLabel *l : findChildren<QLabel *>())
        l->setTextFormat(Qt::PlainText);
    // init creates mainFuncHandler, and initSerial reads the serial speed from it, so this order
    // is required.
    init();
    initSerial();

    ui->pushButton_pause->setEnabled(false);
    for (QWidget *w : {static_cast<QWidget *>(ui->label_11), static_cast<QWidget *>(ui->label_13),
                       static_cast<QWidget *>(ui->label_14), static_cast<QWidget *>(ui->label_19),
                       static_cast<QWidget *>(ui->comboBox_funcListOfIntelligent),
                       static_cast<QWidget *>(ui->comboBox_batteryType), static_cast<QWidget *>(ui->lineEdit_batteryCap)})
        w->hide();
    ui->comboBox_funcListOfIntelligent->setCurrentIndex(3);
}

// Tiles are deleted explicitly while ui still exists, before QObject child cleanup runs.
// comSerial, serialWorkTimer and mainFuncHandler are created without a parent, so they are deleted
// by hand here. sysTimer and the validators are children of the window.
MainWindow::~MainWindow()
{
    delete publisher;
    deleteDevice();
    delete ui;
    ui = nullptr;
    delete comSerial;
    delete serialWorkTimer;
    delete mainFuncHandler;
}

void MainWindow::init()
{
    // The engine must exist and be connected before createDevice, which asks it for the channel
    // count.
    mainFuncHandler = new MainFuncHandler;
    // Run headers and records are written and synced off the GUI thread.
    mainFuncHandler->setWriteBehind(true);
    connect(mainFuncHandler, &MainFuncHandler::sendGetDiyDataResult, this, &MainWindow::handlerSendGetDiyDataResult);
    connect(mainFuncHandler, &MainFuncHandler::sendStartChannel, this, &MainWindow::handlerSendStartChannelSelectFlag);
    setWindowTitle(QStringLiteral("Voltaryx V1.2.2"));

    createDevice();
    applyTileVisibility();

    ui->comboBox_batteryType->setCurrentIndex(0);
    ui->comboBox_funcList->setCurrentIndex(0);
    ui->comboBox_diyFuncList->setCurrentIndex(0);

    ui->lineEdit_batteryCap->clear();
    ui->lineEdit_balanceVol->clear();
    ui->lineEdit_cycleNum->setText(QStringLiteral("0"));
    ui->lineEdit_sleepTime->setText(QStringLiteral("0"));
    ui->lineEdit_chargingVol->setText(QStringLiteral("8.4"));
    ui->lineEdit_dischargingVol->setText(QStringLiteral("5.4"));
    ui->lineEdit_endChargingVol->setText(QStringLiteral("0"));
    ui->lineEdit_chargingCur->setText(QStringLiteral("1.5"));
    ui->lineEdit_dischargingCur->setText(QStringLiteral("1.5"));
    ui->lineEdit_endChargingCur->setText(QStringLiteral("0.2"));
    ui->label_nowVolDifference->setText(QStringLiteral("0V"));

    showInfo(QStringLiteral("info"), tr("welcome using Morvik-energy voltaryx!"));
    // Files the engine refused, moved aside or repaired, from its start on.
    auto showNotices = [this] {
        // takeNotices drains the queue. Connecting first and then calling once shows notices
        // queued before the connection, without showing any of them twice.
        for (const MainFuncHandler::Notice &n : mainFuncHandler->takeNotices())
            showInfo(n.level, n.message);
    };
    connect(mainFuncHandler, &MainFuncHandler::noticeAdded, this, showNotices);
    showNotices();

    setIntelligentInputsEnabled(false);
    setProfessionInputsEnabled(false);
    setDiyInputsEnabled(false);
    setSetFieldsEnabled(false);

    initPublisher();
    mainFuncHandler->loadDiyNames(diyNames);
    setDiyListNames();

    // The loop runs up to and including maxChannel from 0, so index 0 is seeded too. DIY steps 1
    // to 3 start with cycling off, sleep 1 and cycle order 12.
    for (int i = 0; i <= maxChannel; ++i) {
        setInfoList[i].ch = quint16(i);
        devInfoList[i].ch = quint16(i);
        for (int k = 1; k <= 3; ++k) {
            DiyStepInfo &d = devInfoList[i].diySteps[k];
            d.cycleEnable = false;
            d.cycleTimes = 0;
            d.sleepTime = 1;
            d.replenishEnable = true;
            d.cycleOrder = 12;
            d.replenishVol = d.chargingVol = d.chargingCur = d.endChargingCur = 0.0;
            d.dischargingVol = d.dischargingCur = 0.0;
        }
    }

    // Validators read '.' as the decimal point whatever the system locale.
    const QLocale c = QLocale::c();
    // Each validator is parented to the window. For example, decimal(5.0, 17.0, 3) accepts 8.4 or
    // 16.999, while 17.5 is never Acceptable.
    auto decimal = [this, &c](double lo, double hi, int dec) {
        auto *v = new QDoubleValidator(lo, hi, dec, this);
        v->setNotation(QDoubleValidator::StandardNotation);
        v->setLocale(c);
        return v;
    };
    ui->lineEdit_chargingVol->setValidator(decimal(5.0, 17.0, 3));
    ui->lineEdit_dischargingVol->setValidator(decimal(5.0, 17.0, 3));
    ui->lineEdit_endChargingVol->setValidator(decimal(5.0, 17.0, 3));
    ui->lineEdit_balanceVol->setValidator(decimal(5.0, 17.0, 3));
    ui->lineEdit_balanceVolOfIntelligent->setValidator(decimal(5.0, 17.0, 3));
    ui->lineEdit_chargingCur->setValidator(decimal(0.2, 5.0, 2));
    ui->lineEdit_dischargingCur->setValidator(decimal(0.2, 10.0, 2));
    ui->lineEdit_endChargingCur->setValidator(decimal(0.2, 5.0, 2));
    ui->lineEdit_cycleNum->setValidator(new QIntValidator(0, 255, this));
    ui->lineEdit_sleepTime->setValidator(new QIntValidator(1, 255, this));
    ui->lineEdit_batteryCap->setValidator(new QIntValidator(1, 9999, this));
}

void MainWindow::initSerial()
{
    // Intervals below kPollFloorMs (30) are replaced by kPollDefaultMs (50). For example, a stored
    // 20 shows the notice and polls every 50 ms.
    sendInterval = mainFuncHandler->getSerialSpeed();
    if (sendInterval < kPollFloorMs) {
        ui->label_mainInfo->setText(
            tr("communicate interval time = %1, already auto regulate : 50ms !").arg(sendInterval, 5, 10, QLatin1Char(' ')));
        sendInterval = kPollDefaultMs;
    }
    // batteryType values 1 to 3 select combo indexes 0 to 2. Any other value leaves the index init
    // chose.
    switch (mainsetData.batteryType) {
    case 1: ui->comboBox_batteryType->setCurrentIndex(0); break;
    case 2: ui->comboBox_batteryType->setCurrentIndex(1); break;
    case 3: ui->comboBox_batteryType->setCurrentIndex(2); break;
    default: break;
    }

    comSerial = new ComSerial;
    connect(this, &MainWindow::getPorts, comSerial, &ComSerial::handleGetPorts);
    connect(this, &MainWindow::sendCmd, comSerial, &ComSerial::handleCmdInfo);
    connect(this, &MainWindow::openPorts, comSerial, &ComSerial::handleOpenPort);
    connect(this, &MainWindow::closePorts, comSerial, &ComSerial::handleClosePort);
    connect(comSerial, &ComSerial::portList, this, &MainWindow::handlePortList);
    connect(comSerial, &ComSerial::openPortRes, this, &MainWindow::handleOpenPortRes);
    connect(comSerial, &ComSerial::closePortRes, this, &MainWindow::handleClosePortRes);
    connect(comSerial, &ComSerial::recvData, this, &MainWindow::handleRecvData);
    connect(comSerial, &ComSerial::portLost, this, &MainWindow::handlePortLost);
    connect(comSerial, &ComSerial::openPortError, this, &MainWindow::handleOpenPortError);
    // linkClock is the time base for every LinkWatch call: open, answer and check.
    linkClock.start();

    // The poll timer has no parent and is only started by the connect button.
    serialWorkTimer = new QTimer;
    // The period is the only pacing of the line: a coarse timer loses
    // a few percent of the polls.
    serialWorkTimer->setTimerType(Qt::PreciseTimer);
    connect(serialWorkTimer, &QTimer::timeout, this, &MainWindow::serialWorkTimeOut);
    sysTimer = new QTimer(this);
    connect(sysTimer, &QTimer::timeout, this, &MainWindow::sysTimeHandler);
    sysTimer->start(kHousekeepingMs);

    // DIY functions 4 to 6 are read for channel 0 before any port is open.
    for (int fn = 4; fn <= 6; ++fn)
        mainFuncHandler->readDiyFunction(0, fn, setInfoList[0].diySteps[0]);

    // The operator finds the ports listed without pressing refresh first.
    emit getPorts();
}

// ---------------------------------------------------------------- info line

void MainWindow::showInfo(const QString &level, const QString &message)
{
    // The level picks the colour and the prefix. Any other level shows the bare message in black.
    // Labels are plain text, so the message never renders as markup.
    if (level == QLatin1String("warning")) {
        ui->label_mainInfo->setStyleSheet(QStringLiteral("color: rgb(255,80,0)"));
        ui->label_mainInfo->setText(QStringLiteral("warning!---> ") + message);
    } else if (level == QLatin1String("error")) {
        ui->label_mainInfo->setStyleSheet(QStringLiteral("color: rgb(200,0,0)"));
        ui->label_mainInfo->setText(QStringLiteral("error!---> ") + message);
    } else if (level == QLatin1String("info")) {
        ui->label_mainInfo->setStyleSheet(QStringLiteral("color:#05553d"));
        ui->label_mainInfo->setText(QStringLiteral("info!---> ") + message);
    } else {
        ui->label_mainInfo->setStyleSheet(QStringLiteral("color: rgb(0,0,0)"));
        ui->label_mainInfo->setText(message);
    }
}

// ---------------------------------------------------------------- tiles

int MainWindow::tileCount() const
{
    // Rounds maxChannel up to whole rows. With 8 columns, 10 channels give (10+7)/8*8 = 16 tiles
    // and 0 channels give 0.
    return (maxChannel + kTileColumns - 1) / kTileColumns * kTileColumns;
}

void MainWindow::createDevice()
{
    devLayout = new QVBoxLayout;
    maxChannel = mainFuncHandler->getMaxChannel();
    // This is the same ceiling: 10 channels give 10/8 + 1 = 2 rows.
    const int rows = maxChannel / kTileColumns + (maxChannel % kTileColumns ? 1 : 0);
    for (int r = 0; r < rows; ++r) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(2, 2, 2, 2);
        row->setSpacing(2);
        devLayout->addLayout(row);
        rowLayouts << row;
    }
    devLayout->setContentsMargins(2, 2, 2, 2);
    devLayout->setSpacing(2);

    const int n = tileCount();
    // Tiles above maxChannel fill out the last row but are hidden. Send records start with cmd 2,
    // and reply records start with state 3 and connectCnt 0, the value updateVoltageExtremes
    // skips.
    for (int ch = 1; ch <= n; ++ch) {
        auto *tile = new Form_Dev;
        devices[ch] = tile;
        tile->setChannel(quint8(ch));
        connect(tile, &Form_Dev::clickedCheckBox, this, &MainWindow::handlerClickedCheckBox);
        connect(tile, &Form_Dev::cancelCheckBox, this, &MainWindow::handlerCancelCheckBox);
        setInfoList[ch].ch = quint16(ch);
        setInfoList[ch].cmd = 2;
        setInfoList[ch].startTime = 0;
        devInfoList[ch].ch = quint16(ch);
        devInfoList[ch].state = 3;
        devInfoList[ch].connectCnt = 0;
        // Stretch 1 per column: a stretch set on an empty row is ignored.
        rowLayouts[(ch - 1) / kTileColumns]->addWidget(tile, 1);
        if (ch > maxChannel)
            tile->setTileVisible(false);
    }
    qCDebug(lcApp) << "create device success !(" << maxChannel << " )";
    ui->scrollAreaWidgetContents->setLayout(devLayout);
    ui->scrollArea_main->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void MainWindow::deleteDevice()
{
    const int n = tileCount();
    // The loop is bounded by kRecordCount as well as tileCount, and it skips null slots, so a
    // second call finds nothing to delete.
    for (int ch = 1; ch <= n && ch < kRecordCount; ++ch) {
        if (!devices[ch])
            continue;
        disconnect(devices[ch], &Form_Dev::clickedCheckBox, this, &MainWindow::handlerClickedCheckBox);
        disconnect(devices[ch], &Form_Dev::cancelCheckBox, this, &MainWindow::handlerCancelCheckBox);
        delete devices[ch];
        devices[ch] = nullptr;
    }
    // The vertical layout owns the row layouts.
    delete devLayout;
    devLayout = nullptr;
    rowLayouts.clear();
}

void MainWindow::applyTileVisibility()
{
    // A tile shows once its reply voltage is positive, or always when showAllTiles is set. Tiles
    // above maxChannel are not touched here and stay hidden.
    for (int ch = 1; ch <= maxChannel; ++ch)
        devices[ch]->setTileVisible(devInfoList[ch].vol > 0 || showAllTiles);
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // With more than one row, tiles 9 to 16 copy the size of the tile eight places before them, so
    // the second row lines up with the first. Later rows are not adjusted.
    if (maxChannel > kTileColumns) {
        for (int ch = 9; ch <= 16 && ch <= tileCount(); ++ch)
            devices[ch]->resize(devices[ch - 8]->size());
    }
}

// ---------------------------------------------------------------- ports

void MainWindow::on_pushButton_refresh_clicked()
{
    emit getPorts();
}

void MainWindow::handlePortList(QStringList names)
{
    // While a port is open the combo box keeps its selection. portList is always refreshed, and
    // checkPortPresence compares against it.
    if (!portOpened) {
        ui->comboBox_serialNum->clear();
        ui->comboBox_serialNum->insertItems(0, names);
        // A port being opened stays chosen; otherwise the port of the last
        // successful open, when present.
        const QString wanted = openingPortName.isEmpty() ? Preferences().lastPort() : openingPortName;
        const int last = ui->comboBox_serialNum->findText(wanted);
        if (last >= 0)
            ui->comboBox_serialNum->setCurrentIndex(last);
    }
    portList = names;
}

void MainWindow::on_pushButton_connect_clicked()
{
    const QString name = ui->comboBox_serialNum->currentText();
    if (name.isEmpty())
        return;
    // connectCnt 50 counts as online before any reply. The poll timer starts before the open
    // result arrives, but ticks send nothing until handleOpenPortRes sets sendReady.
    for (int ch = 1; ch <= maxChannel; ++ch)
        devInfoList[ch].connectCnt = 50;
    openingPortName = name;
    emit openPorts(name);
    serialWorkTimer->start(sendInterval);
    ui->pushButton_connect->setEnabled(false);
    ui->pushButton_disconnect->setEnabled(true);
}

void MainWindow::handleOpenPortRes(bool ok)
{
    // A port list arriving between the connect and this result refills the
    // combo box: the port opened is the one asked for.
    const QString opened = openingPortName.isEmpty() ? ui->comboBox_serialNum->currentText() : openingPortName;
    openingPortName.clear();
    // The reason stored by handleOpenPortError is used once and then cleared. If none arrived,
    // only the box appears, with an empty informative text.
    if (!ok) {
        // The system's reason goes with the warning, on the line and in the box.
        const QString reason = openErrorText;
        openErrorText.clear();
        if (!reason.isEmpty())
            showInfo(QStringLiteral("error"), tr("open port fail!") + QLatin1Char(' ') + reason);
        QMessageBox box(QMessageBox::Warning, tr("warning"), tr("open port fail!"), QMessageBox::Ok, this);
        box.setInformativeText(reason);
        box.exec();
        return;
    }
    ui->pushButton_connect->setEnabled(false);
    ui->pushButton_disconnect->setEnabled(true);
    sendReady = true;
    qCDebug(lcApp) << "打开串口成功 ！";
    portOpened = true;
    for (int ch = 1; ch <= maxChannel; ++ch) {
        // Voltage is zeroed so that each tile hides again until a reply reports a positive
        // voltage.
        devInfoList[ch].vol = 0.0;
        devices[ch]->setDisplayEnabled(true);
    }
    currentPortName = opened;
    linkWatch.opened(linkClock.elapsed());
    Preferences().setLastPort(currentPortName);
    // After a successful open, the engine re-reads the DIY set-ups of every configured channel and
    // resumes pending downloads.
    mainFuncHandler->requestDiyReadback(maxChannel, setInfoList);
    mainFuncHandler->resumeDownloads();
}

void MainWindow::on_pushButton_disconnect_clicked()
{
    emit closePorts(ui->comboBox_serialNum->currentText());
    serialWorkTimer->stop();
    ui->pushButton_connect->setEnabled(true);
    ui->pushButton_disconnect->setEnabled(false);
}

void MainWindow::handleClosePortRes(bool)
{
    portOpened = false;
    sendReady = false;
    linkWatch.closed();
    ui->pushButton_connect->setEnabled(true);
    ui->pushButton_disconnect->setEnabled(false);
    MainFuncHandler::setAllOffline(devInfoList, maxChannel);
    // The list stays empty until a refresh, because checkPortPresence stops requesting lists once
    // the port is closed.
    ui->comboBox_serialNum->clear();
    qCDebug(lcApp) << "关闭串口成功 ！";
}

void MainWindow::checkPortPresence()
{
    // This runs on every housekeeping tick. While the port is still listed it asks for a fresh
    // list, which is checked on the next tick. Once the port is missing it closes the port, stops
    // polling and blanks the tiles. portOpened stays true until the close result arrives.
    if (!portOpened)
        return;
    if (portList.contains(currentPortName)) {
        emit getPorts();
        return;
    }
    emit closePorts(ui->comboBox_serialNum->currentText());
    serialWorkTimer->stop();
    linkWatch.closed();
    ui->pushButton_connect->setEnabled(true);
    ui->pushButton_disconnect->setEnabled(false);
    for (int ch = 1; ch <= maxChannel; ++ch) {
        devices[ch]->setDisplayEnabled(false);
        devices[ch]->clearData();
        devInfoList[ch].connectCnt = 0;
    }
}

// ---------------------------------------------------------------- polling

void MainWindow::serialWorkTimeOut()
{
    // No channel configured: there is nobody to call.
    if (!sendReady || maxChannel == 0)
        return;
    sendReady = false;
    // Channels are polled round robin: with 3 channels the order is 1, 2, 3, 1 and so on.
    // superviseCall sees both records before the send record is encoded.
    if (++currentChannel > maxChannel)
        currentChannel = 1;
    const int c = currentChannel;
    mainFuncHandler->superviseCall(setInfoList[c], devInfoList[c]);
    QString line;
    encodeCommand(setInfoList[c], line);
    emit sendCmd(line);
    linkWatch.polled();
    // connectCnt drops by one per poll of that channel and stops at 0. If nothing raises it, a
    // channel starting at 50 with 8 channels at 50 ms reaches 0 after 50 × 8 × 50 ms = 20 s.
    if (devInfoList[c].connectCnt != 0)
        --devInfoList[c].connectCnt;
    mainFuncHandler->writeLog(0, line, QStringLiteral("ConnectCnt : %1").arg(devInfoList[c].connectCnt));
}

void MainWindow::handlePortLost(QString)
{
    // The worker closes the port itself, so the next presence check would
    // no longer see it open: clear the tiles now.
    if (portOpened)
        portList.removeAll(currentPortName);
    checkPortPresence();
}

void MainWindow::handleRecvData(QString data)
{
    // While the sync-time window is open, every chunk goes to it and is neither buffered nor
    // decoded.
    if (formSyncTime) {
        qCDebug(lcApp) << "receive sync time info : " << data;
        emit receiveSyncTimeInfo(data);
        return;
    }
    // The buffer is emptied once it holds kRecvBufferLimit (800) characters, before the next chunk
    // is appended.
    if (recvBuffer.size() >= kRecvBufferLimit)
        recvBuffer.clear();
    qCDebug(lcApp) << "---receive data : " << data;
    recvBuffer += data;
    const quint8 c = quint8(decodeReply(recvBuffer, devInfoList));
    // Channel 0 means nothing was decoded. Channels beyond the configured
    // count are not polled and run no sequence, but a renumbering may name
    // one, and any channel may be calibrated.
    if (c != 0) {
        linkWatch.answered(linkClock.elapsed());
        if (c <= maxChannel || devInfoList[c].cmd == 4)
            mainFuncHandler->handleReply(setInfoList, devInfoList, c, workMode);
        if (devInfoList[c].cmd == 3) {
            emit sendAdjustData(devInfoList[c]);
            // A save or quit acknowledgement counts once.
            devInfoList[c].adjustItem = 0;
        }
    }
    mainFuncHandler->writeLog(0, QStringLiteral("receive : "), data);
    // Calibration replies are no history: they neither open nor feed a run.
    if (c == 0 || devInfoList[c].cmd != 3)
        sqliteDataHandler.saveChannelData(devInfoList, c);
}

void MainWindow::sysTimeHandler()
{
    // The start time is copied from the send record so that the tile can show it. The later steps
    // run in order, and checkPortPresence may begin closing the port after the tiles were drawn.
    for (int ch = 1; ch <= maxChannel; ++ch) {
        devInfoList[ch].startTime = setInfoList[ch].startTime;
        devices[ch]->refreshData(devInfoList[ch]);
    }
    // Before the pictures, so that both tell the same.
    checkLinkAnswers();
    updateConnectPictures();
    mainFuncHandler->checkRunEnd(maxChannel, setInfoList, devInfoList);
    publishChannelStates();
    updateVoltageExtremes();
    applyTileVisibility();
    updateButtonStates();
    checkPortPresence();
    updateSelectButtons();
}

void MainWindow::handleOpenPortError(QString name, QString reason)
{
    // This only stores the text. handleOpenPortRes shows it when the false result arrives, so this
    // signal has to come first.
    openErrorText = name + QStringLiteral(": ") + reason;
}

void MainWindow::checkLinkAnswers()
{
    switch (linkWatch.check(linkClock.elapsed(), maxChannel)) {
    // No answer at all and answers that stopped produce the same warning.
    case LinkWatch::NoAnswer:
    case LinkWatch::AnswersStopped:
        showInfo(QStringLiteral("warning"), tr("no tester answers on %1").arg(currentPortName));
        break;
    case LinkWatch::AnswersBack:
        showInfo(QStringLiteral("info"), tr("tester answers on %1").arg(currentPortName));
        break;
    case LinkWatch::None:
        break;
    }
}

void MainWindow::updateConnectPictures()
{
    // Channels count as online for a while after each call: the pictures
    // also ask whether the tester has answered on the open port lately.
    if (MainFuncHandler::anyChannelOnline(devInfoList, maxChannel) && linkWatch.isAnswering()) {
        ui->label_connectStateImage3->show();
        ui->label_connectStateImage1->setVisible(blink);
        ui->label_connectStateImage2->setVisible(!blink);
    } else {
        ui->label_connectStateImage1->show();
        ui->label_connectStateImage2->show();
        ui->label_connectStateImage3->hide();
    }
    blink = !blink;
}

void MainWindow::updateVoltageExtremes()
{
    if (maxChannel == 0) {
        ui->label_nowMaxVol->clear();
        ui->label_nowMinVol->clear();
        ui->label_nowVolDifference->clear();
        return;
    }
    double high = 0.0;
    int highCh = 0;
    // Only channels with connectCnt above 0 count, using the voltage the tile shows. low starts at
    // 100 as a sentinel and skips zero readings. For example, CH2 at 8.20 V and CH5 at 7.90 V give
    // max 8.200V-CH 2, min 7.900V-CH 5 and difference 0.300. A lone channel at 8.2 V gives no min
    // and a difference equal to high.
    double low = 100.0;
    int lowCh = 0;
    for (int ch = 1; ch <= maxChannel; ++ch) {
        if (devInfoList[ch].connectCnt == 0)
            continue;
        const double v = devices[ch]->voltage();
        if (v > high) {
            high = v;
            highCh = ch;
        }
        if (v > 0 && v < low) {
            low = v;
            lowCh = ch;
        }
    }
    const double diff = highCh != lowCh ? high - low : high;
    // Width is 5, with three decimals below 10 V and two from 10 V up. For example, 8.2 gives
    // "8.200" and 12.5 gives "12.50".
    auto fmt = [](double v) { return QStringLiteral("%1").arg(v, 5, 'f', v < 10.0 ? 3 : 2, QLatin1Char(' ')); };
    if (!(high > 0)) {
        ui->label_nowMaxVol->clear();
        ui->label_nowMinVol->clear();
        ui->label_nowVolDifference->clear();
        return;
    }
    ui->label_nowMaxVol->setText(QStringLiteral("%1V-CH%2").arg(fmt(high)).arg(highCh, 2, 10, QLatin1Char(' ')));
    if (low > 0 && low < 100.0 && lowCh != highCh)
        ui->label_nowMinVol->setText(QStringLiteral("%1V-CH%2").arg(fmt(low)).arg(lowCh, 2, 10, QLatin1Char(' ')));
    else
        ui->label_nowMinVol->clear();
    ui->label_nowVolDifference->setText(fmt(diff));
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // No is the default button. Only Yes closes the window; No and Cancel both keep it open.
    const auto answer = QMessageBox::question(this, tr("the software is about to exit"),
                                              tr("click Yes，Confirm to exit the software？"),
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No);
    if (answer == QMessageBox::Yes)
        event->accept();
    else
        event->ignore();
}
