/*
 * Draws each channel's voltage, current and capacity curves, either live from the recorder's
 * tables or from a chosen procedure loaded in full. Three repeating timers do the live work:
 * reading new rows within a time budget, copying the published table names, and following the
 * checkboxes for series visibility. A procedure load fills loadSources and starts HistoryLoader,
 * whose batches arrive by signal and are appended to the chart. A single-shot timer then applies
 * axis growth and progress once per pass. Every loader signal carries a load number, and signals
 * from a cancelled load are dropped. channelLocked keeps live reads off a channel from the moment
 * it is queued for a procedure load until that load finishes.
 */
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
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLegend>
#include <QLegendMarker>
#include <QMessageBox>
#include <QProgressBar>
#include <QSqlDatabase>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

FormDataCurve::FormDataCurve(QWidget *parent, quint16 maxChannel)
    : QWidget(parent)
    , ui(new Ui::FormDataCurve)
    , maxChannel(qMin<quint16>(maxChannel, 99))
{
    ui->setupUi(this);
    setWindowTitle(tr("Curve View"));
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

    // The form must contain checkBox_1 to checkBox_99, because each found box is used without a
    // check; boxes up to maxChannel start checked.
    for (int ch = 1; ch <= 99; ++ch) {
        checkBoxes[ch] = findChild<QCheckBox *>(QStringLiteral("checkBox_%1").arg(ch));
        checkBoxes[ch]->setChecked(ch <= this->maxChannel);
        // A box keeps its place while hidden: boxes come and go with the
        // channels' points, and the chart beside them would otherwise change
        // width (and be laid out and drawn afresh) each time.
        QSizePolicy policy = checkBoxes[ch]->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        checkBoxes[ch]->setSizePolicy(policy);
        checkBoxes[ch]->hide();
    }

    // followNewest makes the first previous/next press in live mode start from the newest
    // procedure number.
    HistoryReader::resetLiveCache();
    followNewest = true;
    // History rows are read on the loader's thread and come back in batches.
    loader = new HistoryLoader(this);
    connect(loader, &HistoryLoader::rowsLoaded, this, &FormDataCurve::handleRowsLoaded);
    connect(loader, &HistoryLoader::channelLoaded, this, &FormDataCurve::handleChannelLoaded);
    connect(loader, &HistoryLoader::finished, this, &FormDataCurve::handleLoadFinished);
    // Timers are children of the form, so they go with it; only the live, visibility and table
    // timers run all the time, while load and navigation timers are single-shot and started on
    // demand.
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
    delete loader; // stops and joins its thread before the form goes
    loader = nullptr;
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
    // Only emits windowClose; the widget is not closed here.
    emit windowClose();
}

// ---------------------------------------------------------------- live

