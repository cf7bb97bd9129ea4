/*
 * A line series carrying a hover name apart from its display name, so the legend shows one text
 * while hover handlers receive another.
 */
#ifndef VOLTARYX_MYLINESERIES_H
#define VOLTARYX_MYLINESERIES_H

#include "chartscompat.h"

#include <QLineSeries>
#include <QPointF>
#include <QString>

// A line series that reports hovering together with its own name.
class MyLineSeries : public QLineSeries
{
    Q_OBJECT
public:
    explicit MyLineSeries(QObject *parent = nullptr);

    // The chart view sets it when the series is made; the bracketed channel number in it is parsed
    // for the hover read-out.
    void setHoverName(const QString &name) { hoverName = name; }
    QString getHoverName() const { return hoverName; }

signals:
    void myHover(QString name, QPointF point, bool state);

public slots:
    void myHoverHandler(QPointF point, bool state);

private:
    QString hoverName;
};

#endif
