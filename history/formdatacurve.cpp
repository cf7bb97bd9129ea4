#include "formdatacurve.h"
#include "ui_formdatacurve.h"

#include "filedialogs.h"
#include "historyreader.h"
#include "mychartview.h"
#include "mylineseries.h"

#include <QChart>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLegend>
#include <QLegendMarker>
#include <QMessageBox>
#include <QProgressBar>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>

FormDataCurve::FormDataCurve(QWidget *parent, quint16 maxChannel)
    : QWidget(parent)
    , ui(new Ui::FormDataCurve)
    , maxChannel(qMin<quint16>(maxChannel, 99))
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Curve View"));
    setWindowFlags(windowFlags() | Qt::Dialog);

    chart = new MyChartView(ui->widget);
    auto *chartLayout = new QVBoxLayout(ui->widget);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->addWidget(chart);

    bar = new QProgressBar(ui->widget_progressBar);
    bar->setMinimum(0);
    auto *barLayout = new QVBoxLayout(ui->widget_progressBar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->addWidget(bar);
    bar->hide();

    ui->textEdit_operateInfomation->setReadOnly(true);
    ui->radioButton_all->setChecked(true);
    ui->widget_operateInfo->hide();
    show();
    ui->label_7->hide();
    ui->label_processNum->hide();
    ui->label_message->setText(QStringLiteral("If you want to obtain the complete data curve, please maintain the communication state while the device is running!"));

    for (int ch = 1; ch <= 99; ++ch) {
        checkBoxes[ch] = findChild<QCheckBox *>(QStringLiteral("checkBox_%1").arg(ch));
        checkBoxes[ch]->setChecked(ch <= this->maxChannel);
        checkBoxes[ch]->hide();
    }

    HistoryReader::resetLiveCache();
    followNewest = true;
    auto makeTimer = [this](int ms, bool single, void (FormDataCurve::*slot)()) {
        auto *t = new QTimer(this);
        t->setInterval(ms);
        t->setSingleShot(single);
        connect(t, &QTimer::timeout, this, slot);
        return t;
    };
    liveTimer = makeTimer(kLiveMs, false, &FormDataCurve::sysTimeHandler);
    hideTimer = makeTimer(kVisibilityMs, false, &FormDataCurve::refreshHideSeriesTimeHandler);
    tableTimer = makeTimer(kLiveTableMs, false, &FormDataCurve::checkPlotEndInfo);
    loadTimer = makeTimer(kLoaderMs, true, &FormDataCurve::getSqlDataAndPlotHandler);
    navTimer = makeTimer(kNavigationMs, true, &FormDataCurve::enableQueryButtonHandler);
    liveTimer->start();
    hideTimer->start();
    tableTimer->start();
}

FormDataCurve::~FormDataCurve()
{
    liveTimer->stop();
    loadTimer->stop();
    delete ui;
    // The window's own readers go with it; the recorder's stay untouched.
    HistoryReader::releaseConnections();
}

void FormDataCurve::closeEvent(QCloseEvent *event)
{
    emit windowClose();
    QWidget::closeEvent(event);
}

void FormDataCurve::on_pushButton_close_clicked()
{
    emit windowClose();
}

// ---------------------------------------------------------------- live

void FormDataCurve::sysTimeHandler()
{
    for (int ch = 1; ch <= maxChannel; ++ch) {
        SqlChannelInfo &pub = sqlChannelInfoList[ch];
        if (!pub.tableChanged || channelLocked[ch] || historyMode)
            continue;
        // A new run or procedure starts its curve afresh.
        if (liveCounters[ch] != 0 || chart->voltageSeries(ch)->count() > 0) {
            chart->clearChannel(quint16(ch));
            liveCounters[ch] = 0;
        }
        pub.tableChanged = 0;
    }
    QVector<SaveData> rows;
    for (int ch = 1; ch <= maxChannel; ++ch) {
        checkBoxes[ch]->setVisible(chart->voltageSeries(ch)->count() > 0);
        chart->releaseHover(quint16(ch));
        if (historyMode || channelLocked[ch] || !checkBoxes[ch]->isChecked())
            continue;
        const int result = HistoryReader::readLive(quint16(ch), liveCounters[ch], kLiveRowsPerTick, rows);
        if (result == 1) {
            noNewData[ch] = true;
        } else if (result == 0) {
            drawLiveRows(quint16(ch), rows);
            noNewData[ch] = false;
        }
    }
}

