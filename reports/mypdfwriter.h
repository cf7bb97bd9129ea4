#ifndef VOLTARYX_MYPDFWRITER_H
#define VOLTARYX_MYPDFWRITER_H

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QPdfWriter;
class QWidget;

// Renders rows of text as an HTML table into a PDF file the operator picks.
class MyPdfWriter : public QObject
{
    Q_OBJECT
public:
    enum class Result { Written, Cancelled, Failed };

    // dialogParent: the window the save dialog belongs to.
    explicit MyPdfWriter(QWidget *dialogParent = nullptr, QObject *parent = nullptr);
    ~MyPdfWriter() override;

    // rows: the header row first. The file is replaced whole, or left as it
    // was when the export fails.
    Result exportPdf(const QList<QStringList> &rows);
    void addTable(const QString &title, const QString &subtitle, int rowCount, int columnCount,
                  const QList<int> &columnWidths, const QList<QStringList> &rows);

    const QString &html() const { return htmlText; }
    // The file of the last export, and why it failed.
    const QString &fileName() const { return pdfName; }
    const QString &errorString() const { return error; }

private:
    bool render(QByteArray &pdf);

    QPointer<QWidget> dialogParent;
    std::unique_ptr<QPdfWriter> pdfWriter;
    QString htmlText;
    QString pdfName;
    QString error;
};

#endif
