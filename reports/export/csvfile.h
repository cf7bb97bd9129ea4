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
    QString path() const { return target; }

    // Whether an output may be written at path: never through a symbolic
    // link (existing or dangling: its target may be anywhere), an existing
    // file only when replace is set. False with the reason.
    static bool checkTarget(const QString &path, bool replace, QString *why);

    // A field quoted where RFC 4180 needs it.
    static QString field(const QString &text);
    // A text cell for addRow: when it begins like a formula (=, +, -, @,
    // tab, CR), led by an apostrophe so that a spreadsheet shows it as text
    // instead of evaluating it. Number cells are never passed through it.
    static QString text(const QString &text);
    // Fixed notation without a negative zero.
    static QByteArray number(double v, int decimals);
    // Appends number(v, decimals); nothing (an empty cell) for a value that
    // is not a finite number.
    static void appendNumber(QByteArray &out, double v, int decimals);
    // Appends QByteArray::number(v).
    static void appendInteger(QByteArray &out, qint64 v);
    static void appendInteger(QByteArray &out, quint64 v);

private:
    bool flush();

    QString target;
    QSaveFile file;
    QByteArray buffer;
    QString error;
    bool failed = false;
};

#endif
