/*
 * Checks two passwords against stored digests. A match emits loginAdmin or loginSyncTime and hides
 * the window; a miss leaves it open. Both cancel buttons and a frame close emit cancelAdmin.
 */
#include "adminloginform.h"

#include "servicepasswords.h"
#include "ui_adminloginform.h"

#include <QCloseEvent>

AdminLoginForm::AdminLoginForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::AdminLoginForm)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::Dialog);
}

AdminLoginForm::~AdminLoginForm()
{
    delete ui;
}

void AdminLoginForm::on_pushButton_login_clicked()
{
    const bool match = ServicePasswords::isAdminPassword(ui->lineEdit_passwd->text());
    // The field is cleared on a match and on a miss alike, so a typed password never stays in it.
    ui->lineEdit_passwd->clear();
    if (match) {
        emit loginAdmin();
        hide();
    }
}

void AdminLoginForm::on_pushButton_syncTimeLogin_clicked()
{
    const bool match = ServicePasswords::isServicePassword(ui->lineEdit_syncTimePassword->text());
    ui->lineEdit_syncTimePassword->clear();
    if (match) {
        emit loginSyncTime();
        hide();
    }
}

void AdminLoginForm::on_pushButton_cancel_clicked()
{
    emit cancelAdmin();
}

void AdminLoginForm::on_pushButton_syncTimeCancel_clicked()
{
    emit cancelAdmin();
}

void AdminLoginForm::closeEvent(QCloseEvent *event)
{
    emit cancelAdmin();
    QWidget::closeEvent(event);
}
