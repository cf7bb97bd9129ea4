#include "adjustform.h"

#include "protocol.h"
#include "servicelog.h"
#include "ui_adjustform.h"

#include <QCloseEvent>
#include <QDebug>
#include <QRegExpValidator>
#include <QTimer>

namespace {
// Compared with the buttons' texts, so translated as the form translates them.
QString selectText()
{
    return AdjustForm::tr("调整");
}
const QString kSelected = QStringLiteral("...");
const QString kIdleStyle = QStringLiteral("background-color: rgb(130,130,130)");
const QString kActiveStyle = QStringLiteral("background-color: rgb(255,0,0)");
} // namespace

AdjustForm::AdjustForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::AdjustForm)
{
    ui->setupUi(this);
    setWindowTitle(tr("QB-RN47KT2W90 configuration window "));
    ui->lineEdit_setChannel->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("\\d{2}")), this));
    ui->pushButton_add->setStyleSheet(kIdleStyle);
    ui->pushButton_decrease->setStyleSheet(kIdleStyle);

    // No channel until the operator takes one.
    adjustCmd.ch = 0;
    adjustCmd.cmd = 3;
    adjustCmd.adjustItem = 0;
    adjustCmd.state = 0;
    adjustCmd.adjustAction = 1;
    adjustCmd.adjustMultiple = 0;

    adjustTimer = new QTimer(this);
    connect(adjustTimer, &QTimer::timeout, this, &AdjustForm::serialTimeOut);
    lastCmd.clear();
    adjustTimer->start(kTickMs);
    setWindowFlags(windowFlags() | Qt::Dialog);
}

AdjustForm::~AdjustForm()
{
    delete ui;
}

QPushButton *AdjustForm::itemButton(int item) const
{
    switch (item) {
    case 0: return ui->pushButton_enableVoltage;
    case 1: return ui->pushButton_enableChargeCurrent;
    case 2: return ui->pushButton_enableChargeOffset;
    case 3: return ui->pushButton_enableDischargeCurrent;
    case 4: return ui->pushButton_enableDischargeOffset;
    default: return nullptr;
    }
}

// The wire never carries item -1: with no item selected the last item
// sent stands in, so the one-character field keeps its width.
void AdjustForm::encode()
{
    if (adjustCmd.adjustItem >= 0)
        wireItem = adjustCmd.adjustItem;
    CmdInfo out = adjustCmd;
    out.adjustItem = wireItem;
    encodeCommand(out, lastCmd);
}

void AdjustForm::serialTimeOut()
{
    if (channelTaken && !lastCmd.isEmpty()) {
        emit adjustSendCmd(lastCmd);
        qCDebug(lcService) << " send cmd : " << lastCmd;
    }
    // Every tick ends a step, a channel taken or not: a step pressed
    // before the channel was taken never reaches a channel.
    adjustCmd.adjustMultiple = 0;
    encode();
}

void AdjustForm::selectItem(int item)
{
    if (requestPending())
        return;
    QPushButton *button = itemButton(item);
    if (button->text() == selectText()) {
        adjustCmd.adjustItem = item;
        for (int i = 0; i <= 4; ++i)
            itemButton(i)->setText(i == item ? kSelected : selectText());
        adjustCmd.adjustMultiple = 0;
        encode();
    } else {
        adjustCmd.adjustItem = -1;
        button->setText(selectText());
    }
}

void AdjustForm::on_pushButton_enableVoltage_clicked() { selectItem(0); }
void AdjustForm::on_pushButton_enableChargeCurrent_clicked() { selectItem(1); }
void AdjustForm::on_pushButton_enableChargeOffset_clicked() { selectItem(2); }
void AdjustForm::on_pushButton_enableDischargeCurrent_clicked() { selectItem(3); }
void AdjustForm::on_pushButton_enableDischargeOffset_clicked() { selectItem(4); }

void AdjustForm::runItem(int item)
{
    if (requestPending())
        return;
    adjustCmd.adjustItem = item;
    adjustCmd.state = 1;
    adjustCmd.adjustMultiple = 0;
    for (int i = 0; i <= 4; ++i)
        itemButton(i)->setText(i == item ? kSelected : selectText());
    encode();
}

// A stop always goes out: with a save or quit pending the request keeps
// its item and goes on with state 0, so the calibration current ends.
void AdjustForm::stopRun()
{
    adjustCmd.state = 0;
    adjustCmd.adjustMultiple = 0;
    encode();
}

void AdjustForm::on_pushButton_runChargeMin_clicked() { runItem(2); }
void AdjustForm::on_pushButton_runChargeMax_clicked() { runItem(1); }
void AdjustForm::on_pushButton_runDischargeMin_clicked() { runItem(4); }
void AdjustForm::on_pushButton_runDischargeMax_clicked() { runItem(3); }
void AdjustForm::on_pushButton_stopCharge_clicked() { stopRun(); }
void AdjustForm::on_pushButton_stopDischarge_clicked() { stopRun(); }

void AdjustForm::on_pushButton_add_clicked()
{
    adjustCmd.adjustAction = 0;
    ui->pushButton_add->setEnabled(false);
    ui->pushButton_add->setStyleSheet(kActiveStyle);
    ui->pushButton_decrease->setEnabled(true);
    ui->pushButton_decrease->setAutoFillBackground(false);
    ui->pushButton_decrease->setFlat(false);
    ui->pushButton_decrease->setStyleSheet(kIdleStyle);
}

