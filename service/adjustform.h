#ifndef VOLTARYX_ADJUSTFORM_H
#define VOLTARYX_ADJUSTFORM_H

#include "cmdinfo.h"

#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;
class QTimer;

namespace Ui {
class AdjustForm;
}

// Calibrates one channel: drives the link itself with command 3 every
// 30 ms while polling is held off.
class AdjustForm : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTickMs = 30;
    // How long a frame close waits for the tester to leave calibration.
    static constexpr int kQuitWaitMs = 3000;

    explicit AdjustForm(QWidget *parent = nullptr);
    ~AdjustForm() override;

    // Tells whether a channel is in the middle of a work run; such a
    // channel cannot be taken.
    void setWorkRunCheck(std::function<bool(int ch)> check) { isWorking = std::move(check); }
    void handleAdjustReply(CmdInfo R);

    const CmdInfo &command() const { return adjustCmd; }
    bool isChannelTaken() const { return channelTaken; }

signals:
    void adjustWindowClose(quint16 ch);
    void adjustSendCmd(QString cmd);

private slots:
    void serialTimeOut();
    void on_pushButton_enableVoltage_clicked();
    void on_pushButton_enableChargeCurrent_clicked();
    void on_pushButton_enableChargeOffset_clicked();
    void on_pushButton_enableDischargeCurrent_clicked();
    void on_pushButton_enableDischargeOffset_clicked();
    void on_pushButton_add_clicked();
    void on_pushButton_decrease_clicked();
    void on_pushButton_setChannel_clicked();
    void on_pushButton_runChargeMin_clicked();
    void on_pushButton_runChargeMax_clicked();
    void on_pushButton_stopCharge_clicked();
    void on_pushButton_runDischargeMin_clicked();
    void on_pushButton_runDischargeMax_clicked();
    void on_pushButton_stopDischarge_clicked();
    void on_pushButton_x1_clicked();
    void on_pushButton_x10_clicked();
    void on_pushButton_x100_clicked();
    void on_pushButton_x1000_clicked();
    void on_pushButton_save_clicked();
    void on_pushButton_quit_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void encode();
    void selectItem(int item);
    void runItem(int item);
    void stopRun();
    void step(quint16 multiple);
    bool requestPending() const { return adjustCmd.adjustItem == 5 || adjustCmd.adjustItem == 6; }
    QPushButton *itemButton(int item) const;

    Ui::AdjustForm *ui;
    CmdInfo adjustCmd;
    QTimer *adjustTimer = nullptr;
    QString lastCmd;
    qint32 savedItem = 0;
    bool saveAcked = false;
    bool channelTaken = false;
    // The item last put on the wire: stands in while none is selected.
    qint32 wireItem = 0;
    bool closing = false;
    std::function<bool(int)> isWorking;
};

#endif
