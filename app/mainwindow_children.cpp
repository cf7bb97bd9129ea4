// The main window's child windows: one instance each, created on first use,
// shown again on later requests, released after their close signal.
#include "mainwindow.h"

#include "applog.h"
#include "adjustform.h"
#include "adminform.h"
#include "adminloginform.h"
#include "comserial.h"
#include "formconfiguration.h"
#include "formdatacurve.h"
#include "formmakepdf.h"
#include "formsynctime.h"
#include "mainfunchandler.h"
#include "queryform.h"
#include "setchannelform.h"
#include "setdiynameform.h"
#include "ui_mainwindow.h"

#include <QDebug>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <algorithm>

// Several windows may hold polling at once; pollHolders is a set, so a window added twice counts
// once. Only the first holder records whether the serial work timer was running, so a later holder
// cannot overwrite that with the already-stopped state. The timer is stopped on every call.
void MainWindow::holdPolling(QObject *window)
{
    if (pollHolders.isEmpty())
        pollWasRunning = serialWorkTimer->isActive();
    pollHolders.insert(window);
    serialWorkTimer->stop();
}

// Returns without touching the timer when the window held nothing or when other holders remain.
// The timer restarts only if it ran before the first hold and the port is still open, and it uses
// the current sendInterval, so a speed changed during the hold applies here. Example: the
// calibration and clock windows both hold; closing calibration leaves the timer stopped, and
// closing the clock window restarts it.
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
    // The handler stores the speed first and sendInterval is read back from it, so the timer
    // period follows whatever value the handler keeps rather than the raw argument.
    mainFuncHandler->setSerialSpeed(va);
    sendInterval = mainFuncHandler->getSerialSpeed();
    // While a link-driving window holds polling, the new period takes
    // effect when polling resumes.
    if (isPollingHeld())
        return;
    // Stopping before starting restarts the countdown, so the new period counts from now.
    serialWorkTimer->stop();
    serialWorkTimer->start(sendInterval);
}

void MainWindow::updateServiceWindowMark()
{
    // The mark is true while either service window exists; both close handlers null their pointer
    // before calling here, so it falls back to false once both are gone.
    showAllTiles = formConfiguration || setChannelForm;
    applyTileVisibility();
}

// A channel that runs, or is somewhere in its run sequence (parameters,
// start, time stamp, download), would lose its run if the grid were rebuilt.
bool MainWindow::anyChannelBusy() const
{
    // Channel numbers run from 1 to maxChannel; index 0 of the record arrays is not a channel.
    for (int ch = 1; ch <= maxChannel; ++ch) {
        const int cmd = setInfoList[ch].cmd;
        if (devInfoList[ch].state == 1 || cmd == 0 || cmd == 1 || cmd == 5 || cmd == 6 || cmd == 8 || cmd == 9)
            return true;
    }
    return false;
}

// The default DIY names are the program's texts, not the operator's, and are
// shown translated; the names file keeps them as they are.
static QString shownDiyName(const QString &name)
{
    // QT_TRANSLATE_NOOP only marks these texts for extraction; the comparison below is against the
    // untranslated text, and tr() supplies the text that is shown.
    static const char *const defaults[] = {QT_TRANSLATE_NOOP("MainWindow", "自定义 06"),
                                           QT_TRANSLATE_NOOP("MainWindow", "自定义 08"),
                                           QT_TRANSLATE_NOOP("MainWindow", "自定义 012")};
    for (const char *d : defaults) {
        if (name == QString::fromUtf8(d))
            return MainWindow::tr(d);
    }
    return name;
}

void MainWindow::setDiyListNames()
{
    // Items 0 to 2 get a "1-", "2-" or "3-" prefix before the name; the combo box must already
    // hold three items for setItemText to change them.
    for (int i = 0; i < 3; ++i)
        ui->comboBox_diyList->setItemText(i, QStringLiteral("%1-").arg(i + 1) + shownDiyName(diyNames[i]));
}

// ------------------------------------------------------- system-set window

