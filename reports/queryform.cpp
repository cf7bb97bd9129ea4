/*
 * Shows one row per channel from history loaded once in the constructor, in two views: showEntries
 * lists entry k of each channel, counted across its records, and showRun lists the first entry of
 * run n. The previous, next and head buttons move offset and redraw with showEntries; goto shows a
 * run and then sets offset from the entries before it. Each row is made by appendRow, filled with
 * setCell and then styled by styleRow, in that order, because styleRow reads the function text.
 * countEntries supplies the limits: maxdataItem[0] bounds offset and maxDataGroup bounds goto.
 */
#include "queryform.h"

#include "mainfunchandler.h"
#include "ui_queryform.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <cmath>

namespace {

const QString kHeaderStyle = QStringLiteral("QHeaderView::section{background:rgba(192, 192, 192, 255);}");
const QColor kDischargeColour(0, 170, 0);
const QColor kChargeColour(255, 0, 0);
const QColor kOddRowColour(236, 236, 236);

QFont cellFont()
{
    return QFont(QStringLiteral("Times"), 10, 87);
}

// Zero and negative values show as an empty cell; 12.3456 with three decimals gives "12.346".
QString valueText(double v, int decimals)
{
    return v > 0.0 ? QString::number(v, 'f', decimals) : QString();
}

} // namespace

// Capping the count at kHistorySlots - 1 keeps channel numbers 1..channelCount inside the
// per-channel arrays, whose slot 0 holds no channel.
QueryForm::QueryForm(QWidget *parent, quint16 count)
    : QWidget(parent, Qt::Dialog)
    , ui(new Ui::QueryForm)
    , engine(new MainFuncHandler(this))
    , channelCount(std::min<quint16>(count, kHistorySlots - 1))
{
    ui->setupUi(this);
    setWindowTitle(tr("QB-RN47KT2W90-history query form"));
    // The validator allows at most five digits, so goto never sees a number above 99999; an empty
    // field is still accepted.
    ui->lineEdit_queryGoto->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), this));

    initTable();
    engine->takeNotices(); // the main window's engine speaks of its start
    loadData();
    showEntries(0);
    // A data file shown only in part says so here too.
    QStringList notices;
    // Notices gathered while loading are joined with "; " into the status line; when there are
    // none, the success text is shown.
    for (const MainFuncHandler::Notice &n : engine->takeNotices())
        notices << n.message;
    showStatus(notices.isEmpty() ? tr("updata success!") : notices.join(QStringLiteral("; ")));
    show();
}

QueryForm::~QueryForm()
{
    delete ui;
}

void QueryForm::closeEvent(QCloseEvent *event)
{
    event->accept();
    emit windowClose();
}

