/*
 * Shows, for each channel, the first procedure entry of its loaded history in a read-only table
 * and exports the same lines as a PDF. The constructor does everything once, in order: it creates
 * the output folders, sets up the columns, loads every channel's history through its own
 * MainFuncHandler, fills the table and shows the window. reportRows rebuilds the lines from the
 * stored history with ReportRow::build, so table and PDF read the same entry, and MyPdfWriter
 * turns them into a file.
 */
#include "formmakepdf.h"

#include "mainfunchandler.h"
#include "mypdfwriter.h"
#include "ui_formmakepdf.h"

#include <QCloseEvent>
#include <QDir>
#include <QHeaderView>
#include <QMessageBox>

#include <algorithm>

namespace {

const QString kHeaderStyle = QStringLiteral("QHeaderView::section{background:rgba(192, 192, 192, 255);}");

// Only the first two texts are marked for extraction, under the FormMakePDF context; headerRow
// passes every text through FormMakePDF::tr, so a marked text is looked up under the context it
// was extracted with.
const char *const kHeaders[FormMakePDF::kColumns] = {
    QT_TRANSLATE_NOOP("FormMakePDF", "channal"), QT_TRANSLATE_NOOP("FormMakePDF", "function"), "start time", "stop time", "run time(H/m)", "capacity(AH)", "internal resistance(mΩ)"};

QStringList headerRow()
{
    QStringList row;
    for (const char *h : kHeaders)
        row << FormMakePDF::tr(h);
    return row;
}

QFont cellFont()
{
    return QFont(QStringLiteral("Times"), 10, 87);
}

} // namespace

// channelCount is capped at kHistorySlots - 1 because channels index history and maxdataItem from
// 1; a count of 150 becomes 99.
FormMakePDF::FormMakePDF(QWidget *parent, quint16 count)
    : QWidget(parent, Qt::Dialog)
    , ui(new Ui::FormMakePDF)
    , engine(new MainFuncHandler(this))
    , channelCount(std::min<quint16>(count, kHistorySlots - 1))
{
    ui->setupUi(this);
    setWindowTitle(tr("QB-RN47KT2W90 Data Report"));

    // Both folders are made relative to the working directory, and mkpath succeeds quietly when
    // they already exist.
    QDir here(QStringLiteral("."));
    here.mkpath(QStringLiteral("zq_pdf"));
    here.mkpath(QStringLiteral("picture"));
    reportFolder = QStringLiteral("./zq_pdf/");

    initTable();
    loadData();
    fillTable();
    show();
}

FormMakePDF::~FormMakePDF()
{
    delete ui;
}

void FormMakePDF::closeEvent(QCloseEvent *event)
{
    event->accept();
    emit closeFormMakePDF();
}

void FormMakePDF::on_pushButton_cancel_clicked()
{
    // The close event tells the owner.
    close();
}

void FormMakePDF::initTable()
{
    static const int widths[kColumns] = {30, 60, 135, 135, 90, 70, 70};
    QTableWidget *t = ui->tableWidget;
    t->setColumnCount(kColumns);
    // The style's minimum would widen the narrow channel column.
    t->horizontalHeader()->setMinimumSectionSize(20);
    t->setHorizontalHeaderLabels(headerRow());
    for (int c = 0; c < kColumns; ++c)
        t->setColumnWidth(c, widths[c]);
    t->horizontalHeader()->setStretchLastSection(true);
    t->horizontalHeader()->setStyleSheet(kHeaderStyle);
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void FormMakePDF::loadData()
{
    for (int ch = 1; ch <= channelCount; ++ch)
        history[ch] = engine->loadHistory(ch);
    maxDataGroup = countEntries(history, channelCount, maxdataItem);
}

void FormMakePDF::fillTable()
{
    QTableWidget *t = ui->tableWidget;
    t->setRowCount(0);
    for (int ch = 1; ch <= channelCount; ++ch) {
        const int row = t->rowCount();
        t->insertRow(row);
        // Entry 0, the first entry of the channel's first record, is what both this table and
        // reportRows show; a channel without entries gives empty texts, and only its number is
        // filled.
        const ReportRow r = ReportRow::build(history[ch], maxdataItem[ch], 0);
        const QString texts[kColumns] = {QStringLiteral("%1").arg(ch), r.phaseText, r.startTime, r.stopTime,
                                         r.runTime, r.capacity, r.resistance};
        // Rows alternate white and light grey, starting with white at row 0.
        const QColor background = row % 2 == 1 ? QColor(236, 236, 236) : QColor(255, 255, 255);
        for (int c = 0; c < kColumns; ++c) {
            auto *item = new QTableWidgetItem(texts[c]);
            item->setTextAlignment(Qt::AlignCenter);
            item->setBackground(background);
            if (c < 2)
                item->setFont(cellFont());
            t->setItem(row, c, item);
        }
        // The colour follows the phase of the entry, not the function name: red for charge, green
        // for discharge, the default for anything else.
        if (r.phaseText == QLatin1String("charge"))
            t->item(row, 1)->setForeground(QColor(255, 0, 0));
        else if (r.phaseText == QLatin1String("discharge"))
            t->item(row, 1)->setForeground(QColor(0, 170, 0));
    }
    // The columns keep their widths; a time that does not fit wraps.
    t->resizeRowsToContents();
}

QList<QStringList> FormMakePDF::reportRows() const
{
    QList<QStringList> rows;
    rows.append(headerRow());
    for (int ch = 1; ch <= channelCount; ++ch) {
        const ReportRow r = ReportRow::build(history[ch], maxdataItem[ch], 0);
        rows.append({QStringLiteral("%1").arg(ch), r.phaseText, r.startTime, r.stopTime, r.runTime, r.capacity,
                     r.resistance});
    }
    return rows;
}

void FormMakePDF::on_pushButton_outputPdf_clicked()
{
    MyPdfWriter writer(this);
    // Written and Cancelled both end quietly; only a failed export shows the file name and the
    // writer's reason.
    if (writer.exportPdf(reportRows()) != MyPdfWriter::Result::Failed)
        return;
    QMessageBox box(QMessageBox::Warning, tr("warning"), tr("export PDF fail!"),
                    QMessageBox::Ok, this);
    box.setInformativeText(writer.fileName() + QLatin1Char('\n') + writer.errorString());
    box.exec();
}