void MainWindow::on_pushButton_dataAdjust_clicked()
{
    // One instance at a time: a further click only shows the existing window again.
    if (formConfiguration) {
        formConfiguration->show();
        return;
    }
    // Parented to the main window, so it is destroyed with it if never closed. The signals are
    // connected before show() so that no request from the window is lost.
    formConfiguration = new FormConfiguration(this);
    connect(formConfiguration, &FormConfiguration::formConfigurationClose, this, &MainWindow::formConfigurationCloseHandler);
    connect(formConfiguration, &FormConfiguration::setMaxChannelValue, this, &MainWindow::formConfigurationSetMaxChannel);
    connect(formConfiguration, &FormConfiguration::setSerialSpeed, this, &MainWindow::formConfigurationSetSerialSpeed);
    connect(formConfiguration, &FormConfiguration::loginSetChannelSuccess, this, &MainWindow::loginSetChannelHandler);
    connect(formConfiguration, &FormConfiguration::loginAdjustSuccess, this, &MainWindow::loginDataAdjustHandler);
    formConfiguration->show();
    updateServiceWindowMark();
}

void MainWindow::formConfigurationCloseHandler()
{
    // A second close signal after the window was released finds the pointer null and does nothing.
    if (!formConfiguration)
        return;
    // Disconnecting first keeps any further signal from the dying window away from these handlers;
    // deleteLater defers deletion because this handler runs from that window's own signal.
    disconnect(formConfiguration, nullptr, this, nullptr);
    formConfiguration->deleteLater();
    formConfiguration = nullptr;
    updateServiceWindowMark();
    qCDebug(lcApp) << "quit configuration window !";
}

void MainWindow::formConfigurationSetMaxChannel(int value)
{
    // Counts outside 1..kMaxChannel are ignored.
    if (value < 1 || value > kMaxChannel)
        return;
    if (anyChannelBusy()) {
        // The warning is parented to the configuration window when it is open, so that it appears
        // over it.
        QWidget *parent = formConfiguration ? static_cast<QWidget *>(formConfiguration) : this;
        QMessageBox::warning(parent, tr("警告"),
                             tr("channels are working, stop them before changing the channel count!"),
                             QMessageBox::Ok);
        return;
    }
    // The link is closed and the remembered port name cleared before the channel grid is deleted
    // and rebuilt for the new count, so a fresh connection is needed afterwards.
    on_pushButton_disconnect_clicked();
    currentPortName.clear();
    mainFuncHandler->setMaxChannel(quint8(value));
    deleteDevice();
    createDevice();
    // A run left open on the tester is downloaded after the next connection.
    std::fill(std::begin(mainFuncHandler->runEndLatch), std::end(mainFuncHandler->runEndLatch), false);
    applyTileVisibility();
}

// ---------------------------------------------------- channel-number window

void MainWindow::loginSetChannelHandler()
{
    if (setChannelForm) {
        setChannelForm->show();
        return;
    }
    setChannelForm = new SetChannelForm(this);
    connect(setChannelForm, &SetChannelForm::windowSetChannelClose, this, &MainWindow::handleSetChannelWindowClose);
    connect(setChannelForm, &SetChannelForm::setChannelNum, this, &MainWindow::handleSetChannel);
    // Closing the configuration window here leaves setChannelForm set, so updateServiceWindowMark
    // keeps all tiles shown.
    if (formConfiguration)
        formConfiguration->close();
    setChannelForm->show();
    updateServiceWindowMark();
    qCDebug(lcApp) << "login set chanlel window success !";
}

void MainWindow::handleSetChannelWindowClose()
{
    if (!setChannelForm)
        return;
    disconnect(setChannelForm, nullptr, this, nullptr);
    setChannelForm->deleteLater();
    setChannelForm = nullptr;
    updateServiceWindowMark();
    qCDebug(lcApp) << " quit set channel window !";
}

void MainWindow::handleSetChannel(quint8 source, quint8 va)
{
    // Both the channel and its new number must lie in 1..kMaxChannel, and the record at source
    // must carry that number.
    if (source < 1 || source > kMaxChannel || va < 1 || va > kMaxChannel)
        return;
    if (setInfoList[source].ch != source)
        return;
    CmdInfo &S = setInfoList[source];
    // Two channels on one number could never be told apart again.
    if (va == source || devInfoList[va].connectCnt != 0) {
        showInfo(QStringLiteral("warning"), tr("channel number %1 is already in use!").arg(va));
        return;
    }
    // Only an idle channel whose command is 2 or 4 may be renumbered; command 4 is a pending
    // renumber request, which may be replaced.
    if (devInfoList[source].state == 1 || (S.cmd != 2 && S.cmd != 4)) {
        showInfo(QStringLiteral("warning"), tr("channel %1 is busy, can't set its number now!").arg(source));
        return;
    }
    // A request that replaces an unconfirmed one takes its mark back.
    if (S.cmd == 4 && S.newCh != va && S.newCh >= 1 && S.newCh <= kMaxChannel && devInfoList[S.newCh].oldCh == source)
        devInfoList[S.newCh].oldCh = 0;
    // Example: channel 3 has an unconfirmed move to 5 (newCh 5, devInfoList[5].oldCh 3); a request
    // for 7 clears devInfoList[5].oldCh, then sets newCh 7 and devInfoList[7].oldCh 3.
    S.newCh = va;
    devInfoList[va].oldCh = source;
    S.cmd = 4;
    qCDebug(lcApp) << "set channel number = " << va;
}

