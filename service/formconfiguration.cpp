/*
 * Runs the system-set window. It shows the saved channel count and poll period, stores the
 * language choice, and checks two service passwords that open the channel-number and calibration
 * windows. Values and logins leave only as signals; the only thing the window stores itself is the
 * language. Clicking either password field writes a prompt on the info label naming the login it
 * belongs to.
 */
#include "formconfiguration.h"

#include "mainfunchandler.h"
#include "mqttsettingswidget.h"
#include "preferences.h"
#include "servicepasswords.h"
#include "ui_formconfiguration.h"

#include <QCloseEvent>
#include <QMessageBox>

FormConfiguration::FormConfiguration(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FormConfiguration)
{
    ui->setupUi(this);
    // The MQTT settings sit in row 5 of the form's grid and span all three columns.
    ui->gridLayout->addWidget(new MqttSettingsWidget(this), 5, 0, 1, 3);
    setWindowFlags(windowFlags() | Qt::Dialog);
    {
        // The handler lives only for this block and just supplies the fields' first values.
        MainFuncHandler files;
        ui->lineEdit_setMaxChannelValue->setText(QString::number(files.getMaxChannel()));
        ui->lineEdit_setSerialSpeed->setText(QString::number(files.getSerialSpeed()));
    }
    // The items follow the order of Preferences::languages().
    ui->comboBox_language->setCurrentIndex(qMax(0, Preferences::languages().indexOf(Preferences().language())));
    connect(ui->lineEdit_setChannelNum, &MyLineEdit::clicked, this, &FormConfiguration::clicked_setChannelNum_LineEdit);
    connect(ui->lineEdit_dataAdjust, &MyLineEdit::clicked, this, &FormConfiguration::clicked_dataAjust_LineEdit);
}

FormConfiguration::~FormConfiguration()
{
    delete ui;
}

void FormConfiguration::on_comboBox_language_activated(int index)
{
    const QStringList languages = Preferences::languages();
    // Guards the list lookup. The choice is saved but is not applied to the running program.
    if (index < 0 || index >= languages.size())
        return;
    Preferences().setLanguage(languages.at(index));
    ui->label_information->setText(tr("The language changes at the next start of the program."));
}

void FormConfiguration::clicked_setChannelNum_LineEdit()
{
    ui->label_information->setText(tr("请输入《通道设置界面》登录密码 !"));
}

void FormConfiguration::clicked_dataAjust_LineEdit()
{
    ui->label_information->setText(tr("请输入《数据校准界面》登录密码 !"));
}

void FormConfiguration::on_pushButton_setMaxChannelValue_clicked()
{
    bool ok = false;
    const int value = ui->lineEdit_setMaxChannelValue->text().toInt(&ok, 10);
    // Out-of-range or non-numeric text, such as "0" or "12a", emits nothing and shows a warning
    // instead.
    if (ok && value >= kMinChannels && value <= kMaxChannels) {
        emit setMaxChannelValue(value);
        return;
    }
    QMessageBox::warning(this, tr("警告"), tr("设置最大通道号失败，请输入1-99之间的整数!"),
                         QMessageBox::Ok);
}

void FormConfiguration::on_pushButton_setSerialSpeed_clicked()
{
    bool ok = false;
    const int value = ui->lineEdit_setSerialSpeed->text().toInt(&ok, 10);
    if (ok && value >= kMinPeriodMs && value <= kMaxPeriodMs) {
        emit setSerialSpeed(quint16(value));
        return;
    }
    QMessageBox::warning(this, tr("警告"),
                         tr("设置失败，重新输入30-65000之间的整数，建议输入50-500之间的数值！"), QMessageBox::Ok);
}

void FormConfiguration::on_pushButton_setChannelNum_clicked()
{
    const bool match = ServicePasswords::isServicePassword(ui->lineEdit_setChannelNum->text());
    // The field is cleared on a match and on a miss. Only a match emits, clears the info label and
    // hides the window, which is hidden, not deleted.
    ui->lineEdit_setChannelNum->clear();
    if (!match) {
        ui->label_information->setText(tr("输入密码错误，请重新输入!"));
        return;
    }
    emit loginSetChannelSuccess();
    ui->label_information->clear();
    hide();
}

void FormConfiguration::on_pushButton_dataAdjust_clicked()
{
    const bool match = ServicePasswords::isServicePassword(ui->lineEdit_dataAdjust->text());
    ui->lineEdit_dataAdjust->clear();
    if (!match) {
        ui->label_information->setText(tr("输入密码错误，请重新输入!"));
        return;
    }
    emit loginAdjustSuccess();
    ui->label_information->clear();
    hide();
}

void FormConfiguration::closeEvent(QCloseEvent *event)
{
    emit formConfigurationClose();
    QWidget::closeEvent(event);
}
