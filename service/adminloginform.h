#ifndef VOLTARYX_ADMINLOGINFORM_H
#define VOLTARYX_ADMINLOGINFORM_H

#include <QWidget>

namespace Ui {
class AdminLoginForm;
}

// Two logins: the administrator's (log switch) and the service one (clock).
class AdminLoginForm : public QWidget
{
    Q_OBJECT
public:
    explicit AdminLoginForm(QWidget *parent = nullptr);
    ~AdminLoginForm() override;

signals:
    void loginAdmin();
    void cancelAdmin();
    void loginSyncTime();

private slots:
    void on_pushButton_login_clicked();
    void on_pushButton_cancel_clicked();
    void on_pushButton_syncTimeLogin_clicked();
    void on_pushButton_syncTimeCancel_clicked();

protected:
    // Closing by the frame counts as cancel, so the window is released.
    void closeEvent(QCloseEvent *event) override;

private:
    Ui::AdminLoginForm *ui;
};

#endif
