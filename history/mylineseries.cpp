#include "mylineseries.h"

MyLineSeries::MyLineSeries(QObject *parent)
    : QtCharts::QLineSeries(parent)
{
    connect(this, &QtCharts::QLineSeries::hovered, this, &MyLineSeries::myHoverHandler);
}

void MyLineSeries::myHoverHandler(QPointF point, bool state)
{
    emit myHover(hoverName, point, state);
}
