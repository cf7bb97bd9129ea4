#ifndef VOLTARYX_FORMMAKEPDF_H
#define VOLTARYX_FORMMAKEPDF_H

#include "reportrow.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class MainFuncHandler;

namespace Ui {
class FormMakePDF;
}

// The newest procedure entry of every channel's newest run, as a table and
// as a PDF report. Reads the channel data files once, when it is created.
class FormMakePDF : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kColumns = 7;

    FormMakePDF(QWidget *parent, quint16 channelCount);
    ~FormMakePDF() override;

    // The rows of the report: the header row, then one per channel.
    QList<QStringList> reportRows() const;
    quint32 runGroups() const { return maxDataGroup; }
    quint32 entryCount(int ch) const { return (ch >= 0 && ch < kHistorySlots) ? maxdataItem[ch] : 0; }

signals:
    void closeFormMakePDF();

private slots:
    void on_pushButton_outputPdf_clicked();
    void on_pushButton_cancel_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void initTable();
    void loadData();
    void fillTable();

    Ui::FormMakePDF *ui;
    MainFuncHandler *engine = nullptr;
    quint16 channelCount = 0;
    QList<HistoryRecord> history[kHistorySlots];
    quint32 maxDataGroup = 0;
    quint32 maxdataItem[kHistorySlots] = {};
    QString reportFolder;
};

#endif
