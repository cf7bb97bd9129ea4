/*
 * Shows the administrator's log switch. Each button writes its choice on the label and emits the
 * matching signal. Closing by the frame emits closeAdminForm before the base close handling.
 */
#include "adminform.h"

#include "ui_adminform.h"

#include <QCloseEvent>

AdminForm::AdminForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::AdminForm)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::Dialog);
}

AdminForm::~AdminForm()
{
    delete ui;
}

void AdminForm::on_pushButton_logEnable_clicked()
{
    ui->label_info->setText(tr("日志已打开!"));
    emit logEnable();
}

void AdminForm::on_pushButton_logDisable_clicked()
{
    ui->label_info->setText(tr("日志已关闭!"));
    emit logDisable();
}

void AdminForm::closeEvent(QCloseEvent *event)
{
    emit closeAdminForm();
    QWidget::closeEvent(event);
}
