/*
 * Shows up to 100 channels as voltage, current and capacity curves on one chart sharing a time
 * axis in minutes. The series carry legend, colour and hover name, while their rows go into the
 * store and are drawn by the curve layer. Incoming rows first grow the value ranges and the wanted
 * time length (growVol, growCur, growCap, growFor, coverTime). applyGrowth then sets each axis
 * once, and syncLayer hands the time length and ranges to the layer. Repaints are held back by a
 * single-shot timer whose delay follows the measured paint time. Hover signals from the series are
 * turned into a tooltip read-out, which a 500 ms timer keeps showing.
 */
#include "mychartview.h"

#include "curvelayer.h"
#include "historyreader.h"
#include "mylineseries.h"

#include <QChart>
#include <QCursor>
#include <QElapsedTimer>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QLegend>
#include <QLegendMarker>
#include <QMouseEvent>
#include <QPen>
#include <QTimer>
#include <QToolTip>

#include <cmath>
#include <limits>


// Indexed by channel number: setLookupNames fills it and hoverTextFor reads it. Every MyChartView
// constructor empties all 100 entries, so names set for an earlier view are lost once another is
// built.
SqlChannelInfo chartLookupNames[100];

namespace {

const QFont kFont(QStringLiteral("Arial"), 12);
const QColor kVolColour(QStringLiteral("#ff30ea"));
const QColor kCapColour(QStringLiteral("#01873f"));

// A thin rounded pen for the two crosshair lines; only its colour changes, between red and black.
QPen crosshairPen(const QColor &c)
{
    return QPen(QBrush(c), 0.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The series is parented to the view. Its hover name, not its legend name, is what hoverTextFor
// later parses, so the bracketed channel number in it must stay.
MyLineSeries *makeSeries(QObject *parent, const QColor &colour, const QString &name)
{
    auto *s = new MyLineSeries(parent);
    QPen pen(colour);
    pen.setWidth(2);
    s->setPen(pen);
    s->setColor(colour);
    s->setHoverName(name);
    return s;
}

} // namespace

MyChartView::MyChartView(QWidget *parent)
    : QChartView(parent)
{
    for (int i = 0; i < kSeriesCount; ++i) {
        // For example, channel 12 gets "The channel[12]current", from which hoverTextFor reads
        // kind and channel 12.
        volSeries[i] = makeSeries(this, kVolColour, QStringLiteral("The channel[%1]voltage").arg(i));
        curSeries[i] = makeSeries(this, Qt::blue, QStringLiteral("The channel[%1]current").arg(i));
        capSeries[i] = makeSeries(this, kCapColour, QStringLiteral("The channel[%1]capacity").arg(i));
        for (MyLineSeries *s : {volSeries[i], curSeries[i], capSeries[i]})
            connect(s, &MyLineSeries::myHover, this, &MyChartView::handleHovered);
    }
    // Only channel 0's series get legend names; the markers of channels 1 … 99 are hidden further
    // down, so the legend shows three entries.
    volSeries[0]->setName(QStringLiteral("voltage"));
    curSeries[0]->setName(QStringLiteral("current"));
    capSeries[0]->setName(QStringLiteral("capacity"));

    // The axes start without a parent; addAxis on the chart takes ownership of them.
    auto valueAxis = [](double lo, double hi, const QString &title, const QColor &colour) {
        auto *a = new QValueAxis;
        a->setRange(lo, hi);
        a->setTitleText(title);
        a->setLabelsColor(colour);
        a->setLabelsFont(kFont);
        a->setGridLineVisible(true);
        return a;
    };
    // The starting ranges come from the member defaults: 5.4 to 8.4 V, 0 to 3 A and 0 to about 0.1
    // AH.
    axisVol = valueAxis(volMin, volMax, QStringLiteral("voltage / V"), Qt::red);
    axisCur = valueAxis(0, curMax, QStringLiteral("current / A"), Qt::blue);
    axisCap = valueAxis(0, capMax, QStringLiteral("capacity / AH"), kCapColour);

    chartItem = new QChart;
    chartItem->setAcceptHoverEvents(true);
    chartItem->addAxis(axisVol, Qt::AlignLeft);
    chartItem->addAxis(axisCur, Qt::AlignRight);
    chartItem->addAxis(axisCap, Qt::AlignRight);
    for (int i = 0; i < kSeriesCount; ++i) {
        chartItem->addSeries(volSeries[i]);
        chartItem->addSeries(curSeries[i]);
        chartItem->addSeries(capSeries[i]);
        volSeries[i]->attachAxis(axisVol);
        curSeries[i]->attachAxis(axisCur);
        capSeries[i]->attachAxis(axisCap);
    }
    // Made before buildTimeAxis, which calls rowsRemoved and setRanges on the layer. The layer
    // holds the store and the three series arrays by pointer, so all of them must outlive it.
    layer = new CurveLayer(chartItem, &store, volSeries, curSeries, capSeries);
    // The time axis goes through the reset path, so its labels always follow
    // one rule.
    buildTimeAxis();
    chartItem->legend()->setFont(kFont);
    for (int i = 1; i < kSeriesCount; ++i)
        for (MyLineSeries *s : {volSeries[i], curSeries[i], capSeries[i]})
            for (QLegendMarker *m : chartItem->legend()->markers(s))
                m->setVisible(false);
    chartItem->setBackgroundBrush(QBrush(Qt::white, Qt::SolidPattern));
    // The view made a default chart of its own and gives up ownership of
    // it on setChart: delete it, or it outlives the view.
    QChart *defaultChart = chart();
    setChart(chartItem);
    delete defaultChart;

    // The crosshair lines are plain scene items with z value 10, so they stay above the chart;
    // mouseMoveEvent places them and shows or hides them.
    lineH = new QGraphicsLineItem;
    lineV = new QGraphicsLineItem;
    setCrosshairPen(Qt::red);
    lineH->setVisible(false);
    lineV->setVisible(false);
    lineH->setZValue(10);
    lineV->setZValue(10);
    scene()->addItem(lineH);
    scene()->addItem(lineV);
    setMouseTracking(true);

    for (SqlChannelInfo &n : chartLookupNames)
        n = SqlChannelInfo();

    // A chart of many long curves takes long to draw: redraw on a timer that
    // keeps the drawing to a fraction of the GUI thread, not on every point.
    setViewportUpdateMode(QGraphicsView::NoViewportUpdate);
    // A single-shot timer: scene changes that arrive while it runs fold into the one pending
    // viewport update.
    repaintTimer = new QTimer(this);
    repaintTimer->setSingleShot(true);
    connect(repaintTimer, &QTimer::timeout, viewport(), QOverload<>::of(&QWidget::update));
    connect(scene(), &QGraphicsScene::changed, this, [this] {
        if (!repaintTimer->isActive())
            repaintTimer->start(repaintDelayMs());
    });
    // A finished picture costs a copy of an image to show: at once, and
    // only the plot area (axes and legend change on their own, through the
    // scene and the timer above). The layer marks nothing dirty in the scene
    // for it, or the scene's change would bring a second repaint.
    connect(layer, &CurveLayer::pictureShown, this, [this] {
        // Maps the layer's rectangle to view pixels and grows it by one pixel on each side, so
        // rounding in the mapping does not leave an undrawn edge.
        viewport()->update(mapFromScene(layer->sceneBoundingRect()).boundingRect().adjusted(-1, -1, 1, 1));
    });

    // While a hover is active, sysTimeHandler shows the same read-out at the cursor every 500 ms,
    // so it stays on screen and follows the pointer.
    tipTimer = new QTimer(this);
    tipTimer->setInterval(500);
    connect(tipTimer, &QTimer::timeout, this, &MyChartView::sysTimeHandler);
    tipTimer->start();
}

MyChartView::~MyChartView() = default;

// f is minutes at k fifths of n, s the total seconds, h the whole hours. For k = 5 and n = 90: f =
// 90, s = 5400, h = 1, giving "1hour30min0sec". The minute part only appears once s passes 59.
QString MyChartView::timeLabel(int k, quint32 n)
{
    const float f = (float(k) / 5.0f) * float(n);
    const quint64 s = quint64(f * 60.0f);
    const quint64 h = quint64(f / 60.0f);
    QString text;
    if (h > 0)
        text += QStringLiteral("%1hour").arg(h);
    if (s > 59)
        text += QStringLiteral("%1min").arg(quint64(f) % 60);
    text += QStringLiteral("%1sec").arg(s % 60);
    return text;
}

// Puts labels at 1/5 … 5/5 of timeLen. The texts are kept in timeLabels because setTimeLength
// removes the old labels by their text.
void MyChartView::setTimeLabels()
{
    for (int k = 1; k <= 5; ++k) {
        timeLabels[k - 1] = timeLabel(k, timeLen);
        axisX->append(timeLabels[k - 1], double(k) / 5.0 * timeLen);
    }
}

// Builds a fresh 2-minute time axis, attaches every series to it, and empties the store and the
// layer. The value axes keep the ranges they have grown to.
void MyChartView::buildTimeAxis()
{
    QCategoryAxis *old = axisX;
    if (old) {
        // Detached first: an axis deleted while attached leaves its series
        // without one.
        chartItem->removeAxis(old);
        old->deleteLater();
    }
    // wantedLen is reset too; otherwise the next applyGrowth would stretch the axis back to the
    // old run's length.
    timeLen = 2;
    wantedLen = 2;
    axisX = new QCategoryAxis;
    axisX->setRange(0, timeLen);
    axisX->append(QStringLiteral("0"), 0);
    setTimeLabels();
    axisX->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axisX->setTickAnchor(10);
    axisX->setTickInterval(10);
    axisX->setGridLineVisible(true);
    axisX->setLabelsColor(Qt::black);
    axisX->setTitleText(QStringLiteral("time"));
    axisX->setLabelsFont(kFont);
    chartItem->addAxis(axisX, Qt::AlignBottom);
    for (int i = 0; i < kSeriesCount; ++i)
        for (MyLineSeries *s : {volSeries[i], curSeries[i], capSeries[i]})
            s->attachAxis(axisX);
    // The store is emptied before the layer hears of it, and syncLayer then gives it the 2-minute
    // length.
    store.clearAll();
    layer->rowsRemoved();
    syncLayer();
}

// Ranges go in voltage, current, capacity order, and the current and capacity axes always start at
// 0.
void MyChartView::syncLayer()
{
    const double lo[3] = {volMin, 0, 0};
    const double hi[3] = {volMax, double(curMax), capMax};
    layer->setRanges(timeLen, lo, hi);
}

bool MyChartView::isPictureCurrent() const
{
    return layer->isPictureCurrent();
}

// Times beyond quint32 are clamped to its maximum, and values are narrowed to float for the
// compact store.
void MyChartView::appendToStore(quint16 ch, quint64 t, double vol, double cur, double cap)
{
    CurveRow r;
    r.t = quint32(qMin<quint64>(t, std::numeric_limits<quint32>::max()));
    r.vol = float(vol);
    r.cur = float(cur);
    r.cap = float(cap);
    store.append(ch, r);
}

// The five fifth-labels are removed by text and appended again for the new length. Raising
// wantedLen here keeps a later applyGrowth from asking for less.
void MyChartView::setTimeLength(quint32 minutes)
{
    for (const QString &l : timeLabels)
        axisX->remove(l);
    timeLen = minutes;
    wantedLen = qMax<quint64>(wantedLen, minutes);
    axisX->setRange(0, timeLen);
    axisX->append(QStringLiteral("0"), 0); // kept when still there
    setTimeLabels();
    syncLayer();
}

void MyChartView::resetChart()
{
    buildTimeAxis();
}

// Grows only, never shrinks, keeping a margin past the value: v = 8.4 against volMax 8.4 gives
// 8.5, and v = 5.0 gives volMin 4.9. The minimum never goes below 0, and NaN or infinite values
// are skipped.
void MyChartView::growVol(double v)
{
    if (!std::isfinite(v))
        return;
    if (v >= volMax)
        volMax = v + double(kAxisMargin);
    if (v <= volMin)
        volMin = v - double(kAxisMargin);
    if (volMin < 0)
        volMin = 0;
}

// Whole amps: c = 3.2 gives floor(4.2) = 4, and c = 3 against a maximum of 3 also gives 4. The
// result is clamped to the quint16 range.
void MyChartView::growCur(double c)
{
    if (!std::isfinite(c))
        return;
    if (c >= curMax)
        curMax = quint16(qBound(0.0, std::floor(c + 1), double(std::numeric_limits<quint16>::max())));
}

// Capacity grows with the same margin, for example q = 0.1 against a maximum of about 0.1 gives
// about 0.2.
void MyChartView::growCap(double q)
{
    if (!std::isfinite(q))
        return;
    if (q >= capMax)
        capMax = q + double(kAxisMargin);
}

// Each adjust call grows one range, sets that axis once and passes the new ranges to the layer.
void MyChartView::adjustVolAxis(double v)
{
    growVol(v);
    axisVol->setRange(volMin, volMax);
    syncLayer();
}

void MyChartView::adjustCurAxis(double c)
{
    growCur(c);
    axisCur->setRange(0, curMax);
    syncLayer();
}

void MyChartView::adjustCapAxis(double q)
{
    growCap(q);
    axisCap->setRange(0, capMax);
    syncLayer();
}

// Channels from kSeriesCount up are dropped. No value axis is grown here; callers run the adjust
// methods first.
void MyChartView::addPoint(quint16 ch, quint32 t, double vol, double cur, double cap)
{
    if (ch >= kSeriesCount)
        return;
    // Cover the point at once, however far past the end it lies.
    if (quint64(t) >= quint64(timeLen) * 60)
        setTimeLength(quint32(qMin<quint64>(quint64(t) / 60 + 1, std::numeric_limits<quint32>::max())));
    appendToStore(ch, t, vol, cur, cap);
    layer->rowsAdded();
}

// Only computes: ranges and wantedLen grow, and nothing reaches the axes until applyGrowth. A row
// at tim = 300 asks for at least 6 minutes.
void MyChartView::growFor(const QVector<SaveData> &rows)
{
    for (const SaveData &r : rows) {
        growVol(r.vol);
        growCur(r.cur);
        growCap(r.cap);
        wantedLen = qMax<quint64>(wantedLen, qMin<quint64>(r.tim, std::numeric_limits<quint32>::max()) / 60 + 1);
    }
}

// Seconds are clamped to quint32 first; for example 59 s asks for 1 minute, which the 2-minute
// floor already covers.
void MyChartView::coverTime(quint64 seconds)
{
    wantedLen = qMax<quint64>(wantedLen, qMin<quint64>(seconds, std::numeric_limits<quint32>::max()) / 60 + 1);
    applyGrowth();
}

// One range change per axis, before the curves change: every change of a
// range redraws every curve on that axis.
void MyChartView::applyGrowth()
{
    axisVol->setRange(volMin, volMax);
    axisCur->setRange(0, curMax);
    axisCap->setRange(0, capMax);
    // The time axis only ever lengthens here; wantedLen is clamped to quint32 for setTimeLength.
    if (wantedLen > timeLen)
        setTimeLength(quint32(qMin<quint64>(wantedLen, std::numeric_limits<quint32>::max())));
    syncLayer();
}

// Neither axis nor time length is touched, so growFor and applyGrowth must come first. All rows
// end in one rowsAdded call.
void MyChartView::appendRows(quint16 ch, const QVector<SaveData> &rows)
{
    if (ch >= kSeriesCount || rows.isEmpty())
        return;
    for (const SaveData &r : rows)
        appendToStore(ch, r.tim, r.vol, r.cur, r.cap);
    layer->rowsAdded();
}

void MyChartView::addPoints(quint16 ch, const QVector<SaveData> &rows)
{
    if (ch >= kSeriesCount || rows.isEmpty())
        return;
    // Grow, apply, then append: the ranges change once before the curves change.
    growFor(rows);
    applyGrowth();
    appendRows(ch, rows);
}

// An empty channel returns early, sparing the layer a redraw for nothing.
void MyChartView::clearChannel(quint16 ch)
{
    if (ch >= kSeriesCount || store.count(ch) == 0)
        return;
    store.clear(ch);
    layer->rowsRemoved();
}

// Only the three names are copied; the other fields of the entry keep their values.
void MyChartView::setLookupNames(quint16 ch, const SqlChannelInfo &source)
{
    if (ch >= kSeriesCount)
        return;
    chartLookupNames[ch].connectionName = source.connectionName;
    chartLookupNames[ch].databaseName = source.databaseName;
    chartLookupNames[ch].tableName = source.tableName;
}

// Clears only the flag, and only when the store holds exactly one row for that channel. The
// tooltip text and crosshair colour are left as they are.
void MyChartView::releaseHover(quint16 ch)
{
    if (hovering && hoverChannel == ch && ch < kSeriesCount && store.count(ch) == 1)
        hovering = false;
}

QString MyChartView::hoverTextFor(const QString &name, const QPointF &point, int *channel)
{
    enum { None, Vol, Cur, Cap } kind = None;
    // The search for "voltage" starts at index 1, while "current" and "capacity" are matched
    // anywhere in the name.
    if (name.indexOf(QStringLiteral("voltage"), 1) >= 0)
        kind = Vol;
    else if (name.contains(QStringLiteral("current")))
        kind = Cur;
    else if (name.contains(QStringLiteral("capacity")))
        kind = Cap;
    qCDebug(lcHistory) << " the hover lineseries name is : " << name;
    const int open = name.indexOf(QLatin1Char('['));
    const int close = name.indexOf(QLatin1Char(']'));
    bool ok = false;
    // For "The channel[12]current": open = 11, close = 14, and mid(12, 2) gives "12". A name
    // without brackets or a number returns an empty read-out.
    const int ch = (open >= 0 && close > open) ? name.mid(open + 1, close - open - 1).toInt(&ok) : 0;
    if (!ok) {
        qCDebug(lcHistory) << " get series name error !";
        return QString();
    }
    // Channel 0's series carry "[0]" and so never get a read-out; neither do numbers above 99.
    if (ch < 1 || ch > 99 || kind == None)
        return QString();
    if (channel)
        *channel = ch;

    const double x = point.x();
    // x is in minutes and becomes whole seconds, clamped to quint32, with negative or non-finite x
    // taken as 0. For example, x = 2.5 gives s = 150, shown as "2 minute 30 second".
    const quint32 s = (std::isfinite(x) && x > 0) ? quint32(qMin(x * 60.0, 4294967295.0)) : 0;
    const SqlChannelInfo &names = chartLookupNames[ch];
    QString word;
    QString number;
    // HistoryReader fills word and number from the channel's database and table names; both are
    // appended at the end of every read-out.
    HistoryReader::procedureOf(names.databaseName, names.tableName, word, number);
    const QString minutes = QString::number(s / 60);
    const QString seconds = QStringLiteral("%1").arg(s % 60, 2, 10, QLatin1Char(' '));
    // The prefix keeps the name up to and including the closing bracket, for example "The
    // channel[12]".
    QString text = name.left(close + 1);
    if (kind == Cap) {
        text += QStringLiteral("\ncapacity: %1 AH\ntime: %2 minute %3 second\nprocedure: %4%5")
                    .arg(QString::number(point.y(), 'f', 3), minutes, seconds, word, number);
        return text;
    }
    // Voltage and current read-outs add a capacity looked up at run second s in the channel's
    // table. A capacity hover shows its own y value instead.
    const double cap = HistoryReader::capacityAt(names.databaseName, names.tableName, s);
    // Two decimals, space-padded to a width of 6.
    const QString capText = QStringLiteral("%1").arg(cap, 6, 'f', 2, QLatin1Char(' '));
    if (kind == Vol)
        text += QStringLiteral("\nvoltage: %1 V\ntime: %2 minute %3 second\ncapacity: %4 AH\nprocedure: %5%6")
                    .arg(QString::number(point.y(), 'f', 3), minutes, seconds, capText, word, number);
    else
        text += QStringLiteral("\ncurrent: %1 A\ntime: %2 minute %3 second\ncapacity: %4 AH\nprocedure: %5%6")
                    .arg(QString::number(point.y(), 'f', 2), minutes, seconds, capText, word, number);
    return text;
}

// Leaving a point hides the tooltip and resets the hover state. When a hovered name gives no
// read-out, the call returns and the earlier hover state is kept.
void MyChartView::handleHovered(QString name, QPointF point, bool state)
{
    if (!state) {
        QToolTip::hideText();
        hovering = false;
        hoverText.clear();
        setCrosshairPen(Qt::red);
        return;
    }
    int ch = 0;
    const QString text = hoverTextFor(name, point, &ch);
    if (text.isEmpty())
        return;
    hoverText = text;
    // hoverValues holds voltage, current, time and capacity at indices 0 to 3. The final else
    // takes capacity, because hoverTextFor has already rejected any other name.
    hoverValues[2] = point.x();
    if (name.indexOf(QStringLiteral("voltage"), 1) >= 0)
        hoverValues[0] = point.y();
    else if (name.contains(QStringLiteral("current")))
        hoverValues[1] = point.y();
    else
        hoverValues[3] = point.y();
    QToolTip::showText(QCursor::pos(), hoverText, this);
    hovering = true;
    hoverChannel = ch;
    setCrosshairPen(Qt::black);
}

void MyChartView::sysTimeHandler()
{
    if (hovering)
        QToolTip::showText(QCursor::pos(), hoverText, this);
}

void MyChartView::setCrosshairPen(const QColor &colour)
{
    lineH->setPen(crosshairPen(colour));
    lineV->setPen(crosshairPen(colour));
}

// Three times the last paint, kept between 40 and 2000 ms: 20 ms gives 60 and 1 ms gives 40.
int MyChartView::repaintDelayMs() const
{
    return int(qBound(40.0, 3.0 * paintMs, 2000.0));
}

// Times only the base chart paint and hands the result to the layer as well. The total and count
// are kept so an average can be derived.
void MyChartView::paintEvent(QPaintEvent *event)
{
    QElapsedTimer t;
    t.start();
    QChartView::paintEvent(event);
    paintMs = t.nsecsElapsed() / 1e6;
    layer->setRepaintMs(paintMs);
    paintTotalMs += paintMs;
    ++paints;
}

void MyChartView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->pos();
    // The pointer position goes from view to scene to chart coordinates, so it can be tested
    // against the plot area.
    const QPointF inChart = chartItem->mapFromScene(mapToScene(pos));
    const QRectF area = chartItem->plotArea();
    // Inside the plot area both lines span the full area through the pointer, and every such move
    // sets the red pen again.
    if (area.contains(inChart)) {
        const QPointF left = chartItem->mapToScene(QPointF(area.left(), inChart.y()));
        const QPointF right = chartItem->mapToScene(QPointF(area.right(), inChart.y()));
        const QPointF top = chartItem->mapToScene(QPointF(inChart.x(), area.top()));
        const QPointF bottom = chartItem->mapToScene(QPointF(inChart.x(), area.bottom()));
        lineH->setLine(QLineF(left, right));
        lineV->setLine(QLineF(top, bottom));
        setCrosshairPen(Qt::red);
        lineH->setVisible(true);
        lineV->setVisible(true);
    } else {
        lineH->setVisible(false);
        lineV->setVisible(false);
    }
    // The base handler runs last, so the chart's own hover handling still sees the move.
    QChartView::mouseMoveEvent(event);
}
