#ifndef VOLTARYX_CURVELAYER_H
#define VOLTARYX_CURVELAYER_H

#include "curverenderer.h"
#include "curvestore.h"

#include <QElapsedTimer>
#include <QGraphicsObject>
#include <QImage>
#include <QThread>
#include <QTimer>

#include "chartscompat.h"
#include <QChart>
class MyLineSeries;

// The curves of every channel, drawn as one item over the chart's plot
// area. The picture is drawn on the renderer's thread; this item only shows
// the finished one. It also finds the curve under the cursor and reports it
// through that curve's series, as a series of points would.
class CurveLayer : public QGraphicsObject
{
    Q_OBJECT
public:
    CurveLayer(QChart *chart, const CurveStore *store, MyLineSeries *const *vol, MyLineSeries *const *cur,
               MyLineSeries *const *cap);
    ~CurveLayer() override;

    // A picture of a changed view follows the last one at least four times
    // what showing one costs the GUI thread (a repaint of the chart) later,
    // within these bounds; new rows alone are shown kMaxPictureMs apart.
    static constexpr int kMinPictureMs = 20;
    static constexpr int kMaxPictureMs = 80;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void setRanges(double xMax, const double lo[3], const double hi[3]);
    // Rows were added to channels: only they are drawn onto the picture.
    void rowsAdded();
    // Rows were taken away: the next picture is drawn afresh.
    void rowsRemoved();

    // The picture shown covers every change made so far.
    bool isPictureCurrent() const { return !postQueued && shownSerial == postedSerial; }
    const QImage &picture() const { return cache; }
    double lastRenderMs() const { return renderMs; }
    // What the last repaint of the chart cost, for the spacing of pictures.
    void setRepaintMs(double ms) { repaintMs = ms; }
    int pictureGapMs() const;
    // The curve point nearest to pos (item coordinates) within a few pixels.
    bool pointAt(const QPointF &pos, int *ch, int *kind, QPointF *value) const;

signals:
    // A new picture is ready: the view is to repaint (the item marks
    // nothing dirty in the scene itself).
    void pictureShown();

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    void schedule();
    void scheduleAfter(int gapMs);
    void post();
    void handleRendered(QImage image, quint64 serial, double ms);
    void followPlotArea();
    void leaveHover();
    CurveRenderJob::Key currentKey() const;

    QChart *chart;
    const CurveStore *store;
    MyLineSeries *const *series[3]; // per kind, indexed by channel
    QThread thread;
    CurveRenderer *renderer = nullptr;
    QImage cache;
    QSizeF area;
    double xMax = 2;
    double lo[3] = {};
    double hi[3] = {1, 1, 1};
    quint64 generation = 0;
    int drawn[CurveStore::kChannels] = {};
    quint64 postedSerial = 0;
    quint64 shownSerial = 0;
    bool postQueued = false;
    QTimer *postTimer = nullptr;
    QElapsedTimer sincePost;
    double renderMs = 0;
    double repaintMs = kMaxPictureMs / 4.0;
    int hoverChannel = -1; // -1: no curve hovered
    int hoverKind = 0;
    QPointF hoverPoint;
};

#endif
