// The curve store and the layer that draws it: what lands in the picture,
// that drawing only the new rows gives the same picture as drawing afresh,
// and that the hover finds the curve under the cursor from the store.
#include "curvefixture.h"
#include "curvelayer.h"
#include "curverenderer.h"
#include "curvestore.h"
#include "historyreader.h"
#include "mychartview.h"
#include "mylineseries.h"

#include <QChart>
#include <QSignalSpy>
#include <QtTest>

#include <limits>
#include <memory>


namespace {

// Builds a render key for a picture of the given size with a time axis running to xMax, and sets
// each of the three lo/hi pairs to 0 … 10. The visible set is left untouched, so each test chooses
// its channels afterwards.
CurveRenderJob::Key key(QSize size, double xMax)
{
    CurveRenderJob::Key k;
    k.size = size;
    k.xMax = xMax;
    const double lo[3] = {0, 0, 0};
    const double hi[3] = {10, 10, 10};
    for (int i = 0; i < 3; ++i) {
        k.lo[i] = lo[i];
        k.hi[i] = hi[i];
    }
    return k;
}

// Fills one stored row. t is in seconds: the store later reports x as t / 60, for example t = 120
// lands at x = 2.0 on the time axis.
CurveRow row(quint32 t, float vol, float cur, float cap)
{
    CurveRow r;
    r.t = t;
    r.vol = vol;
    r.cur = cur;
    r.cap = cap;
    return r;
}

// Returns the packed ARGB value. The tests compare it with colour(...).rgba() for drawn pixels,
// and use qAlpha on it for pixels that must stay transparent.
QRgb colourAt(const QImage &img, int x, int y)
{
    return img.pixel(x, y);
}

} // namespace

class TestCurveLayer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void storeKeepsEveryRowAcrossChunks();
    void clearedChannelStaysReadableInASnapshot();
    void eachCurveInItsColourAndPlace();
    void hiddenChannelsAreNotDrawn();
    void newRowsOnlyGiveTheSamePicture_data();
    void newRowsOnlyGiveTheSamePicture();
    void columnsGiveTheRowByRowPicture_data();
    void columnsGiveTheRowByRowPicture();
    void rowsOutOfOrderOrNotANumber();
    void viewShowsTheFinishedPicture();
    void hoverFindsTheCurveFromTheStore();

private:
    // A fresh working directory is made by init for each test function and dropped by cleanup.
    std::unique_ptr<CurveWorkDir> wd;
};

void TestCurveLayer::init()
{
    // Debug output is switched off in every category, so the test log only carries the test
    // results.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    wd.reset(new CurveWorkDir);
}

void TestCurveLayer::cleanup()
{
    // Reader connections are released first, before the working directory they may point into is
    // dropped.
    HistoryReader::releaseConnections();
    wd.reset();
}

void TestCurveLayer::storeKeepsEveryRowAcrossChunks()
{
    CurveStore s;
    // Two full chunks plus three rows. The last rows sit in a third, partly filled chunk, and row
    // kChunkRows is the first row of the second chunk.
    const int n = CurveStore::kChunkRows * 2 + 3;
    for (int i = 0; i < n; ++i)
        s.append(7, row(quint32(i) * 5, 7.0f + i * 0.001f, 1.5f, i * 0.01f));
    QCOMPARE(s.count(7), n);
    QCOMPARE(s.count(6), 0);
    // With rows 5 s apart, the last row's x is (n - 1) * 5 / 60 minutes. The expected y is worked
    // out in float and then widened, so it matches exactly only if the stored voltage equals that
    // float.
    QCOMPARE(s.point(7, CurveStore::Voltage, n - 1), QPointF((n - 1) * 5 / 60.0, double(7.0f + (n - 1) * 0.001f)));
    QCOMPARE(s.point(7, CurveStore::Capacity, CurveStore::kChunkRows).y(), double(CurveStore::kChunkRows * 0.01f));
    // Row kChunkRows has time 5 * kChunkRows exactly, so lowerBound finds it at the chunk
    // boundary. A time later than every row gives n, one past the last index.
    QCOMPARE(s.channel(7).lowerBound(5.0 * CurveStore::kChunkRows), CurveStore::kChunkRows);
    QCOMPARE(s.channel(7).lowerBound(1e12), n);
    // Out-of-range channels are ignored, not written anywhere.
    s.append(100, row(0, 1, 1, 1));
    s.append(-1, row(0, 1, 1, 1));
    QCOMPARE(s.count(100), 0);
    // A day of 99 channels stays small.
    CurveStore day;
    // 99 channels each get 17280 rows 5 s apart, which is 86400 s. In total that is 1,710,720
    // rows, and they must fit in under 30 MiB, about 18 bytes a row.
    for (int ch = 1; ch <= 99; ++ch)
        for (int i = 0; i < 17280; ++i)
            day.append(ch, row(quint32(i) * 5, 7.5f, 1.5f, 0.1f));
    QVERIFY2(day.bytes() < 30 * 1024 * 1024, qPrintable(QString::number(day.bytes())));
}

