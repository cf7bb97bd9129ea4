/*
 * Turns a CSV file into rows of fields for the export tests. It does this with one pass over the
 * text and a single flag that says whether the scan is inside quotes. ok reports whether the file
 * opened, and a file that fails to open gives no rows.
 */
#ifndef VOLTARYX_TEST_CSVREADER_H
#define VOLTARYX_TEST_CSVREADER_H

#include <QFile>
#include <QList>
#include <QStringList>

// A plain RFC 4180 reader, independent of the writer under test: quoted
// fields, doubled quotes, commas and line ends inside quotes.
inline QList<QStringList> readCsv(const QString &path, bool *ok = nullptr)
{
    QList<QStringList> rows;
    QFile f(path);
    const bool opened = f.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    if (!opened)
        return rows;
    const QString text = QString::fromUtf8(f.readAll());
    QStringList row;
    QString field;
    bool quoted = false;
    // any tells whether the current line has content yet, so a last line with no line end is still
    // kept, while a final line end adds no empty row.
    bool any = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Inside quotes, a doubled quote gives one quote character and a single quote ends
                // the quoting; a line end or comma in there stays part of the field.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
            any = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
            any = true;
        } else if (c == QLatin1Char('\n')) {
            row << field;
            rows << row;
            row.clear();
            field.clear();
            any = false;
        } else if (c != QLatin1Char('\r')) {
            field += c;
            any = true;
        }
    }
    if (any) {
        row << field;
        rows << row;
    }
    return rows;
}

#endif
