/*
 * Builds an HTML table from rows of text, lays it out with QTextDocument onto an A4 QPdfWriter in
 * memory, and only then writes the bytes to the file the operator chose. exportPdf drives the
 * whole sequence and fills pdfName and error, which the caller reads afterwards. render and
 * addTable both work on the htmlText member, so addTable must run before render.
 */
#include "mypdfwriter.h"

#include "filedialogs.h"
#include "reportrow.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <QTextOption>

MyPdfWriter::MyPdfWriter(QWidget *parent, QObject *objectParent)
    : QObject(objectParent)
    , dialogParent(parent)
{
}

MyPdfWriter::~MyPdfWriter() = default;

MyPdfWriter::Result MyPdfWriter::exportPdf(const QList<QStringList> &rows)
{
    error.clear();
    pdfName = FileDialogs::getSaveFileName(dialogParent, QStringLiteral("Open file"), QStringLiteral("./zq_pdf"),
                                           QStringLiteral("PDF Files(*.pdf)"));
    if (pdfName.isEmpty())
        return Result::Cancelled;
    // A name without a suffix gets one: "report" becomes "report.pdf", while "report.old" is kept
    // as typed.
    if (QFileInfo(pdfName).suffix().isEmpty())
        pdfName += QStringLiteral(".pdf");

    // One export, one document.
    htmlText = QStringLiteral("<h1 style='text-align:center;'>Data Export</h1><br />");
    // The seven widths are percentages summing to 100 (7+7+28+28+10+10+10), and rowCount takes
    // every row, the header included.
    addTable(QStringLiteral("QB-RN47KT2W90"), QStringLiteral("Data Report"), rows.size(), 7, {7, 7, 28, 28, 10, 10, 10},
             rows);

    QByteArray pdf;
    if (!render(pdf)) {
        error = QStringLiteral("the report could not be laid out");
        qCDebug(lcReports) << "pdf render failed :" << pdfName;
        return Result::Failed;
    }

    // QSaveFile would write to a link's target, wherever it points (a
    // dangling one creates a file there): a link is refused, never followed.
    if (QFileInfo(pdfName).isSymLink()) {
        error = QStringLiteral("%1 is a symbolic link; not written through it").arg(pdfName);
        qCDebug(lcReports) << "pdf refused :" << error;
        return Result::Failed;
    }
    // A fresh file, renamed into place only when complete: an old report
    // stays intact when anything fails.
    QSaveFile file(pdfName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error = file.errorString();
        qCDebug(lcReports) << "pdf open failed :" << pdfName << error;
        return Result::Failed;
    }
    // A short write counts as a failure just as a failed commit does; cancelWriting drops the
    // temporary file so nothing partial is left.
    if (file.write(pdf) != pdf.size() || !file.commit()) {
        error = file.errorString();
        file.cancelWriting();
        qCDebug(lcReports) << "pdf write failed :" << pdfName << error;
        return Result::Failed;
    }
    return Result::Written;
}

bool MyPdfWriter::render(QByteArray &pdf)
{
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    // The writer is a member but its device is the local buffer, so it is reset before the buffer
    // goes out of scope.
    pdfWriter.reset(new QPdfWriter(&buffer));
    pdfWriter->setPageSize(QPageSize(QPageSize::A4));
    QTextDocument doc;
    // Narrow columns widen to their longest word rather than cutting
    // "charge" or "143.25" in two.
    QTextOption wrap = doc.defaultTextOption();
    wrap.setWrapMode(QTextOption::WordWrap);
    doc.setDefaultTextOption(wrap);
    doc.setHtml(htmlText);
    doc.print(pdfWriter.get());
    pdfWriter.reset();
    buffer.close();
    // A layout that produced no usable document is detected from the bytes alone: they must start
    // with the PDF header and contain the end-of-file marker.
    return pdf.startsWith("%PDF") && pdf.contains("%%EOF");
}

void MyPdfWriter::addTable(const QString &title, const QString &subtitle, int rowCount, int columnCount,
                           const QList<int> &columnWidths, const QList<QStringList> &rows)
{
    htmlText += QStringLiteral("<table border='0.5' cellspacing='0' cellpadding='3' width:100%>");
    if (!title.isEmpty()) {
        htmlText += QStringLiteral("<tr><td align='center' style='vertical-align:middle;font-size:300px;font-weight:bold;' colspan='%1'>")
                        .arg(columnCount)
            + title.toHtmlEscaped() + QStringLiteral("</td></tr>");
    }
    if (!subtitle.isEmpty()) {
        htmlText += QStringLiteral("<tr><td align='right' style='vertical-align:middle;font-size:260px;font-weight:bold;' colspan='%1'>")
                        .arg(columnCount)
            + subtitle.toHtmlEscaped() + QStringLiteral("</td></tr>");
    }
    // Rows beyond rowCount are ignored; a missing width becomes 0% and a missing cell an empty
    // one, so short rows still fill every column.
    const int count = std::min(rowCount, int(rows.size()));
    for (int r = 0; r < count; ++r) {
        htmlText += QStringLiteral("<tr>");
        const QStringList &cells = rows.at(r);
        for (int c = 0; c < columnCount; ++c) {
            const int width = c < columnWidths.size() ? columnWidths.at(c) : 0;
            // Every cell text is HTML-escaped, so a "<" or "&" in the data prints as itself
            // instead of being read as markup.
            htmlText += QStringLiteral("<td width=%1% align='center' style='vertical-align:middle;font-size:200px;'>").arg(width)
                + (c < cells.size() ? cells.at(c).toHtmlEscaped() : QString()) + QStringLiteral("</td>");
        }
        htmlText += QStringLiteral("</tr>");
    }
    htmlText += QStringLiteral("</table><br /><br />");
}
