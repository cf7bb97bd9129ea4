/*
 * Edits the MQTT settings in a form. The constructor fills the fields from the running
 * LabPublisher's settings, or from MqttSettings::load() when there is no publisher, and then
 * follows the publisher's status signal. Apply reads the fields back with fromFields(), checks
 * them with problem(), saves them, hands them to the publisher and emits applied. Any failure
 * stops at the status label and never reaches the publisher. Ticking TLS moves the port between
 * the two default ports.
 */
#include "mqttsettingswidget.h"

#include "labpublisher.h"
#include "ui_mqttsettingswidget.h"

MqttSettingsWidget::MqttSettingsWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::MqttSettingsWidget)
{
    ui->setupUi(this);
    LabPublisher *p = LabPublisher::instance();
    // Without a publisher instance the stored settings are the source, so the form still shows
    // what is on file.
    setFields(p ? p->settings() : MqttSettings::load());
    if (p) {
        showStatus(QStringLiteral("info"), p->statusText());
        connect(p, &LabPublisher::statusChanged, this, &MqttSettingsWidget::showStatus);
    }
}

MqttSettingsWidget::~MqttSettingsWidget()
{
    delete ui;
}

MqttSettings MqttSettingsWidget::fromFields() const
{
    MqttSettings s;
    s.enabled = ui->checkBox_mqttEnabled->isChecked();
    // Host, station and CA file are trimmed, while user and password are kept exactly as typed,
    // spaces included.
    s.host = ui->lineEdit_mqttHost->text().trimmed();
    s.port = ui->spinBox_mqttPort->value();
    s.station = ui->lineEdit_mqttStation->text().trimmed();
    s.user = ui->lineEdit_mqttUser->text();
    s.password = ui->lineEdit_mqttPassword->text();
    s.tls = ui->checkBox_mqttTls->isChecked();
    s.caFile = ui->lineEdit_mqttCaFile->text().trimmed();
    return s;
}

void MqttSettingsWidget::setFields(const MqttSettings &s)
{
    ui->checkBox_mqttEnabled->setChecked(s.enabled);
    ui->lineEdit_mqttHost->setText(s.host);
    ui->checkBox_mqttTls->setChecked(s.tls);
    ui->spinBox_mqttPort->setValue(s.port);
    // An empty stored station shows the default station instead, so a later Apply saves that
    // default.
    ui->lineEdit_mqttStation->setText(s.station.isEmpty() ? MqttSettings::defaultStation() : s.station);
    ui->lineEdit_mqttUser->setText(s.user);
    ui->lineEdit_mqttPassword->setText(s.password);
    ui->lineEdit_mqttCaFile->setText(s.caFile);
}

// Only a port equal to the other mode's default is switched. For example, with the plain default
// in the box, ticking TLS sets the TLS default and unticking sets it back, while any other port
// stays as it is.
void MqttSettingsWidget::on_checkBox_mqttTls_toggled(bool on)
{
    // Follow the usual port unless the operator chose another.
    if (on && ui->spinBox_mqttPort->value() == MqttSettings::kDefaultPort)
        ui->spinBox_mqttPort->setValue(MqttSettings::kDefaultTlsPort);
    else if (!on && ui->spinBox_mqttPort->value() == MqttSettings::kDefaultTlsPort)
        ui->spinBox_mqttPort->setValue(MqttSettings::kDefaultPort);
}

void MqttSettingsWidget::on_pushButton_mqttApply_clicked()
{
    const MqttSettings s = fromFields();
    const QString problem = s.problem();
    if (!problem.isEmpty()) {
        showStatus(QStringLiteral("error"), problem);
        return;
    }
    // Saving comes before configure, so the publisher never runs settings that failed to reach the
    // file.
    if (!s.save()) {
        showStatus(QStringLiteral("error"), QStringLiteral("MQTT: cannot write %1").arg(MqttSettings::fileName()));
        return;
    }
    if (LabPublisher *p = LabPublisher::instance()) {
        p->configure(s);
        showStatus(QStringLiteral("info"), p->statusText());
    } else {
        showStatus(QStringLiteral("info"), QStringLiteral("MQTT: saved"));
    }
    emit applied(s);
}

void MqttSettingsWidget::showStatus(const QString &level, const QString &message)
{
    // Any level other than "error" or "warning", such as "info", gets the green colour.
    const char *colour = level == QLatin1String("error") ? "rgb(200,0,0)"
        : level == QLatin1String("warning")             ? "rgb(255,80,0)"
                                                        : "#05553d";
    ui->label_mqttStatus->setStyleSheet(QStringLiteral("color: %1").arg(QLatin1String(colour)));
    ui->label_mqttStatus->setText(message);
}
