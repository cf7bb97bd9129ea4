#ifndef VOLTARYX_QUERYFORM_H
#define VOLTARYX_QUERYFORM_H

#include "reportrow.h"

#include <QList>
#include <QWidget>

class MainFuncHandler;
class QTableWidgetItem;

namespace Ui {
class QueryForm;
}

// The finished runs of every channel, one row per channel: stepped through
// entry by entry ("previous", "next", "head") or run by run ("goto").
// Reads the channel data files once, when it is created.
class QueryForm : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kColumns = 12;

    QueryForm(QWidget *parent, quint16 channelCount);
    ~QueryForm() override;

    quint32 currentOffset() const { return offset; }
    quint16 runGroups() const { return maxDataGroup; }
    quint32 entryCount(int ch) const { return (ch >= 0 && ch < kHistorySlots) ? maxdataItem[ch] : 0; }

    // The "general form" of the run view without an exponent.
    static QString shortNumber(double value);

signals:
    void windowClose();

private slots:
    void on_pushButton_queryPrevious_clicked();
    void on_pushButton_queryNext_clicked();
    void on_pushButton_queryHead_clicked();
    void on_pushButton_queryGoto_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void initTable();
    void loadData();
    void showEntries(quint32 k);
    void showRun(quint32 n);
    // Appends a row of empty cells with the channel cell filled.
    int appendRow(int ch);
    void setCell(int row, int column, const QString &text);
    void styleRow(int row);
    void fitRows();
    void showStatus(const QString &text);
    void showEntryStatus();

    Ui::QueryForm *ui;
    MainFuncHandler *engine = nullptr;
    quint16 channelCount = 0;
    QList<HistoryRecord> history[kHistorySlots];
    quint16 maxDataGroup = 0;
    quint32 maxdataItem[kHistorySlots] = {};
    quint32 offset = 0;
};

#endif
