/*
 * Shows channel curves that are drawn off the GUI thread, and finds the curve under the cursor.
 * Changes to the view or to the rows call schedule() or scheduleAfter(), which arm postTimer.
 * post() then sends a snapshot of the store and the current Key to the renderer. handleRendered()
 * keeps the returned image in cache, and paint() only copies it. The drawn[] counts and generation
 * decide whether the renderer adds new rows onto its last picture or starts from a blank one.
 */
#include "curvelayer.h"

#include "mylineseries.h"

#include <QChart>
#include <QGraphicsSceneHoverEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>
#include <limits>


namespace {

// How far from a curve the cursor may be and still hover it, in pixels.
constexpr double kHoverReach = 3.0;

// Projects p onto ab with t clamped to [0,1], so past either end the distance is to that end; a
// zero-length segment measures to a. For a=(0,0), b=(10,0), p=(15,3): t=1.5 becomes 1, and the
// distance is √34 ≈ 5.83.
double segmentDistance(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const QPointF d = b - a;
    const double len2 = d.x() * d.x() + d.y() * d.y();
    double t = len2 > 0 ? ((p.x() - a.x()) * d.x() + (p.y() - a.y()) * d.y()) / len2 : 0.0;
    t = qBound(0.0, t, 1.0);
    const QPointF q = a + t * d - p;
    return std::sqrt(q.x() * q.x() + q.y() * q.y());
}

} // namespace

CurveLayer::CurveLayer(QChart *chart, const CurveStore *store, MyLineSeries *const *vol, MyLineSeries *const *cur,
                       MyLineSeries *const *cap)
    : QGraphicsObject(chart)
    , chart(chart)
    , store(store)
{
    // Each of these is an array indexed by channel and must hold CurveStore::kChannels series.
    series[0] = vol;
    series[1] = cur;
    series[2] = cap;
    // Above the grid and the (empty) series, below the crosshair.
    setZValue(5);
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::NoButton);
    postTimer = new QTimer(this);
    postTimer->setSingleShot(true);
    connect(postTimer, &QTimer::timeout, this, &CurveLayer::post);
    thread.setObjectName(QStringLiteral("curve-render"));
    // Created without a parent so it can be moved to the thread; the destructor deletes it.
    renderer = new CurveRenderer;
    renderer->moveToThread(&thread);
    connect(renderer, &CurveRenderer::rendered, this, &CurveLayer::handleRendered, Qt::QueuedConnection);
    // Below the GUI thread and the serial worker where the system allows.
    thread.start(QThread::LowPriority);
    connect(chart, &QChart::plotAreaChanged, this, &CurveLayer::followPlotArea);
    for (int k = 0; k < 3; ++k)
        for (int ch = 0; ch < CurveStore::kChannels; ++ch)
            connect(series[k][ch], &QAbstractSeries::visibleChanged, this, &CurveLayer::schedule);
    followPlotArea();
}

CurveLayer::~CurveLayer()
{
    // The thread must stop before the renderer is deleted, or a queued work() could still run on
    // it.
    thread.quit();
    thread.wait();
    delete renderer;
}

QRectF CurveLayer::boundingRect() const
{
    return QRectF(QPointF(0, 0), area);
}

void CurveLayer::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // A picture of a larger plot area (the new one is being drawn) stays
    // inside the item: only the item's area is repainted when it changes.
    if (!cache.isNull())
        painter->drawImage(QPointF(0, 0), cache, QRectF(QPointF(0, 0), area).intersected(QRectF(cache.rect())));
}

void CurveLayer::followPlotArea()
{
    const QRectF a = chart->plotArea();
    if (a.topLeft() != pos())
        setPos(a.topLeft());
    if (a.size() != area) {
        // boundingRect() is derived from area, so the scene has to be told before area changes.
        prepareGeometryChange();
        area = a.size();
        schedule();
    }
}

void CurveLayer::setRanges(double x, const double l[3], const double h[3])
{
    bool same = x == xMax;
    for (int k = 0; k < 3; ++k)
        same = same && l[k] == lo[k] && h[k] == hi[k];
    // Unchanged ranges cost no new picture.
    if (same)
        return;
    xMax = x;
    for (int k = 0; k < 3; ++k) {
        lo[k] = l[k];
        hi[k] = h[k];
    }
    schedule();
}

void CurveLayer::rowsAdded()
{
    // Added rows wait the longest gap so that bursts of rows share one picture.
    scheduleAfter(kMaxPictureMs);
}

void CurveLayer::rowsRemoved()
{
    // The new generation makes the Key differ, so the renderer starts from a blank image; a
    // hovered row may no longer exist.
    ++generation;
    leaveHover();
    schedule();
}

int CurveLayer::pictureGapMs() const
{
    // Four times the last repaint, clamped: a 3 ms repaint gives 20, 10 ms gives 40 and 30 ms
    // gives 80.
    return int(qBound(double(kMinPictureMs), 4 * repaintMs, double(kMaxPictureMs)));
}