// Draws the rows that do not go back in time; every row read moves the
// counter on, drawn or not, so an out-of-order row cannot stall a channel.
void FormDataCurve::drawLiveRows(quint16 ch, const QVector<SaveData> &rows)
{
    MyLineSeries *vol = chart->voltageSeries(ch);
    const bool empty = vol->count() == 0;
    quint64 lastT = empty ? 0 : quint64(vol->at(vol->count() - 1).x() * 60.0);
    QVector<SaveData> draw;
    for (const SaveData &r : rows) {
        if ((empty && draw.isEmpty()) || r.tim >= lastT) {
            draw.append(r);
            lastT = r.tim;
        }
        liveCounters[ch] = r.id + 1;
    }
    if (draw.isEmpty())
        return;
    ui->label_state->setText(QStringLiteral("Drawing curves ..."));
    if (draw.size() == 1) {
        const SaveData &r = draw.first();
        chart->adjustVolAxis(r.vol);
        chart->adjustCurAxis(r.cur);
        chart->adjustCapAxis(r.cap);
        chart->addPoint(ch, quint32(qMin<quint64>(r.tim, UINT_MAX)), r.vol, r.cur, r.cap);
    } else {
        chart->addPoints(ch, draw);
    }
    liveRows[ch] = draw.last();
    chart->setLookupNames(ch, sqlChannelInfoList[ch]);
}

void FormDataCurve::checkPlotEndInfo()
{
    for (int ch = 1; ch <= maxChannel; ++ch) {
        const SqlChannelInfo &pub = sqlChannelInfoList[ch];
        SqlChannelInfo &n = liveNames[ch];
        if (pub.workState == 1) {
            n.connectionName = pub.connectionName;
            n.databaseName = pub.databaseName;
            n.tableName = pub.tableName;
        } else {
            n.connectionName.clear();
            n.databaseName.clear();
            n.tableName.clear();
        }
    }
    if (plotting)
        return;
    for (int ch = 1; ch <= maxChannel; ++ch)
        if (!checkBoxes[ch]->isHidden() && !noNewData[ch])
            return;
    ui->label_state->setText(QStringLiteral("data curve"));
}

void FormDataCurve::refreshHideSeriesTimeHandler()
{
    QtCharts::QLegend *legend = chart->chart()->legend();
    for (int ch = 1; ch <= maxChannel; ++ch) {
        const bool on = checkBoxes[ch]->isChecked();
        for (MyLineSeries *s : {chart->voltageSeries(quint16(ch)), chart->currentSeries(quint16(ch)), chart->capacitySeries(quint16(ch))}) {
            if (s->isVisible() == on)
                continue;
            s->setVisible(on);
            for (QtCharts::QLegendMarker *m : legend->markers(s))
                m->setVisible(false);
        }
    }
}

void FormDataCurve::on_radioButton_single_clicked()
{
    for (int ch = 1; ch <= 99; ++ch)
        checkBoxes[ch]->setChecked(false);
}

void FormDataCurve::on_radioButton_all_clicked()
{
    bool all = true;
    for (int ch = 1; ch <= maxChannel; ++ch)
        all = all && checkBoxes[ch]->isChecked();
    for (int ch = 1; ch <= maxChannel; ++ch)
        checkBoxes[ch]->setChecked(!all);
}

void FormDataCurve::on_pushButton_delete_clicked()
{
    chart->resetChart();
}

void FormDataCurve::on_pushButton_clearNote_clicked()
{
    ui->textEdit_operateInfomation->clear();
}

