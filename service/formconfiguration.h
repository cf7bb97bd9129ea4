/*
 * Declares the system-set window. It emits the checked channel count and poll period, the two
 * login successes and its own close. Its bounds are public, so callers can apply the same limits.
 */
#ifndef VOLTARYX_FORMCONFIGURATION_H
#define VOLTARYX_FORMCONFIGURATION_H

#include <QWidget>

namespace Ui {
class FormConfiguration;
}

// The system-set window: channel count, poll period, and the logins to the
// channel-number and calibration windows.
class FormConfiguration : public QWidget
{
    Q_OBJECT
public:
    // Channel-count bounds: 1 to 99 inclusive, matching the warning text.
    static constexpr int kMinChannels = 1;
    static constexpr int kMaxChannels = 99;
    // Poll-period bounds in ms. They are checked before the value is narrowed to quint16, and
    // 65000 fits that range.
    static constexpr int kMinPeriodMs = 30;
    static constexpr int kMaxPeriodMs = 65000;

    explicit FormConfiguration(QWidget *parent = nullptr);
    ~FormConfiguration() override;

signals:
    void formConfigurationClose();
    void setMaxChannelValue(int value);
    void setSerialSpeed(quint16 value);
    void loginSetChannelSuccess();
    void loginAdjustSuccess();

public slots:
    void clicked_setChannelNum_LineEdit();
    void clicked_dataAjust_LineEdit();

private slots:
    void on_pushButton_setMaxChannelValue_clicked();
    void on_pushButton_setSerialSpeed_clicked();
    void on_pushButton_setChannelNum_clicked();
    void on_pushButton_dataAdjust_clicked();
    void on_comboBox_language_activated(int index);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Ui::FormConfiguration *ui;
};

#endif