// Changes made within one event go out as one job, and pictures follow
// each other no faster than pictureGapMs() apart: each one shown costs the
// GUI thread a repaint of the chart. Rows keep coming while a run or a load
// goes on; they wait longer.
void CurveLayer::schedule()
{
    scheduleAfter(pictureGapMs());
}

void CurveLayer::scheduleAfter(int gapMs)
{
    // Before the first post, since equals gapMs, so the wait is 0. With a 40 ms gap and 15 ms
    // elapsed, the wait is 25 ms.
    const qint64 since = sincePost.isValid() ? sincePost.elapsed() : gapMs;
    const int wait = int(qMax<qint64>(0, gapMs - since));
    // A timer already due as soon or sooner is kept; a sooner request restarts it.
    if (postQueued && postTimer->remainingTime() <= wait)
        return;
    postQueued = true;
    postTimer->start(wait);
}

CurveRenderJob::Key CurveLayer::currentKey() const
{
    CurveRenderJob::Key key;
    key.size = area.toSize();
    key.xMax = xMax;
    for (int k = 0; k < 3; ++k) {
        key.lo[k] = lo[k];
        key.hi[k] = hi[k];
    }
    for (int ch = 0; ch < CurveStore::kChannels; ++ch)
        key.visible.set(size_t(ch), series[0][ch]->isVisible());
    key.generation = generation;
    return key;
}

void CurveLayer::post()
{
    postQueued = false;
    postTimer->stop();
    sincePost.start();
    CurveRenderJob job;
    job.key = currentKey();
    job.data = store->snapshot();
    for (int ch = 0; ch < CurveStore::kChannels; ++ch) {
        // The job carries the rows the previous job covered; from these the renderer joins the new
        // rows onto its last picture.
        job.drawn[ch] = drawn[ch];
        drawn[ch] = job.data.channels[ch].count;
    }
    job.serial = ++postedSerial;
    renderer->request(job);
}

void CurveLayer::handleRendered(QImage image, quint64 serial, double ms)
{
    cache = image;
    shownSerial = serial;
    renderMs = ms;
    // Not update(): the view repaints itself whole on pictureShown.
    emit pictureShown();
}

bool CurveLayer::pointAt(const QPointF &pos, int *chOut, int *kindOut, QPointF *value) const
{
    const double w = area.width();
    const double h = area.height();
    if (w < 2 || h < 2 || xMax <= 0)
        return false;
    // xMax is in minutes. With w=600 and xMax=10, one pixel is one second, and a cursor at x=100
    // searches times 96 to 104.
    const double secondsPerPx = xMax * 60.0 / w;
    const double t0 = (pos.x() - kHoverReach - 1) * secondsPerPx;
    const double t1 = (pos.x() + kHoverReach + 1) * secondsPerPx;
    double best = kHoverReach;
    bool found = false;
    // Channels go from last to first and kinds from capacity to voltage, and only a strictly
    // closer point wins. On a tie the curve drawn on top is kept. Channel 0 is not searched.
    for (int ch = CurveStore::kChannels - 1; ch >= 1; --ch) {
        const CurveStore::Channel &c = store->channel(ch);
        if (c.count == 0 || !series[0][ch]->isVisible())
            continue;
        // One row before the window, so a segment entering it is measured too.
        const int first = qMax(0, c.lowerBound(t0) - 1);
        for (int k = 2; k >= 0; --k) {
            const double sy = h / (hi[k] - lo[k]);
            auto at = [&](int i) { return QPointF(c.time(i) / secondsPerPx, h - (c.value(k, i) - lo[k]) * sy); };
            QPointF prev = at(first);
            for (int i = first; i < c.count; ++i) {
                const QPointF p = at(i);
                const double d = i == first ? QLineF(p, pos).length() : segmentDistance(pos, prev, p);
                if (d < best) {
                    best = d;
                    found = true;
                    // The row nearer to the cursor of the two.
                    const bool near = i == first || QLineF(p, pos).length() <= QLineF(prev, pos).length();
                    const int row = near ? i : i - 1;
                    *chOut = ch;
                    *kindOut = k;
                    *value = QPointF(c.time(row) / 60.0, double(c.value(k, row)));
                }
                prev = p;
                if (c.time(i) > t1)
                    break;
            }
        }
    }
    return found;
}

void CurveLayer::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    int ch = 0;
    int kind = 0;
    QPointF value;
    if (!pointAt(event->pos(), &ch, &kind, &value)) {
        leaveHover();
        return;
    }
    // Only a change of curve is reported; moving along the same curve keeps the first reported
    // point.
    if (ch == hoverChannel && kind == hoverKind)
        return;
    leaveHover();
    hoverChannel = ch;
    hoverKind = kind;
    hoverPoint = value;
    series[kind][ch]->myHoverHandler(value, true);
}

void CurveLayer::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    leaveHover();
}

void CurveLayer::leaveHover()
{
    if (hoverChannel < 0)
        return;
    MyLineSeries *s = series[hoverKind][hoverChannel];
    // Cleared before the handler runs, so a call back into leaveHover() does nothing.
    hoverChannel = -1;
    s->myHoverHandler(hoverPoint, false);
}