void TestCurveLayer::clearedChannelStaysReadableInASnapshot()
{
    CurveStore s;
    for (int i = 0; i < 10; ++i)
        s.append(3, row(quint32(i), 1, 2, 3));
    // The snapshot is taken before clear and the following append. It must still show all ten old
    // rows, while the store itself goes on with the new row.
    const CurveStore::Snapshot snap = s.snapshot();
    s.clear(3);
    s.append(3, row(99, 9, 9, 9));
    // The old values come through unchanged: count 10, the time of row 9 is 9, and the current of
    // row 0 is 2.
    QCOMPARE(snap.channels[3].count, 10);
    QCOMPARE(snap.channels[3].time(9), 9u);
    QCOMPARE(snap.channels[3].value(CurveStore::Current, 0), 2.0f);
    QCOMPARE(s.count(3), 1);
    QCOMPARE(s.channel(3).time(0), 99u);
}

// A flat voltage at 5 of 0 … 10 on a 200 x 100 picture lies on row 50.
void TestCurveLayer::eachCurveInItsColourAndPlace()
{
    // Only channel 4 is made visible. Its two rows at 0 and 120 s span the whole 2-minute axis, so
    // each curve is a flat line from the left edge to the right.
    CurveRenderJob job;
    job.key = key(QSize(200, 100), 2.0);
    job.key.visible.set(4);
    CurveStore s;
    s.append(4, row(0, 5, 2, 8));
    s.append(4, row(120, 5, 2, 8));
    job.data = s.snapshot();
    // A value's row counts down from the bottom: y = 100 - value / 10 * 100. This gives voltage 5
    // on row 50, current 2 on row 80 and capacity 8 on row 20.
    const QImage img = CurveRenderer::render(job);
    QCOMPARE(img.size(), QSize(200, 100));
    for (int x : {0, 50, 150, 198}) {
        QCOMPARE(colourAt(img, x, 50), CurveRenderer::colour(CurveStore::Voltage).rgba());
        QCOMPARE(colourAt(img, x, 80), CurveRenderer::colour(CurveStore::Current).rgba());
        QCOMPARE(colourAt(img, x, 20), CurveRenderer::colour(CurveStore::Capacity).rgba());
        // Two pixels wide, nothing more.
        QCOMPARE(colourAt(img, x, 51), CurveRenderer::colour(CurveStore::Voltage).rgba());
        // The voltage colour is required on rows 50 and 51, and rows 48 and 53 must keep alpha 0.
        QCOMPARE(qAlpha(colourAt(img, x, 53)), 0);
        QCOMPARE(qAlpha(colourAt(img, x, 48)), 0);
    }
    // A rise from 0 to 10 within one column fills the whole column.
    CurveStore steep;
    // Both rows lie at 60 s, the middle of the 2-minute axis, so they fall into column 100 with
    // voltages 0 and 10. That column must then be opaque at every ninth row from 0 to 99.
    steep.append(4, row(60, 0, 0, 0));
    steep.append(4, row(60, 10, 0, 0));
    job.data = steep.snapshot();
    const QImage rise = CurveRenderer::render(job);
    for (int y = 0; y < 100; y += 9)
        QVERIFY2(qAlpha(colourAt(rise, 100, y)) == 255, qPrintable(QString::number(y)));
}

void TestCurveLayer::hiddenChannelsAreNotDrawn()
{
    // The data is on channel 1, but only channel 2 is visible, so every pixel of the 100 x 50
    // picture must keep alpha 0.
    CurveRenderJob job;
    job.key = key(QSize(100, 50), 1.0);
    job.key.visible.set(2);
    CurveStore s;
    s.append(1, row(0, 5, 5, 5));
    s.append(1, row(60, 5, 5, 5));
    job.data = s.snapshot();
    const QImage img = CurveRenderer::render(job);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            QCOMPARE(qAlpha(colourAt(img, x, y)), 0);
}

