#ifndef VOLTARYX_CSVFILE_H
#define VOLTARYX_CSVFILE_H

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <QStringList>

// A CSV file written whole or not at all: rows go to a temporary file that
// replaces the target only on commit(). Without commit() nothing is left.
class CsvFile
{
public:
    explicit CsvFile(const QString &path);
    ~CsvFile();
    CsvFile(const CsvFile &) = delete;
    CsvFile &operator=(const CsvFile &) = delete;

    bool open();
    void addRow(const QStringList &fields);
    // Appends one line as it is (already joined and quoted), without its end.
    void addLine(const QByteArray &line);
    bool commit();
    QString errorString() const { return error; }

    // A field quoted where RFC 4180 needs it.
    static QString field(const QString &text);
    // Fixed notation without a negative zero.
    static QByteArray number(double v, int decimals);

private:
    bool flush();

    QSaveFile file;
    QByteArray buffer;
    QString error;
    bool failed = false;
};

#endif