void QueryForm::initTable()
{
    static const char *const headers[kColumns] = {
        QT_TR_NOOP("channal"), QT_TR_NOOP("function"), "procedure", "charge vol(V)", "charge cur(A)", "discharge vol(V)",
        "discharge cur(A)", "start time", "stop time", "run time(H/m)", "capacity(AH)",
        "internal resistance(mΩ)"};
    static const int widths[kColumns] = {50, 100, 80, 100, 100, 100, 100, 100, 100, 100, 80, 80};
    QTableWidget *t = ui->tableWidget;
    t->setColumnCount(kColumns);
    // The style's minimum would widen the narrow channel column.
    t->horizontalHeader()->setMinimumSectionSize(20);
    QStringList labels;
    for (const char *h : headers)
        labels << tr(h);
    t->setHorizontalHeaderLabels(labels);
    for (int c = 0; c < kColumns; ++c)
        t->setColumnWidth(c, widths[c]);
    t->horizontalHeader()->setStretchLastSection(true);
    t->horizontalHeader()->setStyleSheet(kHeaderStyle);
    t->verticalHeader()->hide();
    // A view of stored runs: nothing here writes back.
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void QueryForm::loadData()
{
    for (int ch = 1; ch <= channelCount; ++ch)
        history[ch] = engine->loadHistory(ch);
    const quint32 groups = countEntries(history, channelCount, maxdataItem);
    // maxDataGroup is a quint16, so a run count above 65535 is held at 65535 rather than wrapping.
    maxDataGroup = quint16(std::min<quint32>(groups, 0xFFFF));
    for (int ch = 1; ch <= channelCount; ++ch)
        qCDebug(lcReports) << "query form maxdataItem[" << ch << "] :" << maxdataItem[ch];
    qCDebug(lcReports) << "query form maxdataItem[0] : " << maxdataItem[0];
    qCDebug(lcReports) << "query form maxDataGroup : " << maxDataGroup;
}

int QueryForm::appendRow(int ch)
{
    QTableWidget *t = ui->tableWidget;
    const int row = t->rowCount();
    t->insertRow(row);
    // Every cell exists, so a channel without runs is styled like the others.
    for (int c = 0; c < kColumns; ++c)
        t->setItem(row, c, new QTableWidgetItem);
    setCell(row, 0, QStringLiteral("CH-%1").arg(ch));
    return row;
}

void QueryForm::setCell(int row, int column, const QString &text)
{
    ui->tableWidget->item(row, column)->setText(text);
}

void QueryForm::showEntries(quint32 k)
{
    for (int ch = 1; ch <= channelCount; ++ch) {
        const int row = appendRow(ch);
        int r = 0;
        int j = 0;
        // k counts entries across the channel's records in list order; when the channel holds
        // fewer than k+1 entries, the row keeps only its channel cell.
        if (findEntry(history[ch], k, r, j)) {
            const HistoryRecord &h = history[ch].at(r);
            const DevWorkData &e = h.devWorkData.at(j);
            setCell(row, 1, functionText(h.funcName));
            // Two entries make one procedure number, right-aligned in four places: j of 0 or 1
            // gives "   1", and j of 2 or 3 gives "   2".
            const QString number = QStringLiteral("%1").arg(j / 2 + 1, 4);
            if (e.recSubFunc == 1)
                setCell(row, 2, number + QStringLiteral("-charge"));
            else if (e.recSubFunc == 2)
                setCell(row, 2, number + QStringLiteral("-discharge"));
            setCell(row, 3, valueText(h.chargingVol, 3));
            setCell(row, 4, valueText(h.chargingCur, 2));
            setCell(row, 5, valueText(h.dischargingVol, 3));
            setCell(row, 6, valueText(h.dischargingCur, 2));
            setCell(row, 7, h.startTimeText);
            setCell(row, 8, h.endTimeText);
            // Hours take three places and minutes two, with a leading zero: 5 h 7 min reads "
            // 5h07".
            setCell(row, 9, QStringLiteral("%1h%2").arg(e.recHour, 3).arg(e.recMinute, 2, 10, QLatin1Char('0')));
            setCell(row, 10, QStringLiteral("%1").arg(e.recCap, 6, 'f', 2));
            setCell(row, 11, QStringLiteral("%1").arg(e.recRes, 6, 'f', 2));
        }
        styleRow(row);
    }
    fitRows();
}

void QueryForm::showRun(quint32 n)
{
    for (int ch = 1; ch <= channelCount; ++ch) {
        const int row = appendRow(ch);
        const QList<HistoryRecord> &records = history[ch];
        // n is a 1-based run number; a channel with fewer runs than n keeps an empty row.
        if (n >= 1 && n <= quint32(records.size())) {
            const HistoryRecord &h = records.at(int(n - 1));
            setCell(row, 1, functionText(h.funcName));
            setCell(row, 3, valueText(h.chargingVol, 3));
            setCell(row, 4, valueText(h.chargingCur, 2));
            setCell(row, 5, valueText(h.dischargingVol, 3));
            setCell(row, 6, valueText(h.dischargingCur, 2));
            setCell(row, 7, h.startTimeText);
            setCell(row, 8, h.endTimeText);
            if (!h.devWorkData.isEmpty()) {
                const DevWorkData &e = h.devWorkData.first();
                if (e.recSubFunc == 1)
                    setCell(row, 2, QStringLiteral("1-charge"));
                else if (e.recSubFunc == 2)
                    setCell(row, 2, QStringLiteral("1-discharge"));
                // Here the minutes carry no padding, so 5 h 7 min reads "  5h7"; only the first
                // entry of the run is shown, always numbered 1.
                setCell(row, 9, QStringLiteral("%1h%2").arg(e.recHour, 3).arg(e.recMinute));
                setCell(row, 10, shortNumber(e.recCap));
                setCell(row, 11, shortNumber(e.recRes));
            }
        }
        styleRow(row);
    }
    fitRows();
}

// The columns keep their widths; a time that does not fit wraps onto a
// second line instead of being cut.
void QueryForm::fitRows()
{
    ui->tableWidget->resizeRowsToContents();
}

QString QueryForm::shortNumber(double value)
{
    // Two significant digits: 3.14159 gives "3.1", while 143.25 gives "1.4e+02", which falls
    // through to rounding and gives "143"; 99.6 gives "1e+02" and so "100".
    const QString general = QString::number(value, 'g', 2);
    if (!general.contains(QLatin1Char('e')))
        return general;
    // From 100 up the general form switches to an exponent: whole units
    // read better and lose nothing an operator needs.
    return QString::number(std::round(value), 'f', 0);
}

void QueryForm::styleRow(int row)
{
    QTableWidget *t = ui->tableWidget;
    for (int c = 0; c < kColumns; ++c)
        t->item(row, c)->setTextAlignment(Qt::AlignCenter);
    t->item(row, 1)->setFont(cellFont());
    // The colouring keys on the function column, so setCell must have written it before this runs;
    // a row left empty gets only alignment, font and shading.
    const QString func = t->item(row, 1)->text();
    const bool discharge = func == QLatin1String("discharge");
    if (discharge || func == QLatin1String("charge")) {
        const QColor colour = discharge ? kDischargeColour : kChargeColour;
        for (int c : {1, 8, 9, 10})
            t->item(row, c)->setForeground(colour);
        for (int c : {9, 10})
            t->item(row, c)->setFont(cellFont());
    }
    // Odd rows are shaded grey except the function cell, which stays white.
    if (row % 2 == 1) {
        for (int c = 0; c < kColumns; ++c)
            t->item(row, c)->setBackground(kOddRowColour);
        t->item(row, 1)->setBackground(Qt::white);
    }
}

void QueryForm::showStatus(const QString &text)
{
    ui->label_queryInfo->setText(text);
}

void QueryForm::showEntryStatus()
{
    // offset counts from 0, so the first entry is reported as 1; the quint64 keeps offset + 1 from
    // wrapping.
    showStatus(tr("current data is the previous[%1]times!").arg(quint64(offset) + 1, 3));
}

void QueryForm::on_pushButton_queryPrevious_clicked()
{
    // Stepping back stops at the last entry of the channel with the most entries: with
    // maxdataItem[0] of 5, offsets run 0 to 4, and a press at 4 only shows the message.
    if (quint64(offset) + 1 >= maxdataItem[0]) {
        showStatus(tr("forward query has reached the end point!"));
        return;
    }
    ++offset;
    // The rows are cleared first because showEntries appends one row per channel.
    ui->tableWidget->setRowCount(0);
    showEntries(offset);
    showEntryStatus();
}

void QueryForm::on_pushButton_queryNext_clicked()
{
    // At offset 0 the press does nothing, not even a status message.
    if (offset == 0)
        return;
    --offset;
    ui->tableWidget->setRowCount(0);
    showEntries(offset);
    showEntryStatus();
}

void QueryForm::on_pushButton_queryHead_clicked()
{
    offset = 0;
    ui->tableWidget->setRowCount(0);
    showEntries(offset);
    showEntryStatus();
}

void QueryForm::on_pushButton_queryGoto_clicked()
{
    // toUInt returns 0 for empty or non-numeric text, so those cases land in the minimum-value
    // branch.
    quint32 n = ui->lineEdit_queryGoto->text().trimmed().toUInt();
    if (n == 0) {
        showStatus(tr("can't input 0, already auto change minimum value 1 !"));
        ui->lineEdit_queryGoto->setText(QStringLiteral("1"));
        n = 1;
    }
    // Goto is bounded by the most runs of any channel, so a channel with fewer runs shows an empty
    // row for that n.
    if (n > maxDataGroup) {
        showStatus(tr("input value over upper limit, please input data in the <1-%1> range !")
                       .arg(maxDataGroup, 3));
        ui->lineEdit_queryGoto->clear();
        return;
    }
    showRun(n);
    // offset becomes one past the most entries any channel holds before run n. For n = 3, a
    // channel with runs of 2 and 4 entries counts 6, and one with a single 3-entry run counts 3,
    // so offset is 7.
    quint32 most = 0;
    for (int ch = 1; ch <= channelCount; ++ch) {
        quint32 entries = 0;
        const int runs = std::min<int>(int(n - 1), history[ch].size());
        for (int i = 0; i < runs; ++i)
            entries += quint32(history[ch].at(i).devWorkData.size());
        most = std::max(most, entries);
    }
    offset = most + 1;
}
