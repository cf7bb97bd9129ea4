#ifndef VOLTARYX_FORMSYNCTIME_H
#define VOLTARYX_FORMSYNCTIME_H

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>

namespace Ui {
class FormSyncTime;
}

// Sets the tester's clock to the PC's with one broadcast line and shows
// whether the tester echoed it.
class FormSyncTime : public QWidget
{
    Q_OBJECT
public:
    explicit FormSyncTime(QWidget *parent = nullptr);
    ~FormSyncTime() override;

    // The clock line for a moment, framed as a command.
    static QString clockLine(const QDateTime &t);
    // Tells whether the link is open; with it closed a press fails at once.
    void setLinkCheck(std::function<bool()> check) { linkOpen = std::move(check); }

signals:
    void syncTimeSendCmd(QString info);
    void syncTimeFormQuit();

public slots:
    void handleSyncTimeReceiveInfo(QString info);

private slots:
    void on_pushButton_syncTime_clicked();
    void on_pushButton_cancel_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Ui::FormSyncTime *ui;
    QDateTime syncTime;
    quint16 year = 0;
    quint8 month = 0;
    quint8 day = 0;
    quint8 hour = 0;
    quint8 minute = 0;
    quint8 second = 0;
    QString syncCmd;
    // Text received since the last send, not yet a whole line.
    QString received;
    bool confirmed = false;
    std::function<bool()> linkOpen;
};

#endif
