/*
 * Reads a channel's current number and its new one, checks both, and emits them as 8-bit values. A
 * frame close emits windowSetChannelClose.
 */
#include "setchannelform.h"

#include "servicelog.h"
#include "ui_setchannelform.h"

#include <QCloseEvent>
#include <QDebug>
#include <QRegExpValidator>

SetChannelForm::SetChannelForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::SetChannelForm)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::Dialog);
    setWindowTitle(tr("QB-RN47KT2W90 seting channal number interface"));
    // The target field takes digits only, at most three of them.
    ui->lineEdit_channelNum->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("\\d{3}")), this));
}

SetChannelForm::~SetChannelForm()
{
    delete ui;
}

void SetChannelForm::on_pushButton_setChannelNum_clicked()
{
    bool ok = false;
    const uint current = ui->lineEdit_currentChannelNum->text().toUInt(&ok, 10);
    // Empty or non-numeric text in either field emits nothing.
    if (!ok)
        return;
    uint target = ui->lineEdit_channelNum->text().toUInt(&ok, 10);
    if (!ok)
        return;
    // The current number indexes the record arrays: check it before it is
    // narrowed to 8 bits ("300" would name channel 44).
    if (current < 1 || current > 99) {
        qCDebug(lcService) << "current channel number out of range :" << current;
        return;
    }
    // A target above 99 is dropped. A target of 0 is sent as 1, so "000" becomes target 1.
    if (target > 99)
        return;
    if (target == 0)
        target = 1;
    emit setChannelNum(quint8(current), quint8(target));
}

void SetChannelForm::closeEvent(QCloseEvent *event)
{
    emit windowSetChannelClose();
    QWidget::closeEvent(event);
}