void TestCurveLayer::newRowsOnlyGiveTheSamePicture_data()
{
    // rows is the total appended to channel 9, and split is how many of them are on the first
    // picture.
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("split");
    QTest::newRow("one new row") << 500 << 499;
    QTest::newRow("half") << 500 << 250;
    QTest::newRow("first row alone") << 40 << 1;
    // 17280 rows over 613 columns puts about 28 rows in each column, so the later rows start
    // inside a column that already holds earlier ones.
    QTest::newRow("many rows per column") << 17280 << 17000;
}

// Rows added later and drawn onto the last picture give the picture a
// fresh drawing of all of them gives.
void TestCurveLayer::newRowsOnlyGiveTheSamePicture()
{
    QFETCH(int, rows);
    QFETCH(int, split);
    CurveStore s;
    auto add = [&s](int from, int to) {
        for (int i = from; i < to; ++i)
            s.append(9, row(quint32(i) * 5, 5.0f + 4.0f * std::sin(i * 0.37f), 2.0f + (i % 7) * 0.3f, i * 10.0f / 17280));
    };
    CurveRenderJob job;
    // The axis ends one minute after the last row. For example, 500 rows give 2500 / 60 ≈ 41.7
    // minutes and an axis of about 42.7.
    job.key = key(QSize(613, 287), rows * 5 / 60.0 + 1);
    job.key.visible.set(9);
    add(0, split);
    job.data = s.snapshot();
    const QImage first = CurveRenderer::render(job);
    add(split, rows);
    job.data = s.snapshot();
    const QImage whole = CurveRenderer::render(job);
    // drawn[9] tells render how many rows of channel 9 are already on the picture passed in. Only
    // rows from split on are then drawn onto first.
    job.drawn[9] = split;
    const QImage tail = CurveRenderer::render(job, first);
    QCOMPARE(tail, whole);
    // first must differ from whole; otherwise tail matching whole would not show that the new rows
    // were drawn.
    QVERIFY(first != whole);
}

void TestCurveLayer::columnsGiveTheRowByRowPicture_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("secondsApart");
    QTest::addColumn<double>("minutes"); // time axis length
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("split"); // rows on a first picture; 0: none
    // Shape 0 is the sine, 1 is long steps with spikes, 2 is lines running off the axes, and 3
    // moves some rows back in time.
    QTest::newRow("a day, many rows per column") << 17280 << 5 << 1441.0 << 0 << 0;
    QTest::newRow("steps and spikes") << 17280 << 5 << 1441.0 << 1 << 0;
    QTest::newRow("fewer rows than columns") << 40 << 5 << 4.0 << 0 << 0;
    QTest::newRow("rows far apart, steep") << 60 << 97 << 100.0 << 1 << 0;
    // 3000 rows 5 s apart end at 250 minutes, past the 200-minute axis.
    QTest::newRow("rows past the end of the axis") << 3000 << 5 << 200.0 << 1 << 0;
    // With shape 2 over 2000 rows, voltage runs from -3 to 17 and current from 14 down to 4, so
    // both leave the 0 … 10 range.
    QTest::newRow("values off the axes") << 2000 << 5 << 170.0 << 2 << 0;
    QTest::newRow("one row") << 1 << 5 << 2.0 << 0 << 0;
    QTest::newRow("rows back in time") << 17280 << 5 << 1441.0 << 3 << 0;
    QTest::newRow("new rows back in time onto a picture") << 6000 << 5 << 501.0 << 3 << 5000;
    QTest::newRow("new rows onto a picture") << 17280 << 5 << 1441.0 << 1 << 16000;
}

