#ifndef VOLTARYX_ADMINFORM_H
#define VOLTARYX_ADMINFORM_H

#include <QWidget>

namespace Ui {
class AdminForm;
}

// Switches the channel logs on and off; the state itself lives in the engine.
class AdminForm : public QWidget
{
    Q_OBJECT
public:
    explicit AdminForm(QWidget *parent = nullptr);
    ~AdminForm() override;

signals:
    void logEnable();
    void logDisable();
    void closeAdminForm();

private slots:
    void on_pushButton_logEnable_clicked();
    void on_pushButton_logDisable_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Ui::AdminForm *ui;
};

#endif
