/*
 * Edits the names of three DIY functions. The names given at construction fill the edits. A press
 * on change checks each name for forbidden characters and emits all three, and the owner reports
 * the save through showSaveResult. Cancel and a frame close both emit windowClose.
 */
#include "setdiynameform.h"

#include "servicelog.h"
#include "ui_setdiynameform.h"

#include <QCloseEvent>
#include <QDebug>

SetDiyNameForm::SetDiyNameForm(QWidget *parent, const QString &name1, const QString &name2, const QString &name3)
    : QWidget(parent)
    , ui(new Ui::SetDiyNameForm)
    , diy1Name(name1)
    , diy2Name(name2)
    , diy3Name(name3)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::Dialog);
    ui->textEdit_inputDiy1Name->setPlainText(diy1Name);
    ui->textEdit_inputDiy2Name->setPlainText(diy2Name);
    ui->textEdit_inputDiy3Name->setPlainText(diy3Name);
}

SetDiyNameForm::~SetDiyNameForm()
{
    delete ui;
}

QChar SetDiyNameForm::illegalCharacter(const QString &name)
{
    // Characters are checked in this array's order, not the text's, so "a/b^" reports '^'. No hit
    // returns a null QChar.
    static const QChar forbidden[] = {QLatin1Char('^'), QLatin1Char(','), QLatin1Char('+'), QLatin1Char('/'),
                                      QLatin1Char('\n'), QLatin1Char('\r'), QChar(QChar::LineSeparator),
                                      QChar(QChar::ParagraphSeparator)};
    for (const QChar c : forbidden) {
        if (name.contains(c))
            return c;
    }
    return QChar();
}

static QString shownCharacter(QChar c)
{
    // Line breaks and both Unicode separators print as the two characters \n, so the message keeps
    // to one line.
    if (c == QLatin1Char('\n') || c == QChar(QChar::LineSeparator) || c == QChar(QChar::ParagraphSeparator))
        return QStringLiteral("\\n");
    if (c == QLatin1Char('\r'))
        return QStringLiteral("\\r");
    return QString(c);
}

void SetDiyNameForm::on_pushButton_change_clicked()
{
    QString names[3] = {ui->textEdit_inputDiy1Name->toPlainText(), ui->textEdit_inputDiy2Name->toPlainText(),
                        ui->textEdit_inputDiy3Name->toPlainText()};
    // Names are checked from first to third. Only the first bad one is reported, and then nothing
    // is emitted.
    for (int i = 0; i < 3; ++i) {
        const QChar bad = illegalCharacter(names[i]);
        if (!bad.isNull()) {
            ui->label_message->setText(
                tr("DIY function %1 can't enter illegal characters %2 !").arg(i + 1).arg(shownCharacter(bad)));
            return;
        }
    }
    qCDebug(lcService) << "diyname - 1 : " << names[0] << "  diyname - 2 : " << names[1] << "  diyname - 3 : " << names[2];
    ui->label_message->clear();
    emit sendDiyName(names[0], names[1], names[2]);
}

void SetDiyNameForm::showSaveResult(bool saved)
{
    // Only a successful save updates the stored names, which are read again from the edits.
    if (saved) {
        diy1Name = ui->textEdit_inputDiy1Name->toPlainText();
        diy2Name = ui->textEdit_inputDiy2Name->toPlainText();
        diy3Name = ui->textEdit_inputDiy3Name->toPlainText();
        ui->label_message->setText(tr("DIY function name modify success!"));
    } else {
        ui->label_message->setText(tr("DIY function name modify fail!"));
    }
}

void SetDiyNameForm::on_pushButton_cancel_clicked()
{
    emit windowClose();
}

void SetDiyNameForm::closeEvent(QCloseEvent *event)
{
    emit windowClose();
    QWidget::closeEvent(event);
}