// --------------------------------------------------------- DIY names window

void MainWindow::on_pushButton_diyChangeNames_clicked()
{
    if (setDiyNameForm) {
        setDiyNameForm->show();
        return;
    }
    // The window starts from the three names currently in use.
    setDiyNameForm = new SetDiyNameForm(this, diyNames[0], diyNames[1], diyNames[2]);
    connect(setDiyNameForm, &SetDiyNameForm::sendDiyName, this, &MainWindow::handlerSendDiyName);
    connect(setDiyNameForm, &SetDiyNameForm::windowClose, this, &MainWindow::handlerCloseSetDiyName);
    setDiyNameForm->show();
}

void MainWindow::handlerSendDiyName(QString &diy1Name, QString &diy2Name, QString &diy3Name)
{
    const QString names[3] = {diy1Name, diy2Name, diy3Name};
    // Nothing is saved when any name draws a non-null result from illegalCharacter; the && then
    // skips the file write.
    bool saved = std::none_of(std::begin(names), std::end(names),
                              [](const QString &n) { return !SetDiyNameForm::illegalCharacter(n).isNull(); });
    saved = saved && mainFuncHandler->saveDiyNames(names);
    // diyNames and the combo box change only after a successful save, and the window, if still
    // open, is told the outcome either way.
    if (saved) {
        std::copy(std::begin(names), std::end(names), std::begin(diyNames));
        setDiyListNames();
    }
    if (setDiyNameForm)
        setDiyNameForm->showSaveResult(saved);
}

void MainWindow::handlerCloseSetDiyName()
{
    if (!setDiyNameForm)
        return;
    disconnect(setDiyNameForm, nullptr, this, nullptr);
    setDiyNameForm->deleteLater();
    setDiyNameForm = nullptr;
}

// ------------------------------------------------- administrator windows

void MainWindow::on_pushButton_logAdmin_clicked()
{
    if (adminLoginForm) {
        adminLoginForm->show();
        return;
    }
    adminLoginForm = new AdminLoginForm(this);
    connect(adminLoginForm, &AdminLoginForm::loginAdmin, this, &MainWindow::handlerAdminLoginSuccess);
    connect(adminLoginForm, &AdminLoginForm::cancelAdmin, this, &MainWindow::handlerAdminLoginQuit);
    connect(adminLoginForm, &AdminLoginForm::loginSyncTime, this, &MainWindow::handlerSyncTimeSuccess);
    adminLoginForm->show();
}

void MainWindow::handlerAdminLoginQuit()
{
    if (!adminLoginForm)
        return;
    disconnect(adminLoginForm, nullptr, this, nullptr);
    adminLoginForm->deleteLater();
    adminLoginForm = nullptr;
}

void MainWindow::handlerAdminLoginSuccess()
{
    if (adminForm) {
        adminForm->show();
        return;
    }
    adminForm = new AdminForm(this);
    // Logging is switched on and off by the handler directly, not through the main window.
    connect(adminForm, &AdminForm::logEnable, mainFuncHandler, &MainFuncHandler::logStart);
    connect(adminForm, &AdminForm::logDisable, mainFuncHandler, &MainFuncHandler::logStop);
    connect(adminForm, &AdminForm::closeAdminForm, this, &MainWindow::handlerAdminClose);
    adminForm->show();
}

void MainWindow::handlerAdminClose()
{
    if (!adminForm)
        return;
    // The window is connected to two receivers, so both sets of connections are removed.
    disconnect(adminForm, nullptr, mainFuncHandler, nullptr);
    disconnect(adminForm, nullptr, this, nullptr);
    adminForm->deleteLater();
    adminForm = nullptr;
}