// Taking the rows of a pixel column together draws exactly what drawing
// them segment by segment draws.
void TestCurveLayer::columnsGiveTheRowByRowPicture()
{
    QFETCH(int, rows);
    QFETCH(int, secondsApart);
    QFETCH(double, minutes);
    QFETCH(int, shape);
    QFETCH(int, split);
    CurveStore s;
    auto add = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            float v = 5.0f + 4.0f * std::sin(i * 0.37f);
            float c = 2.0f + (i % 7) * 0.3f;
            if (shape == 1) {
                // Voltage switches every 500 rows between about 0.5 and 9.5. Current jumps to 10
                // on each row whose index is a multiple of 997.
                v = (i / 500) % 2 ? 9.5f : 0.5f + (i % 3) * 0.01f;
                c = i % 997 == 0 ? 10.0f : 1.0f;
            } else if (shape == 2) {
                v = -3.0f + i * 0.01f;
                c = 14.0f - i * 0.005f;
            }
            quint32 t = quint32(i) * quint32(secondsApart);
            // For i = 486, the row moves to 2430 - 1400 = 1030 s, earlier than the 2415 s of its
            // channel's previous row, i = 483.
            if (shape == 3 && i > 300 && i % 97 < 2)
                t -= 1400; // a few rows earlier than the one before
            // By precedence the channel is 1 + (i % 3) * 40, so rows go in turn to channels 1, 41
            // and 81. Capacity is scaled by the overall row count.
            s.append(1 + i % 3 * 40, row(t, v, c, i * 10.0f / rows));
        }
    };
    CurveRenderJob job;
    job.key = key(QSize(613, 287), minutes);
    job.key.visible.set(1);
    job.key.visible.set(41);
    job.key.visible.set(81);
    add(0, split > 0 ? split : rows);
    if (shape == 3)
        QVERIFY(!s.channel(1).backwards.isEmpty());
    job.data = s.snapshot();
    QImage columns = CurveRenderer::render(job);
    // RowByRow starts from an empty QImage and draws the rows segment by segment. The default
    // column path must give the identical image.
    QImage segments = CurveRenderer::render(job, QImage(), CurveRenderer::RowByRow);
    QCOMPARE(columns, segments);
    if (split > 0) {
        add(split, rows);
        job.data = s.snapshot();
        for (int ch : {1, 41, 81})
            job.drawn[ch] = split / 3;
        // Each method draws the new rows onto its own earlier picture, and the two results must
        // still match.
        QCOMPARE(CurveRenderer::render(job, columns), CurveRenderer::render(job, segments, CurveRenderer::RowByRow));
    }
    QVERIFY(columns != QImage(columns.size(), columns.format()));
}

// Rows back in time are joined to the row before them as segments; rows
// without a number are drawn segment by segment.
void TestCurveLayer::rowsOutOfOrderOrNotANumber()
{
    CurveStore s;
    s.append(2, row(0, 5, 5, 5));
    s.append(2, row(60, 6, 5, 5));
    QVERIFY(s.channel(2).backwards.isEmpty());
    // A row at 30 s after one at 60 s is back in time, so its index, 2, is listed in backwards.
    s.append(2, row(30, 7, 5, 5));
    // A NaN voltage is counted in nonFinite.
    s.append(2, row(90, std::numeric_limits<float>::quiet_NaN(), 5, 5));
    QCOMPARE(s.channel(2).backwards, QVector<int>{2});
    QCOMPARE(s.channel(2).nonFinite, 1);
    CurveRenderJob job;
    job.key = key(QSize(200, 100), 2.0);
    job.key.visible.set(2);
    job.data = s.snapshot();
    const QImage img = CurveRenderer::render(job);
    // Even with such rows, the column path has to match the segment-by-segment path.
    QCOMPARE(img, CurveRenderer::render(job, QImage(), CurveRenderer::RowByRow));
    // The row without a number lies below the plot: its column is drawn
    // down to the bottom.
    bool bottom = false;
    // 90 s is 1.5 of 2 minutes, which is x = 150 of 200; columns 146 … 152 allow a few pixels
    // either side.
    for (int x = 146; x <= 152; ++x)
        bottom = bottom || img.pixel(x, 99) == CurveRenderer::colour(CurveStore::Voltage).rgba();
    QVERIFY(bottom);
    // clear resets both the backwards list and the nonFinite count, as well as the rows.
    s.clear(2);
    QVERIFY(s.channel(2).backwards.isEmpty());
    QCOMPARE(s.channel(2).nonFinite, 0);
}

