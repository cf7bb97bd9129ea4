/*
 * Declares the channel-renumbering window. It emits setChannelNum with the checked current and
 * target numbers, and windowSetChannelClose when it is closed by the frame.
 */
#ifndef VOLTARYX_SETCHANNELFORM_H
#define VOLTARYX_SETCHANNELFORM_H

#include <QWidget>

namespace Ui {
class SetChannelForm;
}

// Asks for a channel's current number and its new one.
class SetChannelForm : public QWidget
{
    Q_OBJECT
public:
    explicit SetChannelForm(QWidget *parent = nullptr);
    ~SetChannelForm() override;

signals:
    void setChannelNum(quint8 current, quint8 target);
    void windowSetChannelClose();

private slots:
    void on_pushButton_setChannelNum_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Ui::SetChannelForm *ui;
};

#endif