// ------------------------------------------------------ calibration window

void MainWindow::loginDataAdjustHandler()
{
    if (adjustForm) {
        adjustForm->show();
        return;
    }
    adjustForm = new AdjustForm(this);
    // Polling stays stopped for as long as calibration drives the link; handleAdjustWindowClose
    // releases the hold.
    holdPolling(adjustForm);
    // A reply of a channel that is calibrating says state 1 too.
    adjustForm->setWorkRunCheck([this](int ch) {
        return ch >= 1 && ch < kRecordCount && devInfoList[ch].state == 1 && devInfoList[ch].cmd != 3;
    });
    connect(adjustForm, &AdjustForm::adjustWindowClose, this, &MainWindow::handleAdjustWindowClose);
    // Replies reach the window through sendAdjustData, and its commands go straight to the serial
    // object.
    connect(this, &MainWindow::sendAdjustData, adjustForm, &AdjustForm::handleAdjustReply);
    connect(adjustForm, &AdjustForm::adjustSendCmd, comSerial, &ComSerial::handleCmdInfo);
    if (formConfiguration)
        formConfiguration->close();
    adjustForm->show();
    qCDebug(lcApp) << "login data adjust window success !";
}

void MainWindow::handleAdjustWindowClose(quint16 ch)
{
    if (!adjustForm)
        return;
    disconnect(adjustForm, nullptr, this, nullptr);
    disconnect(this, nullptr, adjustForm, nullptr);
    disconnect(adjustForm, nullptr, comSerial, nullptr);
    // The pointer is kept only as the key for releasePolling; it is not dereferenced after
    // deleteLater.
    AdjustForm *gone = adjustForm;
    adjustForm->deleteLater();
    adjustForm = nullptr;
    releasePolling(gone);
    // ch comes from the window; a value outside 1..kRecordCount-1 clears nothing.
    if (ch >= 1 && ch < kRecordCount)
        devInfoList[ch].adjustItem = 0;
    qCDebug(lcApp) << "quit data adjust window !";
}

// ------------------------------------------------------------ clock window

void MainWindow::handlerSyncTimeSuccess()
{
    if (formSyncTime) {
        formSyncTime->show();
        return;
    }
    formSyncTime = new FormSyncTime(this);
    // The window asks through this check whether the port is open.
    formSyncTime->setLinkCheck([this] { return portOpened; });
    connect(formSyncTime, &FormSyncTime::syncTimeFormQuit, this, &MainWindow::handlerSyncTimeClose);
    connect(formSyncTime, &FormSyncTime::syncTimeSendCmd, comSerial, &ComSerial::handleCmdInfo);
    connect(this, &MainWindow::receiveSyncTimeInfo, formSyncTime, &FormSyncTime::handleSyncTimeReceiveInfo);
    formSyncTime->show();
    // Polling stops while the clock exchange uses the link.
    holdPolling(formSyncTime);
}

void MainWindow::handlerSyncTimeClose()
{
    if (!formSyncTime)
        return;
    disconnect(formSyncTime, nullptr, this, nullptr);
    disconnect(this, nullptr, formSyncTime, nullptr);
    disconnect(formSyncTime, nullptr, comSerial, nullptr);
    FormSyncTime *gone = formSyncTime;
    formSyncTime->deleteLater();
    formSyncTime = nullptr;
    // Text of the clock exchange is no reply: start decoding afresh.
    recvBuffer.clear();
    // Polling resumes only after the buffer is cleared, so the next reply is decoded from an empty
    // buffer.
    releasePolling(gone);
}

// History query and report windows: each reads the data files through an
// engine of its own; polling goes on while they are open.
void MainWindow::on_pushButton_dataQuery_clicked()
{
    if (queryForm) {
        queryForm->show();
        // An existing window is shown, raised and activated so that it comes in front of the main
        // window.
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

// ---------------------------------------------------------------- curve window

void MainWindow::on_pushButton_dataCurve_clicked()
{
    qCDebug(lcApp) << "main func Thread ID : " << QThread::currentThreadId();
    // The window is created once and kept until its close signal; every click shows and raises it.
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
    // Hiding first removes the window at once; deleteLater frees it only on a later pass of the
    // event loop.
    formDataCurve->hide();
    formDataCurve->deleteLater();
    formDataCurve = nullptr;
}
