#ifndef VOLTARYX_MYCHARTVIEW_H
#define VOLTARYX_MYCHARTVIEW_H

#include "curvestore.h"
#include "sqlitedatahandler.h"

#include <QCategoryAxis>
#include <QChartView>
#include <QPointF>
#include <QString>
#include <QValueAxis>

class CurveLayer;
class MyLineSeries;
class QGraphicsLineItem;
class QTimer;

// Where each channel's curves come from, for the hover read-out: filled by
// the curve window, emptied when a chart view is built.
extern SqlChannelInfo chartLookupNames[100];

// One chart with a shared time axis (minutes) and voltage, current and
// capacity axes; three line series for each channel 0 … 99 (channel 0 only
// carries the legend entries). Hovering a point shows what it was.
// The series give the legend, the colours and the visibility; their rows
// are kept in a compact store and drawn by one layer over the plot area, so
// the series themselves hold no points.
class MyChartView : public QtCharts::QChartView
{
    Q_OBJECT
public:
    static constexpr int kSeriesCount = 100;
    static constexpr float kAxisMargin = 0.1f;

    explicit MyChartView(QWidget *parent = nullptr);
    ~MyChartView() override;

    // Axis growth, called for every row before its point is added.
    void adjustVolAxis(double vol);
    void adjustCurAxis(double cur);
    void adjustCapAxis(double cap);
    // Adds the point at run second t of channel ch to its three series.
    void addPoint(quint16 ch, quint32 t, double vol, double cur, double cap);
    // Adds many points of one channel at once (one redraw).
    void addPoints(quint16 ch, const QVector<SaveData> &rows);
    // The same in steps, for many channels: grow the axes for every row
    // first, set them once, then hand over the curves.
    void growFor(const QVector<SaveData> &rows);
    void applyGrowth();
    void appendRows(quint16 ch, const QVector<SaveData> &rows);
    // Extends the time axis to cover a run second at once.
    void coverTime(quint64 seconds);
    // A time axis of 2 minutes again, every series empty.
    void resetChart();
    void clearChannel(quint16 ch);
    void setLookupNames(quint16 ch, const SqlChannelInfo &source);
    // Forgets a hover on channel ch once its curve is down to a single point.
    void releaseHover(quint16 ch);

    MyLineSeries *voltageSeries(quint16 ch) const { return volSeries[ch < kSeriesCount ? ch : 0]; }
    MyLineSeries *currentSeries(quint16 ch) const { return curSeries[ch < kSeriesCount ? ch : 0]; }
    MyLineSeries *capacitySeries(quint16 ch) const { return capSeries[ch < kSeriesCount ? ch : 0]; }

    // The rows drawn, as the series would hold them (x in minutes).
    int pointCount(quint16 ch) const { return store.count(ch); }
    QVector<QPointF> points(quint16 ch, CurveStore::Kind kind) const { return store.points(ch, kind); }
    const CurveStore &curveStore() const { return store; }
    CurveLayer *curveLayer() const { return layer; }
    // The picture on screen shows every row added so far.
    bool isPictureCurrent() const;

    QtCharts::QCategoryAxis *timeAxis() const { return axisX; }
    QtCharts::QValueAxis *volAxis() const { return axisVol; }
    QtCharts::QValueAxis *curAxis() const { return axisCur; }
    QtCharts::QValueAxis *capAxis() const { return axisCap; }
    quint32 timeLength() const { return timeLen; }
    bool isHovering() const { return hovering; }
    int hoveredChannel() const { return hoverChannel; }
    QString getHoverText() const { return hoverText; }

    // The label of the time axis at k / 5 of a length of n minutes.
    static QString timeLabel(int k, quint32 n);
    // The read-out for a hover on the series named name at point; empty
    // when the name is not one of a channel's series.
    static QString hoverTextFor(const QString &name, const QPointF &point, int *channel = nullptr);

public slots:
    void handleHovered(QString name, QPointF point, bool state);
    void sysTimeHandler();

    // How long the last full redraw took; redraws follow changes no more
    // often than a few times that.
    double lastPaintMs() const { return paintMs; }
    double totalPaintMs() const { return paintTotalMs; }
    int paintCount() const { return paints; }
    int repaintDelayMs() const;

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void growVol(double vol);
    void growCur(double cur);
    void growCap(double cap);
    void buildTimeAxis();
    void setTimeLength(quint32 minutes);
    void setTimeLabels();
    void setCrosshairPen(const QColor &colour);
    void syncLayer();
    void appendToStore(quint16 ch, quint64 t, double vol, double cur, double cap);

    MyLineSeries *volSeries[kSeriesCount] = {};
    MyLineSeries *curSeries[kSeriesCount] = {};
    MyLineSeries *capSeries[kSeriesCount] = {};
    QtCharts::QChart *chartItem = nullptr;
    CurveStore store;
    CurveLayer *layer = nullptr;
    QtCharts::QCategoryAxis *axisX = nullptr;
    QtCharts::QValueAxis *axisVol = nullptr;
    QtCharts::QValueAxis *axisCur = nullptr;
    QtCharts::QValueAxis *axisCap = nullptr;
    double volMax = 8.4;
    double volMin = 5.4;
    quint16 curMax = 3;
    double capMax = double(kAxisMargin);
    quint32 timeLen = 2;
    quint64 wantedLen = 2;
    QString timeLabels[5];
    QString hoverText;
    bool hovering = false;
    int hoverChannel = 0;
    double hoverValues[4] = {};
    QGraphicsLineItem *lineH = nullptr;
    QGraphicsLineItem *lineV = nullptr;
    QTimer *tipTimer = nullptr;
    QTimer *repaintTimer = nullptr;
    double paintMs = 0.0;
    double paintTotalMs = 0.0;
    int paints = 0;
};

#endif
