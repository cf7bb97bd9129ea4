#pragma once
// Qt Charts classes sit in the QtCharts namespace on Qt 5 and in Qt's own
// namespace on Qt 6; code names them unqualified.
#include <QtCharts/qchartglobal.h>
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
QT_CHARTS_USE_NAMESPACE
#endif
