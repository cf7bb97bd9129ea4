/*
 * Re-emits the series' hovered signal as myHover, adding the stored hover name.
 */
#include "mylineseries.h"

MyLineSeries::MyLineSeries(QObject *parent)
    : QLineSeries(parent)
{
    connect(this, &QLineSeries::hovered, this, &MyLineSeries::myHoverHandler);
}

void MyLineSeries::myHoverHandler(QPointF point, bool state)
{
    emit myHover(hoverName, point, state);
}
