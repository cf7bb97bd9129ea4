/*
 * Sends the tester a clock line built from the PC's current time and waits for it to come back
 * unchanged. A press stamps the time, builds and stores the line, resets the receive buffer and
 * the confirmed flag, then emits the line unless the link check reports the link closed. Incoming
 * text is buffered and split into whole lines. The first line equal to the sent one confirms the
 * sync and shows the synced time.
 */
#include "formsynctime.h"

#include "protocol.h"
#include "servicelog.h"
#include "ui_formsynctime.h"

#include <QCloseEvent>
#include <QDebug>

FormSyncTime::FormSyncTime(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FormSyncTime)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::Dialog);
}

FormSyncTime::~FormSyncTime()
{
    delete ui;
}

QString FormSyncTime::clockLine(const QDateTime &t)
{
    const QDate d = t.date();
    const QTime c = t.time();
    // Each field but the year is padded to two digits, so month 3 becomes "03"; the year is padded
    // to four.
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    const QString body = QStringLiteral("FFFY%1M%2D%3H%4m%5s%6")
                             .arg(d.year(), 4, 10, QLatin1Char('0'))
                             .arg(two(d.month()), two(d.day()), two(c.hour()), two(c.minute()), two(c.second()));
    return frameBody(body);
}

void FormSyncTime::on_pushButton_syncTime_clicked()
{
    syncTime = QDateTime::currentDateTime();
    year = quint16(syncTime.date().year());
    month = quint8(syncTime.date().month());
    day = quint8(syncTime.date().day());
    hour = quint8(syncTime.time().hour());
    minute = quint8(syncTime.time().minute());
    second = quint8(syncTime.time().second());
    syncCmd = clockLine(syncTime);
    received.clear();
    confirmed = false;
    // With no link check set, the line is always emitted.
    if (linkOpen && !linkOpen()) {
        ui->label_syncInfo->setText(tr("同步时间失败!"));
        return;
    }
    ui->label_syncInfo->clear();
    emit syncTimeSendCmd(syncCmd);
    qCDebug(lcService) << "+++++++++++++++++++++++++";
    qCDebug(lcService) << "send sync time Cmd : " << syncCmd;
}

// The echo may arrive in pieces: only whole lines are compared, and
// nothing counts before a line was sent.
void FormSyncTime::handleSyncTimeReceiveInfo(QString info)
{
    qCDebug(lcService) << "----------------------";
    qCDebug(lcService) << "receive info : " << info;
    qCDebug(lcService) << "send cmd     : " << syncCmd;
    qCDebug(lcService) << "+++++++++++++++++++++++++";
    if (syncCmd.isEmpty() || confirmed)
        return;
    received += info;
    for (int lf = received.indexOf(QLatin1Char('\n')); lf >= 0; lf = received.indexOf(QLatin1Char('\n'))) {
        const QString line = received.left(lf + 1);
        received.remove(0, lf + 1);
        if (line == syncCmd) {
            confirmed = true;
            received.clear();
            ui->label_syncInfo->setText(tr("同步成功! ") + syncTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
            return;
        }
            // A whole line that differs shows the failure text, but later lines are still
            // compared.
            ui->label_syncInfo->setText(tr("同步时间失败!"));
    }
    // A line never ends in this much text.
    if (received.size() > 4 * syncCmd.size())
        received.clear();
}

void FormSyncTime::on_pushButton_cancel_clicked()
{
    emit syncTimeFormQuit();
}

void FormSyncTime::closeEvent(QCloseEvent *event)
{
    emit syncTimeFormQuit();
    QWidget::closeEvent(event);
}