void FormDataCurve::sysTimeHandler()
{
    // A channel whose published table changed starts over, unless it is locked or history mode is
    // on. The flag is cleared only here, so a locked channel's change is handled once the channel
    // is unlocked.
    for (int ch = 1; ch <= maxChannel; ++ch) {
        SqlChannelInfo &pub = sqlChannelInfoList[ch];
        if (!pub.tableChanged || channelLocked[ch] || historyMode)
            continue;
        // A new run or procedure starts its curve afresh.
        if (liveCounters[ch] != 0 || chart->pointCount(quint16(ch)) > 0) {
            chart->clearChannel(quint16(ch));
            liveCounters[ch] = 0;
        }
        pub.tableChanged = 0;
    }
    for (int ch = 1; ch <= maxChannel; ++ch) {
        // A box is shown only while its channel has points.
        checkBoxes[ch]->setVisible(chart->pointCount(quint16(ch)) > 0);
        chart->releaseHover(quint16(ch));
    }
    // Needed because the modulo below would divide by zero with no channels.
    if (maxChannel == 0)
        return;
    // A window opened late on many long runs has much to catch up with:
    // a tick reads for its time budget, and the next one goes on from the
    // channel it stopped at.
    QElapsedTimer budget;
    budget.start();
    QVector<SaveData> rows;
    for (int i = 0; i < maxChannel; ++i) {
        // Round robin from liveStart: with maxChannel 8 and liveStart 3, channels go 4, 5, 6, 7,
        // 8, 1, 2, 3.
        const int ch = 1 + (liveStart + i) % maxChannel;
        if (historyMode || channelLocked[ch] || !checkBoxes[ch]->isChecked())
            continue;
        if (budget.elapsed() >= kLiveBudgetMs) {
            // The next tick computes 1 + (ch - 1) % maxChannel, which is this same channel. If the
            // loop runs through without a break, liveStart stays as it was.
            liveStart = ch - 1;
            break;
        }
        const int result = HistoryReader::readLive(quint16(ch), liveCounters[ch], kLiveRowsPerTick, rows);
        // Result 1 marks the channel as having nothing new and 0 draws the rows; any other result
        // leaves noNewData unchanged.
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
    const CurveStore::Channel &drawnRows = chart->curveStore().channel(ch);
    const bool empty = drawnRows.count == 0;
    // Rows are compared against the time of the last stored row, or 0 when the channel is empty.
    quint64 lastT = empty ? 0 : drawnRows.time(drawnRows.count - 1);
    QVector<SaveData> draw;
    for (const SaveData &r : rows) {
        // The row drawn last never goes on again as a new point.
        const bool drawnAlready = !empty && draw.isEmpty() && r.id == liveRows[ch].id && r.tim == liveRows[ch].tim;
        // Example: the last drawn row has t=100 and the rows read are t=90, 100, 120. 90 is
        // dropped because it is earlier, 100 is dropped only if its id and time match liveRows,
        // and 120 is drawn. In an empty channel the first row is always taken.
        if (!drawnAlready && ((empty && draw.isEmpty()) || r.tim >= lastT)) {
            draw.append(r);
            lastT = r.tim;
        }
        liveCounters[ch] = r.id + 1;
    }
    if (draw.isEmpty())
        return;
    ui->label_state->setText(QStringLiteral("Drawing curves ..."));
    // A single row widens the three axes itself and is stored with its time clamped to the quint32
    // range. Several rows go to addPoints at once.
    if (draw.size() == 1) {
        const SaveData &r = draw.first();
        chart->adjustVolAxis(r.vol);
        chart->adjustCurAxis(r.cur);
        chart->adjustCapAxis(r.cap);
        chart->addPoint(ch, quint32(qMin<quint64>(r.tim, UINT_MAX)), r.vol, r.cur, r.cap);
    } else {
        chart->addPoints(ch, draw);
    }
    // Kept for the duplicate check at the start of the next batch.
    liveRows[ch] = draw.last();
    chart->setLookupNames(ch, sqlChannelInfoList[ch]);
}

void FormDataCurve::checkPlotEndInfo()
{
    for (int ch = 1; ch <= maxChannel; ++ch) {
        const SqlChannelInfo &pub = sqlChannelInfoList[ch];
        SqlChannelInfo &n = liveNames[ch];
        // liveNames keeps a channel's names only while its workState is 1; buildLiveProcedureList
        // reads only these copies.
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
    // The label goes back to "data curve" only outside a load, and only when every shown channel
    // found no new data on its last read.
    if (plotting)
        return;
    for (int ch = 1; ch <= maxChannel; ++ch)
        if (!checkBoxes[ch]->isHidden() && !noNewData[ch])
            return;
    ui->label_state->setText(QStringLiteral("data curve"));
}

void FormDataCurve::refreshHideSeriesTimeHandler()
{
    QLegend *legend = chart->chart()->legend();
    for (int ch = 1; ch <= maxChannel; ++ch) {
        const bool on = checkBoxes[ch]->isChecked();
        for (MyLineSeries *s : {chart->voltageSeries(quint16(ch)), chart->currentSeries(quint16(ch)), chart->capacitySeries(quint16(ch))}) {
            // Only series whose visibility differs from their box are touched, and each one
            // touched also has its legend markers hidden.
            if (s->isVisible() == on)
                continue;
            s->setVisible(on);
            for (QLegendMarker *m : legend->markers(s))
                m->setVisible(false);
        }
    }
}

void FormDataCurve::on_radioButton_single_clicked()
{
    // Clears all 99 boxes, not only those up to maxChannel.
    for (int ch = 1; ch <= 99; ++ch)
        checkBoxes[ch]->setChecked(false);
}

void FormDataCurve::on_radioButton_all_clicked()
{
    // Acts as a toggle: if every box up to maxChannel is checked all are unchecked, otherwise all
    // are checked.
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
        // Example: maxCount 5e9 makes div 4, so the range is 1.25e9 and num 2e9 shows as 5e8. When
        // num reaches maxCount, or both are 0, the bar is reset and hidden.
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
    // The live valid flags are cleared before the dialog, even when it is cancelled.
    HistoryReader::clearLiveValidFlags();
    const QStringList files = FileDialogs::getOpenFileNames(this, QStringLiteral("Open history data"), QStringLiteral("./w_zqvmdb"), QString());
    if (files.isEmpty()) {
        qCDebug(lcHistory) << "未选中任何文件";
        return;
    }
    // History mode is set before any file is checked. A path without the folder marker or a
    // following .db stops the whole selection, while other rejected files are only skipped.
    historyMode = true;
    const QString marker = QStringLiteral("/w_zqvmdb/");
    const QString historyDir = QFileInfo(SqliteDataHandler::folderName()).absoluteFilePath();
    for (const QString &path : files) {
        const int at = path.lastIndexOf(marker);
        const int dot = at < 0 ? -1 : path.indexOf(QStringLiteral(".db"), at + marker.size());
        if (at < 0 || dot < 0) {
            qCDebug(lcHistory) << "选中的文件不正确！" << path;
            return;
        }
        // Example: "/a/w_zqvmdb/T100_CH7.db" gives base "T100_CH7", channel 7 and start number 100
        // (the digits between the first character and the first underscore).
        const QString base = path.mid(at + marker.size(), dot - at - marker.size());
        // Only files of this program's history folder, with a channel it has.
        const QString chText = base.section(QLatin1Char('_'), 1, 1);
        bool ok = false;
        const int ch = chText.startsWith(QStringLiteral("CH")) ? chText.mid(2).toInt(&ok) : 0;
        const QFileInfo file(path);
        // The file's folder must resolve to the same canonical path as the program's history
        // folder.
        if (!ok || !channelInRange(ch) || !HistoryReader::databaseExists(base)
            || QFileInfo(file.absolutePath()).canonicalFilePath() != QFileInfo(historyDir).canonicalFilePath()) {
            qCDebug(lcHistory) << "选中的文件不正确！" << path;
            continue;
        }
        const int us = base.indexOf(QLatin1Char('_'));
        const quint64 start = base.mid(1, us - 1).toULongLong();
        // Each channel keeps one entry. A file with a larger start number replaces it, and one
        // that is not larger is ignored. The old database's "curve-" connection is released when
        // the name changes.
        auto found = std::find_if(procList.begin(), procList.end(), [ch](const CurveProcedureEntry &e) { return e.channel == ch; });
        if (found != procList.end()) {
            const QString old = found->databaseName;
            const int oldUs = old.indexOf(QLatin1Char('_'));
            if (start <= old.mid(1, oldUs - 1).toULongLong())
                continue;
            qCDebug(lcHistory) << " -------------------- ";
            if (old != base && QSqlDatabase::contains(QStringLiteral("curve-") + old)) {
                qCDebug(lcHistory) << "The connection exists.";
                HistoryReader::releaseConnection(old);
            }
            found->databaseName = base;
            found->tableNames = HistoryReader::procedureTables(base);
        } else {
            CurveProcedureEntry e;
            e.channel = quint16(ch);
            e.databaseName = base;
            e.tableNames = HistoryReader::procedureTables(base);
            procList.append(e);
        }
    }
    // Loading always begins at the first procedure.
    currentProcessNum = 0;
    loadCurrentProcedure();
}

void FormDataCurve::on_pushButton_clearHistoryFile_clicked()
{
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, QStringLiteral("warning！！！"),
        QStringLiteral("The historical data file will be emptied, which cannot be restored, click \"OK\" to empty, click \"Exit\" to return to the previous operation! "),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // A recording run would lose every later row with its file.
    if (anyChannelRecording()) {
        ui->label_state->setText(QStringLiteral("Channels are recording: stop them before deleting the curve data!"));
        return;
    }
    // Connections are released before the folder is removed.
    HistoryReader::releaseConnections();
    QDir dir(SqliteDataHandler::folderName());
    dir.removeRecursively();
    // Success only when nothing of that name is left.
    if (QFileInfo::exists(SqliteDataHandler::folderName()))
        ui->label_state->setText(QStringLiteral("Curve data could not be deleted completely!"));
    else
        ui->label_state->setText(QStringLiteral("Curve data was successfully deleted!"));
}

void FormDataCurve::on_pushButton_previous_clicked()
{
    // In live mode the list is rebuilt from liveNames on every press, which also locks those
    // channels.
    if (!historyMode)
        buildLiveProcedureList();
    if (procList.isEmpty())
        return;
    if (currentProcessNum > 0)
        --currentProcessNum;
    setQueryButton();
    loadCurrentProcedure();
}

void FormDataCurve::on_pushButton_next_clicked()
{
    if (!historyMode)
        buildLiveProcedureList();
    if (procList.isEmpty())
        return;
    const int m = maxTableCount();
    // The upper limit comes from the longest table list among the entries.
    if (m != 0 && currentProcessNum < m - 1)
        ++currentProcessNum;
    setQueryButton();
    loadCurrentProcedure();
}

void FormDataCurve::loadCurrentProcedure()
{
    // Cancels the running load; signals it still sends are dropped by their old load number.
    loader->cancel();
    rowsTotal = 0;
    loadSources.clear();
    quint64 coverSeconds = 0;
    bool cover = false;
    for (const CurveProcedureEntry &e : procList) {
        const int ch = e.channel;
        checkBoxes[ch]->setChecked(true);
        chart->clearChannel(quint16(ch));
        QString table;
        // Channels with fewer procedures fall back to their last table in live mode but stay empty
        // in history mode.
        if (currentProcessNum < e.tableNames.size())
            table = e.tableNames.at(currentProcessNum);
        else if (!historyMode && !e.tableNames.isEmpty())
            table = e.tableNames.last();
        loadTables[ch] = table;
        if (table.isEmpty()) {
            // Nothing to draw: the entry counts as passed already.
            lastIds[ch] = 0;
            continue;
        }
        // The last id, and the time axis covers the whole procedure from the
        // start instead of growing (and redrawing every curve) batch after
        // batch.
        const QVector<SaveData> lastRow = HistoryReader::lastRow(e.databaseName, table);
        lastIds[ch] = lastRow.isEmpty() ? 0 : lastRow.first().id;
        if (!lastRow.isEmpty()) {
            coverSeconds = qMax(coverSeconds, lastRow.first().tim);
            cover = true;
        }
        SqlChannelInfo &pub = sqlChannelInfoList[ch];
        pub.connectionName = e.databaseName;
        pub.databaseName = e.databaseName;
        pub.tableName = table;
        chart->setLookupNames(quint16(ch), pub);
        // Each channel adds lastId + 1 rows to the total the progress bar measures against.
        rowsTotal += lastIds[ch] + 1;
        HistoryLoadSource src;
        src.channel = quint16(ch);
        src.filePath = QFileInfo(SqliteDataHandler::filePrefix() + e.databaseName + QStringLiteral(".db")).absoluteFilePath();
        src.table = table;
        src.lastId = lastIds[ch];
        loadSources.append(src);
    }
    // One axis change for all channels: each one lays the chart out again.
    if (cover)
        chart->coverTime(coverSeconds);
    rowsRead = 0;
    // History mode clears every channel up to maxChannel, not only those in the list.
    if (historyMode)
        for (int ch = 1; ch <= maxChannel; ++ch)
            chart->clearChannel(quint16(ch));
    plotting = true;
    // Resetting loadStarted lets the pass below start the loader exactly once for this load.
    loadStarted = false;
    getSqlDataAndPlotHandler();
}

void FormDataCurve::getSqlDataAndPlotHandler()
{
    // Does nothing once a load has finished; passes after the first come from loadTimer, which the
    // batches start.
    if (!plotting)
        return;
    setLoadControlsEnabled(false);
    ui->label_state->setText(QStringLiteral("Drawing curves..."));
    ui->label_processNum->setText(QString::number(currentProcessNum + 1));
    ui->label_7->show();
    ui->label_processNum->show();
    if (!loadStarted) {
        loadStarted = true;
        // The number returned is kept so that signals of other loads can be told apart.
        loadNumber = loader->start(loadSources);
    }
    // Axis ranges follow the rows handed over since the last pass: one
    // change (and one fresh picture) per pass, not per batch.
    chart->applyGrowth();
    showProgressBar(rowsRead, rowsTotal);
}

void FormDataCurve::handleRowsLoaded(quint64 load, quint16 channel, QVector<SaveData> rows, quint64 passed)
{
    // Batches from an old load, after the load ended, or for a channel out of range are dropped.
    if (load != loadNumber || !plotting || !channelInRange(channel))
        return;
    // Only records the growth needed; the axes change when applyGrowth runs on the next pass.
    chart->growFor(rows);
    chart->appendRows(channel, rows);
    rowsRead += passed;
    // The timer is started only when idle, so a stream of batches gives one pass per kLoaderMs
    // instead of restarting the wait on each batch.
    if (!loadTimer->isActive())
        loadTimer->start(kLoaderMs);
}

void FormDataCurve::handleChannelLoaded(quint64 load, quint16 channel)
{
    if (load != loadNumber || !plotting || !channelInRange(channel))
        return;
    appendNote(operationNote(loadTables[channel]));
}

void FormDataCurve::handleLoadFinished(quint64 load)
{
    if (load != loadNumber || !plotting)
        return;
    loadTimer->stop();
    // Applies the growth of batches that arrived since the last pass.
    chart->applyGrowth();
    setLoadControlsEnabled(true);
    ui->label_state->setText(QStringLiteral("data curve"));
    plotting = false;
    rowsRead = 0;
    rowsTotal = 0;
    bar->reset();
    bar->hide();
    for (const CurveProcedureEntry &e : procList) {
        // Only channels whose current procedure is their last, or beyond it, are handled; the
        // others stay locked.
        if (e.tableNames.size() > currentProcessNum + 1)
            continue;
        const int ch = e.channel;
        // Back to live drawing after the rows just loaded from the table the
        // live read goes on with, so none of them is drawn twice. That table
        // is the published one: the names the load wrote there until the
        // recorder publishes again (a new table then also raises the change
        // flag, which starts the curve afresh). The window's own copy of the
        // names lags by up to a second and is empty once the run has ended.
        const SqlChannelInfo &pub = sqlChannelInfoList[ch];
        if (channelLocked[ch] && !historyMode && !loadTables[ch].isEmpty() && loadTables[ch] == pub.tableName
            && e.databaseName == pub.databaseName)
            liveCounters[ch] = quint32(qMax<quint64>(liveCounters[ch], qMin<quint64>(lastIds[ch] + 1, UINT_MAX)));
        channelLocked[ch] = false;
    }
}

void FormDataCurve::appendNote(const QString &note)
{
    // Inserts at the end whatever the user's cursor is; each note ends with its own line break.
    QTextCursor c = ui->textEdit_operateInfomation->textCursor();
    c.movePosition(QTextCursor::End);
    c.insertText(note);
}

void FormDataCurve::enableQueryButtonHandler()
{
    qCDebug(lcHistory) << " enableQueryButtonHandler()";
    ui->pushButton_previous->setEnabled(true);
    ui->pushButton_next->setEnabled(true);
}

void FormDataCurve::buildLiveProcedureList()
{
    procList.clear();
    // One pass per call: the newest procedure number seeds the position.
    if (followNewest) {
        int highest = 0;
        for (int ch = 1; ch <= maxChannel; ++ch) {
            const QString &t = liveNames[ch].tableName;
            if (t.size() >= 4)
                highest = qMax(highest, t.mid(1, 3).toInt());
        }
        if (highest > currentProcessNum)
            currentProcessNum = highest;
        if (currentProcessNum > 0) {
            --currentProcessNum;
            if (currentProcessNum > 1)
                followNewest = false;
        }
    }
    // Every channel entered here is locked, so live reads skip it until handleLoadFinished unlocks
    // it.
    for (int ch = 1; ch <= maxChannel; ++ch) {
        const SqlChannelInfo &n = liveNames[ch];
        if (n.connectionName.isEmpty() || n.tableName.isEmpty())
            continue;
        const QStringList tables = HistoryReader::procedureTables(n.databaseName);
        if (tables.isEmpty())
            continue;
        CurveProcedureEntry e;
        e.channel = quint16(ch);
        e.databaseName = n.databaseName;
        e.tableNames = tables;
        procList.append(e);
        channelLocked[ch] = true;
    }
}

void FormDataCurve::setQueryButton()
{
    const int m = maxTableCount();
    const int c = currentProcessNum;
    // Only the single-procedure case disables both buttons for a moment; navTimer re-enables them
    // after kNavigationMs. An empty list (m 0) falls through to the last case with both enabled.
    if (c == 0 && m == 1) {
        ui->pushButton_previous->setEnabled(false);
        ui->pushButton_next->setEnabled(false);
        navTimer->start(kNavigationMs);
        qCDebug(lcHistory) << " queryTableNameIndex() : " << -3;
    } else if (c == 0 && m > 1) {
        ui->pushButton_previous->setEnabled(false);
        ui->pushButton_next->setEnabled(true);
        qCDebug(lcHistory) << " queryTableNameIndex() : " << -1;
    } else if (c == m - 1 && c >= 1) {
        ui->pushButton_previous->setEnabled(true);
        ui->pushButton_next->setEnabled(false);
        qCDebug(lcHistory) << " queryTableNameIndex() : " << -2;
    } else {
        ui->pushButton_previous->setEnabled(true);
        ui->pushButton_next->setEnabled(true);
        qCDebug(lcHistory) << " queryTableNameIndex() : xxx ";
    }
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
    // These stay disabled from the first pass of a load until it finishes.
    for (QWidget *w : {static_cast<QWidget *>(ui->pushButton_clearHistoryFile), static_cast<QWidget *>(ui->pushButton_delete),
                       static_cast<QWidget *>(ui->pushButton_openHistory), static_cast<QWidget *>(ui->pushButton_close),
                       static_cast<QWidget *>(ui->radioButton_single), static_cast<QWidget *>(ui->radioButton_all)})
        w->setEnabled(on);
}

bool FormDataCurve::anyChannelRecording() const
{
    // Checks every channel up to kMaxChannel, not only those up to maxChannel.
    for (int ch = 1; ch <= kMaxChannel; ++ch)
        if (sqlChannelInfoList[ch].workState == 1)
            return true;
    return false;
}

QString FormDataCurve::operationNote(const QString &tableName)
{
    QString procedure;
    // A first letter other than F or C leaves the procedure text empty.
    if (tableName.startsWith(QLatin1Char('F')))
        procedure = QStringLiteral("discharge");
    else if (tableName.startsWith(QLatin1Char('C')))
        procedure = QStringLiteral("charge");
    // The code comes from the first two characters of the third underscore field. For example,
    // "F_CH3_03" gives code 3 ("cycle"), channel 3 and procedure "discharge". An unknown code
    // leaves the function text empty.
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
    // Only codes 3 to 9 name the procedure kind in the note.
    if (code >= 3 && code <= 9)
        note = QStringLiteral("read channel%1-%2function-%3procedure data curve\r\n").arg(channel, function, procedure);
    else
        note = QStringLiteral("read channel%1-%2function data curve\r\n").arg(channel, function);
    qCDebug(lcHistory) << "content : " << note;
    return note;
}
