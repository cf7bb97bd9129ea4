#ifndef VOLTARYX_SETDIYNAMEFORM_H
#define VOLTARYX_SETDIYNAMEFORM_H

#include <QString>
#include <QWidget>

namespace Ui {
class SetDiyNameForm;
}

// Edits the names of the three DIY functions.
class SetDiyNameForm : public QWidget
{
    Q_OBJECT
public:
    SetDiyNameForm(QWidget *parent, const QString &name1, const QString &name2, const QString &name3);
    ~SetDiyNameForm() override;

    // The first character a name may not hold (the separators of the names
    // and data files, and line breaks), or a null QChar.
    static QChar illegalCharacter(const QString &name);

signals:
    void sendDiyName(QString &diy1Name, QString &diy2Name, QString &diy3Name);
    void windowClose();

public slots:
    // Whoever stores the names says whether they were saved.
    void showSaveResult(bool saved);

private slots:
    void on_pushButton_change_clicked();
    void on_pushButton_cancel_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Ui::SetDiyNameForm *ui;
    QString diy1Name;
    QString diy2Name;
    QString diy3Name;
};

#endif