void TestCurveLayer::viewShowsTheFinishedPicture()
{
    MyChartView view;
    view.resize(900, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The picture may not be current right after show, so the test polls until it is.
    QTRY_VERIFY(view.isPictureCurrent());
    const QRectF area = view.chart()->plotArea();
    // The layer's picture is exactly the size of the chart's plot area.
    QCOMPARE(view.curveLayer()->picture().size(), area.size().toSize());
    view.adjustVolAxis(8.0);
    view.addPoint(3, 0, 7.0, 1.0, 0.05);
    view.addPoint(3, 60, 7.0, 1.0, 0.05);
    // Adding a point makes the picture out of date at once, before any redraw has happened.
    QVERIFY(!view.isPictureCurrent());
    QTRY_VERIFY(view.isPictureCurrent());
    // The voltage line at 7.0 V of 5.4 … 8.4 on the picture.
    const QImage pic = view.curveLayer()->picture();
    // Rows count from the top. For example, with max 8.4 and a height of 400, y = 400 - 1.6 / 3 *
    // 400 ≈ 186.
    const int y = int(pic.height() - (7.0 - 5.4) / (view.volAxis()->max() - 5.4) * pic.height());
    bool found = false;
    // Two rows either side of y are accepted, checked at a quarter of the width.
    for (int dy = -2; dy <= 2; ++dy)
        found = found || pic.pixel(pic.width() / 4, y + dy) == CurveRenderer::colour(CurveStore::Voltage).rgba();
    QVERIFY(found);
    // A live row reaches the picture without a fresh drawing of the rest.
    view.addPoint(3, 90, 7.0, 1.0, 0.05);
    QTRY_VERIFY(view.isPictureCurrent());
    // Hidden series leave the picture empty.
    for (MyLineSeries *s : {view.voltageSeries(3), view.currentSeries(3), view.capacitySeries(3)})
        s->setVisible(false);
    QTRY_VERIFY(view.isPictureCurrent());
    const QImage empty = view.curveLayer()->picture();
    // The pixel value 0 is fully transparent, so nothing is drawn where the voltage line was.
    QCOMPARE(empty.pixel(empty.width() / 4, y), 0u);
}

void TestCurveLayer::hoverFindsTheCurveFromTheStore()
{
    const QString base = QStringLiteral("C20240309140530_CH5_01");
    const QString table = QStringLiteral("C001_CH005_01");
    // 25 rows go into a table, and names then tell the view which connection, database and table
    // hold channel 5.
    writeCurveTable(base, table, curveRows(25));
    SqlChannelInfo names;
    names.connectionName = names.databaseName = base;
    names.tableName = table;
    MyChartView view;
    view.resize(900, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setLookupNames(5, names);
    const QVector<SaveData> rows = curveRows(25);
    view.addPoints(5, rows);
    QTRY_VERIFY(view.isPictureCurrent());

    // The voltage point of row 12, mapped as the chart maps it.
    CurveLayer *layer = view.curveLayer();
    // The target is in chart units: minutes on x, and the voltage narrowed to float and widened
    // again, as the store keeps it.
    const QPointF target(rows[12].tim / 60.0, double(float(rows[12].vol)));
    const QPointF inChart = view.chart()->mapToPosition(target, view.voltageSeries(5));
    // The point is mapped into the layer's own coordinates, which is the space pointAt takes.
    const QPointF inLayer = layer->mapFromParent(inChart);
    int ch = 0;
    int kind = -1;
    QPointF value;
    // A hit 0.4 px right of and 1.2 px below the point still finds it; 40 px below finds nothing.
    QVERIFY(layer->pointAt(inLayer + QPointF(0.4, 1.2), &ch, &kind, &value));
    QCOMPARE(ch, 5);
    QCOMPARE(kind, int(CurveStore::Voltage));
    QCOMPARE(value, target);
    QVERIFY(!layer->pointAt(inLayer + QPointF(0, 40), &ch, &kind, &value));

    // Moving the mouse there hovers the voltage series with its own name,
    // and the read-out is the one a hovered series point gives.
    QSignalSpy spy(view.voltageSeries(5), &MyLineSeries::myHover);
    // The point goes from chart to scene to view coordinates, so the mouse can be moved over it.
    const QPoint onView = view.mapFromScene(view.chart()->mapToScene(inChart));
    QTest::mouseMove(view.viewport(), onView + QPoint(0, 1));
    QTRY_COMPARE(spy.count(), 1);
    // The signal carries the series name, the point in chart units and whether the hover begins.
    QCOMPARE(spy[0][0].toString(), QStringLiteral("The channel[5]voltage"));
    QCOMPARE(spy[0][1].toPointF(), target);
    QVERIFY(spy[0][2].toBool());
    QVERIFY(view.isHovering());
    QCOMPARE(view.getHoverText(), MyChartView::hoverTextFor(QStringLiteral("The channel[5]voltage"), target));
    // Away from every curve: the hover ends.
    QTest::mouseMove(view.viewport(), onView + QPoint(0, 60));
    QTRY_COMPARE(spy.count(), 2);
    QVERIFY(!spy[1][2].toBool());
    QVERIFY(!view.isHovering());
}

QTEST_MAIN(TestCurveLayer)
#include "tst_curvelayer.moc"