void AdjustForm::on_pushButton_decrease_clicked()
{
    adjustCmd.adjustAction = 1;
    ui->pushButton_decrease->setEnabled(false);
    ui->pushButton_decrease->setStyleSheet(kActiveStyle);
    ui->pushButton_add->setEnabled(true);
    ui->pushButton_add->setAutoFillBackground(false);
    ui->pushButton_add->setFlat(false);
    ui->pushButton_add->setStyleSheet(kIdleStyle);
}

// A step needs an item, and waits while a save or quit is pending.
void AdjustForm::step(quint16 multiple)
{
    if (adjustCmd.adjustItem < 0 || adjustCmd.adjustItem > 4)
        return;
    adjustCmd.adjustMultiple = multiple;
    encode();
}

void AdjustForm::on_pushButton_x1_clicked() { step(1); }
void AdjustForm::on_pushButton_x10_clicked() { step(2); }
void AdjustForm::on_pushButton_x100_clicked() { step(3); }

void AdjustForm::on_pushButton_x1000_clicked()
{
    // No ×1000 step on the offsets.
    if (adjustCmd.adjustItem == 2 || adjustCmd.adjustItem == 4)
        return;
    step(4);
}

void AdjustForm::on_pushButton_setChannel_clicked()
{
    if (ui->pushButton_setChannel->text() == tr("通道选择")) {
        bool ok = false;
        const int ch = ui->lineEdit_setChannel->text().toInt(&ok, 10);
        if (!ok || ch < 1 || ch > 99)
            return;
        if (isWorking && isWorking(ch)) {
            qCDebug(lcService) << "channel is running, can't adjust :" << ch;
            return;
        }
        ui->lineEdit_setChannel->setEnabled(false);
        adjustCmd.ch = quint16(ch);
        ui->pushButton_setChannel->setText(tr("当前通道"));
        channelTaken = true;
        // The taken channel is asked at once, so its reading shows; a step
        // pressed before it was taken is not for it.
        adjustCmd.adjustMultiple = 0;
        encode();
    } else {
        ui->lineEdit_setChannel->setEnabled(true);
        ui->pushButton_setChannel->setText(tr("通道选择"));
    }
}

void AdjustForm::on_pushButton_save_clicked()
{
    if (requestPending())
        return;
    savedItem = adjustCmd.adjustItem;
    saveAcked = false;
    adjustCmd.adjustItem = 5;
    adjustCmd.adjustMultiple = 0;
    encode();
    ui->pushButton_quit->setEnabled(false);
    qCDebug(lcService) << "点击保存按钮！";
}

void AdjustForm::on_pushButton_quit_clicked()
{
    ui->pushButton_save->setEnabled(false);
    adjustCmd.adjustItem = 6;
    adjustCmd.adjustMultiple = 0;
    encode();
    qCDebug(lcService) << "点击退出按钮!";
}

void AdjustForm::handleAdjustReply(CmdInfo R)
{
    if (!channelTaken || R.ch != adjustCmd.ch)
        return;
    if (R.adjustItem == 5 && !saveAcked && adjustCmd.adjustItem == 5) {
        ui->pushButton_quit->setEnabled(true);
        saveAcked = true;
        qCDebug(lcService) << "设备保存成功!";
        adjustCmd.adjustItem = savedItem;
        encode();
    }
    if (R.adjustItem == 6) {
        ui->pushButton_save->setEnabled(true);
        emit adjustWindowClose(adjustCmd.ch);
        qCDebug(lcService) << "发送退出信号!";
    }
    ui->label_voltage->setText(QStringLiteral("%1V").arg(R.vol, 0, 'f', 3));
    ui->label_currentCharge->clear();
    ui->label_currentChaOffset->clear();
    ui->label_currentDischarge->clear();
    ui->label_currentDisOffset->clear();
    qCDebug(lcService) << " item : " << adjustCmd.adjustItem << " current : " << R.cur;
    const QString cur = QStringLiteral("%1A").arg(R.cur, 0, 'f', 2);
    switch (adjustCmd.adjustItem) {
    case 1: ui->label_currentCharge->setText(cur); break;
    case 2: ui->label_currentChaOffset->setText(cur); break;
    case 3: ui->label_currentDischarge->setText(cur); break;
    case 4: ui->label_currentDisOffset->setText(cur); break;
    default: break;
    }
}

void AdjustForm::closeEvent(QCloseEvent *event)
{
    // With a channel taken, closing by the frame leaves calibration as the
    // quit button does, so the channel does not stay at calibration
    // current; the window goes after the acknowledgement or the wait.
    if (channelTaken && !closing) {
        closing = true;
        event->ignore();
        on_pushButton_quit_clicked();
        QTimer::singleShot(kQuitWaitMs, this, [this] { emit adjustWindowClose(adjustCmd.ch); });
        return;
    }
    if (closing) {
        event->ignore();
        return;
    }
    emit adjustWindowClose(adjustCmd.ch);
    QWidget::closeEvent(event);
    qCDebug(lcService) << "触发关闭事件!";
}
