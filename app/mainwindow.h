/*
 * Declares the main window and MainSetData, which holds the last panel set-up. The window owns two
 * channel-indexed arrays of kRecordCount records: setInfoList for what is sent and devInfoList for
 * what the tester replied. It also holds a tile pointer per channel, and a poll timer and a
 * housekeeping timer drive these arrays. Child windows are tracked by nullable pointers. Windows
 * that drive the link themselves register through holdPolling and releasePolling. Accessors expose
 * the running state to tests and benchmarks.
 */
#ifndef VOLTARYX_MAINWINDOW_H
#define VOLTARYX_MAINWINDOW_H

#include "cmdinfo.h"
#include "linkwatch.h"
#include "sqlitedatahandler.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QSet>
#include <QStringList>

class AdjustForm;
class AdminForm;
class AdminLoginForm;
class ComSerial;
class FormConfiguration;
class FormDataCurve;
class FormMakePDF;
class FormSyncTime;
class LabPublisher;
class Form_Dev;
class QueryForm;
class SetChannelForm;
class SetDiyNameForm;
class MainFuncHandler;
class QHBoxLayout;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace Ui {
class MainWindow;
}

// The values of the last set-up in the function panels.
struct MainSetData
{
    // Values 1 to 3 select battery-type combo indexes 0 to 2 at start.
    qint32 batteryType = 1;
    qint32 func = 1;
    qint32 cycleOrder = 12;
    double chargingVol = 0.0;
    double chargingCur = 0.0;
    double endChargingCur = 0.0;
    double dischargingVol = 0.0;
    double dischargingCur = 0.0;
    double replenishVol = 0.0;
    double balanceVol = 0.0;
    quint16 cycleTimes = 0;
    quint16 sleepTime = 0;
    double capacity = 0.0;
};

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The housekeeping period also sets the blink rate of the link pictures.
    static constexpr int kHousekeepingMs = 500;
    // Stored poll intervals below this are raised to kPollDefaultMs.
    static constexpr int kPollFloorMs = 30;
    static constexpr int kPollDefaultMs = 50;
    // recvBuffer is emptied when it reaches this many characters, before the next chunk is
    // appended.
    static constexpr int kRecvBufferLimit = 800;
    // resizeEvent aligns the second row by an offset of 8 channels, matching this value.
    static constexpr int kTileColumns = 8;

    void showInfo(const QString &level, const QString &message);
    void createDevice();
    void deleteDevice();

    // Set-up panels.
    void createSetData();
    void refreshSetDataLineEdit(quint16 ch);
    void setSetFieldsEnabled(bool on);
    void updateSetFields();
    void updateButtonStates();
    void updateSelectButtons();

    // For tests and benchmarks: the state the window runs on.
    CmdInfo *sendRecords() { return setInfoList; }
    CmdInfo *replyRecords() { return devInfoList; }
    // Returns null for channel 0, for out-of-range channels and for slots above tileCount.
    Form_Dev *tile(int ch) const { return (ch > 0 && ch < kRecordCount) ? devices[ch] : nullptr; }
    MainFuncHandler *engine() const { return mainFuncHandler; }
    quint8 channelCount() const { return maxChannel; }
    quint16 pollInterval() const { return sendInterval; }
    bool isPortOpen() const { return portOpened; }
    int currentWorkMode() const { return workMode; }
    QTimer *pollTimer() const { return serialWorkTimer; }
    QTimer *housekeepingTimer() const { return sysTimer; }
    SqliteDataHandler &historyStore() { return sqliteDataHandler; }
    LabPublisher *labPublisher() const { return publisher; }
    const LinkWatch &linkState() const { return linkWatch; }

    // Windows that drive the link themselves hold polling off while open;
    // it resumes when the last of them lets go, if it ran before and the
    // port is still open.
    void holdPolling(QObject *window);
    void releasePolling(QObject *window);
    // Holders form a set, so holding twice with the same window counts once.
    bool isPollingHeld() const { return !pollHolders.isEmpty(); }

signals:
    void getPorts();
    // Carries one encoded command line per poll tick.
    void sendCmd(QString cmd);
    void openPorts(QString name);
    void closePorts(QString name);
    // Emitted for each decoded reply whose cmd is 3.
    void sendAdjustData(CmdInfo info);
    // Carries the raw received text while the sync-time window is open.
    void receiveSyncTimeInfo(QString info);

public slots:
    void handlePortList(QStringList names);
    void handleOpenPortRes(bool ok);
    void handleClosePortRes(bool ok);
    // The worker found the device gone: treated as an unplugged adapter.
    void handlePortLost(QString name);
    void handleOpenPortError(QString name, QString reason);
    void handleRecvData(QString data);
    void serialWorkTimeOut();
    void sysTimeHandler();
    void formConfigurationSetSerialSpeed(quint16 va);
    void handleSetChannel(quint8 source, quint8 va);

    // Child windows.
    void formConfigurationCloseHandler();
    void formConfigurationSetMaxChannel(int value);
    void loginSetChannelHandler();
    void handleSetChannelWindowClose();
    void handlerSendDiyName(QString &diy1Name, QString &diy2Name, QString &diy3Name);
    void handlerCloseSetDiyName();
    void handlerAdminLoginSuccess();
    void handlerAdminLoginQuit();
    void handlerAdminClose();
    void loginDataAdjustHandler();
    void handleAdjustWindowClose(quint16 ch);
    void handlerSyncTimeSuccess();
    void handlerSyncTimeClose();

    void handlerClickedCheckBox(quint8 ch);
    void handlerCancelCheckBox(quint8 ch);
    void handlerSendStartChannelSelectFlag(quint16 ch);
    void handlerSendGetDiyDataResult(quint16 ch, quint8 funcNum, bool result);

