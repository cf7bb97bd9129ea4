#ifndef VOLTARYX_MQTTSETTINGSWIDGET_H
#define VOLTARYX_MQTTSETTINGSWIDGET_H

#include "mqttsettings.h"

#include <QWidget>

namespace Ui {
class MqttSettingsWidget;
}

// The lab broker settings of the system-set window. Apply stores them and
// reconfigures the program's publisher; its state shows below.
class MqttSettingsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MqttSettingsWidget(QWidget *parent = nullptr);
    ~MqttSettingsWidget() override;

    MqttSettings fromFields() const;
    void setFields(const MqttSettings &s);

signals:
    void applied(MqttSettings settings);

private slots:
    void on_pushButton_mqttApply_clicked();
    void on_checkBox_mqttTls_toggled(bool on);

private:
    void showStatus(const QString &level, const QString &message);

    Ui::MqttSettingsWidget *ui;
};

#endif