void FormDataCurve::on_pushButton_show_clicked()
{
    ui->widget_operateInfo->show();
    ui->pushButton_show->hide();
}

void FormDataCurve::on_pushButton_hide_clicked()
{
    ui->widget_operateInfo->hide();
    ui->pushButton_show->show();
}

void FormDataCurve::showProgressBar(qulonglong num, qulonglong maxCount)
{
    if (num < maxCount) {
        // QProgressBar counts in int: scale a larger load down.
        qulonglong div = 1;
        while (maxCount / div > qulonglong(INT_MAX))
            div *= 2;
        bar->setRange(0, int(maxCount / div));
        bar->setValue(int(num / div));
        bar->show();
    } else {
        bar->reset();
        bar->hide();
    }
}

// ---------------------------------------------------------------- history

void FormDataCurve::on_pushButton_openHistory_clicked()
{
}

void FormDataCurve::on_pushButton_clearHistoryFile_clicked()
{
}

void FormDataCurve::on_pushButton_previous_clicked()
{
}

void FormDataCurve::on_pushButton_next_clicked()
{
}

void FormDataCurve::getSqlDataAndPlotHandler()
{
}

void FormDataCurve::enableQueryButtonHandler()
{
    qCDebug(lcHistory) << " enableQueryButtonHandler()";
    ui->pushButton_previous->setEnabled(true);
    ui->pushButton_next->setEnabled(true);
}

void FormDataCurve::loadCurrentProcedure()
{
}

void FormDataCurve::buildLiveProcedureList()
{
}

void FormDataCurve::setQueryButton()
{
}

int FormDataCurve::maxTableCount() const
{
    int m = 0;
    for (const CurveProcedureEntry &e : procList)
        m = qMax(m, e.tableNames.size());
    return m;
}

void FormDataCurve::setLoadControlsEnabled(bool on)
{
    for (QWidget *w : {static_cast<QWidget *>(ui->pushButton_clearHistoryFile), static_cast<QWidget *>(ui->pushButton_delete),
                       static_cast<QWidget *>(ui->pushButton_openHistory), static_cast<QWidget *>(ui->pushButton_close),
                       static_cast<QWidget *>(ui->radioButton_single), static_cast<QWidget *>(ui->radioButton_all)})
        w->setEnabled(on);
}

bool FormDataCurve::anyChannelRecording() const
{
    for (int ch = 1; ch <= kMaxChannel; ++ch)
        if (sqlChannelInfoList[ch].workState == 1)
            return true;
    return false;
}

QString FormDataCurve::operationNote(const QString &tableName)
{
    QString procedure;
    if (tableName.startsWith(QLatin1Char('F')))
        procedure = QStringLiteral("discharge");
    else if (tableName.startsWith(QLatin1Char('C')))
        procedure = QStringLiteral("charge");
    const int code = tableName.section(QLatin1Char('_'), 2, 2).left(2).toInt();
    QString function;
    switch (code) {
    case 1: function = QStringLiteral("charge"); break;
    case 2: function = QStringLiteral("discharge"); break;
    case 3: function = QStringLiteral("cycle"); break;
    case 4: function = QStringLiteral("DIY1"); break;
    case 5: function = QStringLiteral("DIY2"); break;
    case 6: function = QStringLiteral("DIY3"); break;
    case 10: function = QStringLiteral("balance"); break;
    default: break;
    }
    const QString chText = tableName.section(QLatin1Char('_'), 1, 1);
    const QString channel = QString::number(chText.startsWith(QStringLiteral("CH")) ? chText.mid(2).toInt() : 0);
    QString note;
    if (code >= 3 && code <= 9)
        note = QStringLiteral("read channel%1-%2function-%3procedure data curve\r\n").arg(channel, function, procedure);
    else
        note = QStringLiteral("read channel%1-%2function data curve\r\n").arg(channel, function);
    qCDebug(lcHistory) << "content : " << note;
    return note;
}