private slots:
    void on_pushButton_refresh_clicked();
    void on_pushButton_connect_clicked();
    void on_pushButton_disconnect_clicked();

    void on_pushButton_selectIntelligentFunc_clicked();
    void on_pushButton_selectProfessionFunc_clicked();
    void on_pushButton_selectDIYFunc_clicked();
    void on_comboBox_funcListOfIntelligent_activated(const QString &arg1);
    void on_comboBox_funcList_activated(const QString &arg1);
    void on_comboBox_diyList_activated(int index);
    void on_pushButton_setBatteryData_clicked();

    void on_pushButton_allSelect_clicked();
    void on_pushButton_allSelectIntelligent_clicked();
    void on_pushButton_allSelectProfession_clicked();
    void on_pushButton_multipleSelect_clicked();
    void on_pushButton_multipleSelectIntelligent_clicked();
    void on_pushButton_multipleSelectProfession_clicked();
    void on_pushButton_start_clicked();
    void on_pushButton_stop_clicked();

    void on_pushButton_dataAdjust_clicked();
    void on_pushButton_diyChangeNames_clicked();
    void on_pushButton_logAdmin_clicked();

    // History query and report windows.
    void on_pushButton_dataQuery_clicked();
    void on_pushButton_dataOutput_clicked();
    void handlerQueryFormClose();
    void handlercloseFormMakePDF();

    void on_pushButton_dataCurve_clicked();
    void closeFormDataCurveHandler();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void init();
    void initSerial();
    void updateConnectPictures();
    void updateVoltageExtremes();
    void applyTileVisibility();
    void checkPortPresence();
    void checkLinkAnswers();
    void deselectAll();
    void setIntelligentInputsEnabled(bool on);
    void setProfessionInputsEnabled(bool on);
    void setDiyInputsEnabled(bool on);
    void setGroupVisible(const QList<QWidget *> &group, bool on);
    QList<QWidget *> intelligentGroup() const;
    QList<QWidget *> professionGroup() const;
    QList<QWidget *> diyGroup() const;
    QList<QWidget *> parameterPanel() const;
    void allSelectPressed(QPushButton *all, QPushButton *single);
    void singleSelectPressed(QPushButton *all, QPushButton *single);
    QPushButton *activeAllButton() const;
    QPushButton *activeSingleButton() const;
    bool readSetInputs();
    bool checkLimits() const;
    void applyNineVoltRule(double &chargingCur, double &dischargingCur, double &endChargingCur);
    bool anyChannelRunning() const;
    bool anyChannelBusy() const;
    void updateServiceWindowMark();
    void setDiyListNames();
    int tileCount() const;
    void initPublisher();
    void publishChannelStates();

    Ui::MainWindow *ui;
    // Indexed by channel number. Index 0 is seeded but never polled.
    CmdInfo setInfoList[kRecordCount];
    CmdInfo devInfoList[kRecordCount];
    SqliteDataHandler sqliteDataHandler;
    MainFuncHandler *mainFuncHandler = nullptr;
    LabPublisher *publisher = nullptr;
    ComSerial *comSerial = nullptr;
    QTimer *serialWorkTimer = nullptr;
    QTimer *sysTimer = nullptr;
    // Null before createDevice and after deleteDevice. Filled from 1 to tileCount.
    Form_Dev *devices[kRecordCount] = {};
    QVBoxLayout *devLayout = nullptr;
    QList<QHBoxLayout *> rowLayouts;

    // A value of 0 makes poll ticks send nothing and clears the voltage labels.
    quint8 maxChannel = 0;
    quint16 sendInterval = kPollDefaultMs;
    bool portOpened = false;
    QString currentPortName;
    QStringList portList;
    int workMode = -1;
    bool allSelectMode = false;
    bool showAllTiles = false;
    QString diyNames[3];
    MainSetData mainsetData;
    QString recvBuffer;
    // The last polled channel. It is 0 before the first tick, so polling starts at channel 1.
    int currentChannel = 0;
    QSet<QObject *> pollHolders;
    bool pollWasRunning = false;
    // Fed with linkClock times on open, poll and answer.
    LinkWatch linkWatch;
    QElapsedTimer linkClock;
    // The system reason for the last failed open, consumed by handleOpenPortRes.
    QString openErrorText;
    // The port asked for by the last connect, until its result arrives.
    QString openingPortName;

    // Child windows: at most one of each, null while closed.
    FormConfiguration *formConfiguration = nullptr;
    SetChannelForm *setChannelForm = nullptr;
    AdjustForm *adjustForm = nullptr;
    QueryForm *queryForm = nullptr;
    SetDiyNameForm *setDiyNameForm = nullptr;
    FormMakePDF *formMakePDF = nullptr;
    AdminLoginForm *adminLoginForm = nullptr;
    AdminForm *adminForm = nullptr;
    FormSyncTime *formSyncTime = nullptr;
    FormDataCurve *formDataCurve = nullptr;
    // Flipped on every housekeeping tick to alternate the link pictures.
    bool blink = false;
    bool allToggle = false;
    bool singleToggle = true;
};

#endif
