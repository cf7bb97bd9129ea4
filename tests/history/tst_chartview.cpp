// The chart widgets: axis rules, time labels, reset and the hover read-out
// on real history databases.
#include "curvefixture.h"
#include "historyreader.h"
#include "mychartview.h"
#include "mylineseries.h"

#include <QChart>
#include <QFile>
#include <QLegend>
#include <QLegendMarker>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace QtCharts;

// Qt Test case for MyChartView: each private slot runs as a test, with init before and cleanup
// after it, so every test starts from a new chart inside its own temporary working directory.
class TestChartView : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void construction();
    void axisGrowth_data();
    void axisGrowth();
    void timeLabels_data();
    void timeLabels();
    void timeAxisCoversEveryPoint_data();
    void timeAxisCoversEveryPoint();
    void manyPointsGrowLikeOneByOne();
    void resetKeepsEverySeriesOnTheNewAxis();
    void seriesReportTheirName();
    void hoverTexts_data();
    void hoverTexts();
    void hoverNameErrors_data();
    void hoverNameErrors();
    void hoverLeavesTheRecorderConnectionAndCreatesNoFile();
    void staleHoverIsReleased();

private:
    // Holds the temporary working directory and the cleared sqlChannelInfoList; it is built before
    // the view, so the view and any database files it touches start inside that directory.
    std::unique_ptr<CurveWorkDir> wd;
    // Chart under test, rebuilt in init and destroyed first in cleanup.
    std::unique_ptr<MyChartView> view;
};

void TestChartView::init()
{
    // Turns off debug output from every logging category, which keeps the table-driven runs
    // readable.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    wd.reset(new CurveWorkDir);
    view.reset(new MyChartView);
}

void TestChartView::cleanup()
{
    // Order matters: the view goes first, then HistoryReader's connections, and last the working
    // directory. Its destructor removes any remaining connections and restores the old current
    // directory before the temporary directory itself is deleted.
    view.reset();
    HistoryReader::releaseConnections();
    wd.reset();
}

void TestChartView::construction()
{
    QChart *c = view->chart();
    // 100 channels, each with a voltage, a current and a capacity series, give 300 series.
    QCOMPARE(c->series().size(), 300);
    QCOMPARE(view->voltageSeries(0)->name(), QStringLiteral("voltage"));
    QCOMPARE(view->currentSeries(0)->name(), QStringLiteral("current"));
    QCOMPARE(view->capacitySeries(0)->name(), QStringLiteral("capacity"));
    // Hover names put the channel index in brackets before the quantity; the hover tests parse
    // this form back into a channel.
    QCOMPARE(view->voltageSeries(5)->getHoverName(), QStringLiteral("The channel[5]voltage"));
    QCOMPARE(view->currentSeries(5)->getHoverName(), QStringLiteral("The channel[5]current"));
    QCOMPARE(view->capacitySeries(99)->getHoverName(), QStringLiteral("The channel[99]capacity"));
    QCOMPARE(view->voltageSeries(3)->pen().color(), QColor(QStringLiteral("#ff30ea")));
    QCOMPARE(view->currentSeries(3)->pen().color(), QColor(Qt::blue));
    QCOMPARE(view->capacitySeries(3)->pen().color(), QColor(QStringLiteral("#01873f")));
    QCOMPARE(view->voltageSeries(3)->pen().width(), 2);
    int shown = 0;
    // Only three legend markers stay visible, one per quantity rather than one per series.
    for (QLegendMarker *m : c->legend()->markers())
        shown += m->isVisible() ? 1 : 0;
    QCOMPARE(shown, 3);

    // Default ranges are 5.4 to 8.4 V, up to 3 A and up to 0.1f AH, the float widened to double.
    QCOMPARE(view->volAxis()->min(), 5.4);
    QCOMPARE(view->volAxis()->max(), 8.4);
    QCOMPARE(view->curAxis()->max(), 3.0);
    QCOMPARE(view->capAxis()->max(), double(0.1f));
    QCOMPARE(view->volAxis()->titleText(), QStringLiteral("voltage / V"));
    QCOMPARE(view->curAxis()->titleText(), QStringLiteral("current / A"));
    QCOMPARE(view->capAxis()->titleText(), QStringLiteral("capacity / AH"));
    QCOMPARE(view->timeAxis()->titleText(), QStringLiteral("time"));
    QCOMPARE(view->volAxis()->labelsColor(), QColor(Qt::red));
    QCOMPARE(view->volAxis()->labelsFont().family(), QStringLiteral("Arial"));
    QCOMPARE(view->volAxis()->labelsFont().pointSize(), 12);
    QCOMPARE(c->axes(Qt::Horizontal).size(), 1);
    QCOMPARE(c->axes(Qt::Vertical).size(), 3);
    // The labels follow the one rule from the start.
    QCOMPARE(view->timeAxis()->categoriesLabels(),
             (QStringList{"0", "24sec", "48sec", "1min12sec", "1min36sec", "2min0sec"}));
    // The default time axis spans 2 minutes in five steps of 24 seconds, which gives the six
    // labels above.
    QCOMPARE(view->timeAxis()->max(), 2.0);
}

void TestChartView::axisGrowth_data()
{
    QTest::addColumn<QVector<double>>("vols");
    QTest::addColumn<QVector<double>>("curs");
    QTest::addColumn<QVector<double>>("caps");
    QTest::addColumn<double>("volMin");
    QTest::addColumn<double>("volMax");
    QTest::addColumn<double>("curMax");
    QTest::addColumn<double>("capMax");
    // The margin is the float 0.1 widened to double, so expected values use the same rounding as
    // the chart rather than a plain 0.1.
    const double m = double(0.1f);
    QTest::newRow("voltage 9.0 on a fresh chart") << QVector<double>{9.0} << QVector<double>{} << QVector<double>{} << 5.4 << 9.0 + m << 3.0 << m;
    QTest::newRow("voltage 3.0 lowers the minimum") << QVector<double>{3.0} << QVector<double>{} << QVector<double>{} << 3.0 - m << 8.4 << 3.0 << m;
    // 0.05 - m would be negative, so the minimum is clamped at 0.
    QTest::newRow("minimum stops at 0") << QVector<double>{0.05} << QVector<double>{} << QVector<double>{} << 0.0 << 8.4 << 3.0 << m;
    // A later 7.0 V leaves the maximum at 9.0 + m. Current 5.2 raises its maximum to 6.0, and the
    // later 1.0 does not lower it. Capacity keeps 2.0 + m.
    QTest::newRow("ranges only grow") << QVector<double>{9.0, 7.0} << QVector<double>{5.2, 1.0} << QVector<double>{2.0, 0.5} << 5.4 << 9.0 + m << 6.0 << 2.0 + m;
    // The current maximum jumps to the next whole ampere above the value: 3.4 gives 4.0, and 3.0,
    // equal to the old maximum, also gives 4.0.
    QTest::newRow("current 3.4") << QVector<double>{} << QVector<double>{3.4} << QVector<double>{} << 5.4 << 8.4 << 4.0 << m;
    QTest::newRow("current at the maximum") << QVector<double>{} << QVector<double>{3.0} << QVector<double>{} << 5.4 << 8.4 << 4.0 << m;
    QTest::newRow("capacity 0.5") << QVector<double>{} << QVector<double>{} << QVector<double>{0.5} << 5.4 << 8.4 << 3.0 << 0.5 + m;
    // NaN and infinity go through every adjust method and must leave all defaults in place.
    QTest::newRow("not a number changes nothing") << QVector<double>{qQNaN()} << QVector<double>{qInf()} << QVector<double>{qQNaN()} << 5.4 << 8.4 << 3.0 << m;
}

void TestChartView::axisGrowth()
{
    QFETCH(QVector<double>, vols);
    QFETCH(QVector<double>, curs);
    QFETCH(QVector<double>, caps);
    for (double v : vols)
        view->adjustVolAxis(v);
    for (double c : curs)
        view->adjustCurAxis(c);
    for (double q : caps)
        view->adjustCapAxis(q);
    QTEST(view->volAxis()->min(), "volMin");
    QTEST(view->volAxis()->max(), "volMax");
    QTEST(view->curAxis()->max(), "curMax");
    QTEST(view->capAxis()->max(), "capMax");
    // The current axis starts at 0 whatever is added.
    QCOMPARE(view->curAxis()->min(), 0.0);
}

void TestChartView::timeLabels_data()
{
    QTest::addColumn<int>("k");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("label");
    // timeLabel(k, n) labels the k-th of five steps over n minutes, that is k*n/5 minutes. For
    // example, 5 of 90 is 90 min, giving 1hour30min0sec; 1 of 2 is 0.4 min, giving 24sec; 3 of 2
    // is 1.2 min, giving 1min12sec.
    QTest::newRow("90 minutes") << 5 << 90 << QStringLiteral("1hour30min0sec");
    QTest::newRow("0.4 minutes") << 1 << 2 << QStringLiteral("24sec");
    QTest::newRow("2 minutes") << 5 << 2 << QStringLiteral("2min0sec");
    QTest::newRow("1.2 minutes") << 3 << 2 << QStringLiteral("1min12sec");
    QTest::newRow("exactly one hour") << 5 << 60 << QStringLiteral("1hour0min0sec");
    QTest::newRow("24 hours") << 5 << 1440 << QStringLiteral("24hour0min0sec");
}

void TestChartView::timeLabels()
{
    QFETCH(int, k);
    QFETCH(int, n);
    QTEST(MyChartView::timeLabel(k, quint32(n)), "label");
}

void TestChartView::timeAxisCoversEveryPoint_data()
{
    QTest::addColumn<QVector<quint32>>("times");
    QTest::addColumn<int>("length");
    // Times are in seconds and the axis counts minutes. A point exactly at the current length (120
    // s = 2 min) still extends it, so the length becomes floor(t/60)+1: 120 gives 3, 240 gives 5,
    // 600 gives 11, and 86395 gives 1439 + 1 = 1440.
    QTest::newRow("inside") << QVector<quint32>{0, 60, 119} << 2;
    QTest::newRow("at N x 60") << QVector<quint32>{120} << 3;
    QTest::newRow("minute by minute") << QVector<quint32>{120, 180, 240} << 5;
    QTest::newRow("link gap") << QVector<quint32>{30, 600} << 11;
    QTest::newRow("one day") << QVector<quint32>{86395} << 1440;
}

void TestChartView::timeAxisCoversEveryPoint()
{
    QFETCH(QVector<quint32>, times);
    QFETCH(int, length);
    for (quint32 t : times)
        view->addPoint(4, t, 7.5, 1.0, 0.2);
    QCOMPARE(int(view->timeLength()), length);
    QCOMPARE(view->timeAxis()->max(), double(length));
    QCOMPARE(view->pointCount(4), times.size());
    QCOMPARE(view->pointCount(4), times.size());
    QCOMPARE(view->pointCount(4), times.size());
    // Points are stored with x in minutes (t/60), so the last point must lie at or below the axis
    // maximum.
    const QPointF last = view->points(4, CurveStore::Voltage).at(times.size() - 1);
    QCOMPARE(last.x(), times.last() / 60.0);
    QVERIFY(last.x() <= view->timeAxis()->max());
    // After growth the five steps are relabelled for the new length, and there are still six
    // labels.
    QCOMPARE(view->timeAxis()->categoriesLabels().last(), MyChartView::timeLabel(5, quint32(length)));
    QCOMPARE(view->timeAxis()->categoriesLabels().size(), 6);
}

// Rows added in one go leave the axes where adding them one by one would.
void TestChartView::manyPointsGrowLikeOneByOne()
{
    MyChartView single;
    // The rows mix a voltage rise, a dip to 5.0 V, currents above 3 A and a jump to 135 s, so
    // every axis and the time length move.
    QVector<SaveData> rows{curveRow(0, 0, 9.0, 3.0, 0.05), curveRow(1, 5, 9.05, 3.5, 0.12), curveRow(2, 130, 5.0, 0.5, 0.2),
                           curveRow(3, 135, 9.2, 3.9, 0.3)};
    // addPoints must widen the axes as the loop below does for the reference chart, which calls
    // the three adjust methods before each addPoint.
    view->addPoints(2, rows);
    for (const SaveData &r : rows) {
        single.adjustVolAxis(r.vol);
        single.adjustCurAxis(r.cur);
        single.adjustCapAxis(r.cap);
        single.addPoint(2, quint32(r.tim), r.vol, r.cur, r.cap);
    }
    QCOMPARE(view->volAxis()->max(), single.volAxis()->max());
    QCOMPARE(view->volAxis()->max(), 9.2 + double(0.1f));
    QCOMPARE(view->volAxis()->min(), single.volAxis()->min());
    QCOMPARE(view->curAxis()->max(), single.curAxis()->max());
    QCOMPARE(view->capAxis()->max(), single.capAxis()->max());
    QCOMPARE(view->timeLength(), single.timeLength());
    QCOMPARE(view->points(2, CurveStore::Voltage), single.points(2, CurveStore::Voltage));
    QCOMPARE(view->points(2, CurveStore::Capacity), single.points(2, CurveStore::Capacity));
}

void TestChartView::resetKeepsEverySeriesOnTheNewAxis()
{
    view->adjustVolAxis(9.0);
    view->addPoint(1, 600, 9.0, 1.0, 0.3);
    view->addPoint(99, 30, 7.0, 1.0, 0.1);
    // QPointer turns null once the old axis is deleted, so its disposal can be checked without a
    // dangling pointer.
    QPointer<QCategoryAxis> old = view->timeAxis();
    // Reset puts back the two-minute time axis as a new object and empties every channel.
    view->resetChart();
    QCOMPARE(view->timeLength(), 2u);
    QVERIFY(view->timeAxis() != old);
    QCOMPARE(view->chart()->axes(Qt::Horizontal).size(), 1);
    QCOMPARE(view->timeAxis()->categoriesLabels(),
             (QStringList{"0", "24sec", "48sec", "1min12sec", "1min36sec", "2min0sec"}));
    for (quint16 ch : {quint16(0), quint16(1), quint16(50), quint16(99)})
        for (MyLineSeries *s : {view->voltageSeries(ch), view->currentSeries(ch), view->capacitySeries(ch)}) {
            QCOMPARE(view->pointCount(ch), 0);
            QCOMPARE(s->count(), 0);
            QVERIFY(s->attachedAxes().contains(view->timeAxis()));
            // Each series is attached to exactly two axes: the new time axis and its own value
            // axis.
            QCOMPARE(s->attachedAxes().size(), 2);
        }
    // The value ranges stay as they were.
    QCOMPARE(view->volAxis()->max(), 9.0 + double(0.1f));
    // The old axis is not deleted at once, so the check waits on the event loop until the pointer
    // clears.
    QTRY_VERIFY(old.isNull());
    // Points after a reset are drawn on the new axis.
    view->addPoint(1, 150, 7.0, 1.0, 0.1);
    // 150 s is 2.5 minutes, past the 2-minute default, so the length grows to 3.
    QCOMPARE(view->timeLength(), 3u);
}

void TestChartView::seriesReportTheirName()
{
    // The series turns Qt Charts' hovered(point, state) into myHover(hover name, point, state), so
    // a listener learns which channel and quantity was hovered.
    QSignalSpy spy(view->currentSeries(12), &MyLineSeries::myHover);
    emit view->currentSeries(12)->hovered(QPointF(1.5, 2.0), true);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy[0][0].toString(), QStringLiteral("The channel[12]current"));
    QCOMPARE(spy[0][1].toPointF(), QPointF(1.5, 2.0));
    QCOMPARE(spy[0][2].toBool(), true);
}

void TestChartView::hoverTexts_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("series");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QString>("text");
    // The expected procedure lines follow the first letter of the names. With an A database the
    // table's kind and number are shown ("charge - 001"); with a B, F or C database only balance,
    // discharge or charge appears.
    const QString cycle = QStringLiteral("A20240309140530_CH7_03");
    // On a capacity series the read-out shows y itself to three decimals, with no separate
    // capacity line. 2.5 min prints as 2 minute 30 second.
    QTest::newRow("capacity, cycle charge") << cycle << QStringLiteral("C001_CH007_03") << QStringLiteral("The channel[7]capacity") << QPointF(2.5, 0.1234)
                                            << QStringLiteral("The channel[7]\ncapacity: 0.123 AH\ntime: 2 minute 30 second\nprocedure: charge - 001");
    // Slot 30 holds no charge and slot 29 is missing: the read-out takes the
    // latest positive capacity before them.
    QTest::newRow("voltage, cycle charge") << cycle << QStringLiteral("C001_CH007_03") << QStringLiteral("The channel[7]voltage") << QPointF(2.5, 8.1234)
                                           << QStringLiteral("The channel[7]\nvoltage: 8.123 V\ntime: 2 minute 30 second\ncapacity:   0.28 AH\nprocedure: charge - 001");
    // 0.1 min is 6 s, between row 1 at 5 s and row 2 at 10 s; the read-out takes row 1, so
    // capacity is 0.01. Current has two decimals and seconds are padded to two places.
    QTest::newRow("current, cycle discharge") << cycle << QStringLiteral("F002_CH007_03") << QStringLiteral("The channel[7]current") << QPointF(0.1, 1.456)
                                              << QStringLiteral("The channel[7]\ncurrent: 1.46 A\ntime: 0 minute  6 second\ncapacity:   0.01 AH\nprocedure: discharge - 002");
    QTest::newRow("balance") << QStringLiteral("B20240309140530_CH7_10") << QStringLiteral("C001_CH007_10") << QStringLiteral("The channel[7]capacity") << QPointF(61.0, 0.5)
                             << QStringLiteral("The channel[7]\ncapacity: 0.500 AH\ntime: 61 minute  0 second\nprocedure: balance");
    // 0.5 min = 30 s matches row 6, so capacity is 0.06.
    QTest::newRow("discharge run") << QStringLiteral("F20240309140530_CH7_02") << QStringLiteral("F001_CH007_02") << QStringLiteral("The channel[7]voltage") << QPointF(0.5, 7.0)
                                   << QStringLiteral("The channel[7]\nvoltage: 7.000 V\ntime: 0 minute 30 second\ncapacity:   0.06 AH\nprocedure: discharge");
    // 1000 minutes lies past the last row, id 40 at 200 s, so its capacity 0.40 is used.
    QTest::newRow("charge run, beyond the last row") << QStringLiteral("C20240309140530_CH7_01") << QStringLiteral("C001_CH007_01") << QStringLiteral("The channel[7]voltage") << QPointF(1000.0, 7.0)
                                                     << QStringLiteral("The channel[7]\nvoltage: 7.000 V\ntime: 1000 minute  0 second\ncapacity:   0.40 AH\nprocedure: charge");
    // Without lookup names there is no database to read, so capacity falls back to 0.00 and the
    // procedure is empty.
    QTest::newRow("no names") << QString() << QString() << QStringLiteral("The channel[7]voltage") << QPointF(0.5, 7.0)
                              << QStringLiteral("The channel[7]\nvoltage: 7.000 V\ntime: 0 minute 30 second\ncapacity:   0.00 AH\nprocedure: ");
}

void TestChartView::hoverTexts()
{
    QFETCH(QString, database);
    QFETCH(QString, table);
    QFETCH(QString, series);
    QFETCH(QPointF, point);
    if (!database.isEmpty()) {
        // Capacity 0.01 per id, but rows 29 and 31 missing and row 30 empty.
        QVector<SaveData> rows;
        // Row ids match their times: each row lies at id*5 seconds with capacity 0.01*id.
        rows << curveRow(0, 0, 7.0, 0, 0);
        for (quint32 id = 1; id <= 40; ++id)
            if (id != 29 && id != 31)
                rows << curveRow(id, id * 5, 7.0, 1.5, id == 30 ? 0.0 : 0.01 * id);
        // The connection is dropped after writing, so the hover has to open the file itself.
        writeCurveTable(database, table, rows);
        SqlChannelInfo names;
        names.connectionName = database;
        names.databaseName = database;
        names.tableName = table;
        // The lookup names for channel 7 tell the hover which database and table to read.
        view->setLookupNames(7, names);
    }
    int ch = 0;
    // The static helper gives the same text as the view and reports the parsed channel through the
    // pointer.
    QTEST(MyChartView::hoverTextFor(series, point, &ch), "text");
    QCOMPARE(ch, 7);

    // handleHovered with true stores the channel and the text; with false it clears both.
    view->handleHovered(series, point, true);
    QVERIFY(view->isHovering());
    QCOMPARE(view->hoveredChannel(), 7);
    QTEST(view->getHoverText(), "text");
    view->handleHovered(series, point, false);
    QVERIFY(!view->isHovering());
    QVERIFY(view->getHoverText().isEmpty());
}

void TestChartView::hoverNameErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("no number") << QStringLiteral("The channel[x]voltage");
    QTest::newRow("no brackets") << QStringLiteral("voltage");
    // Channel numbers outside 1 to 99 are rejected, as are a missing number, missing brackets and
    // any quantity other than voltage, current or capacity.
    QTest::newRow("channel 0") << QStringLiteral("The channel[0]voltage");
    QTest::newRow("channel 100") << QStringLiteral("The channel[100]current");
    QTest::newRow("no quantity") << QStringLiteral("The channel[3]power");
}

void TestChartView::hoverNameErrors()
{
    QFETCH(QString, name);
    // Bad names give empty text and never enter the hovering state.
    QVERIFY(MyChartView::hoverTextFor(name, QPointF(1, 1)).isEmpty());
    view->handleHovered(name, QPointF(1, 1), true);
    QVERIFY(!view->isHovering());
}

// The hover opens the run's database on a reader connection of its own:
// the recorder's connection stays open and registered, and a file that is
// not there is not created.
void TestChartView::hoverLeavesTheRecorderConnectionAndCreatesNoFile()
{
    const QString base = QStringLiteral("C20240309140530_CH3_01");
    // keepConnection leaves the recorder-named connection open, which is the state the hover must
    // not disturb.
    writeCurveTable(base, QStringLiteral("C001_CH003_01"), curveRows(20), true);
    QVERIFY(QSqlDatabase::database(base, false).isOpen());
    SqlChannelInfo names;
    names.connectionName = base;
    names.databaseName = base;
    names.tableName = QStringLiteral("C001_CH003_01");
    view->setLookupNames(3, names);
    // 1.0 min = 60 s is row 12 with capacity 0.012, shown as 0.01.
    const QString text = MyChartView::hoverTextFor(QStringLiteral("The channel[3]voltage"), QPointF(1.0, 7.0));
    QVERIFY(text.contains(QStringLiteral("capacity:   0.01 AH")));
    QVERIFY(QSqlDatabase::contains(base));
    // The recorder's connection is still registered and open after the lookup.
    QVERIFY(QSqlDatabase::database(base, false).isOpen());

    // No database file exists for this run, so the read-out falls back to 0.00.
    names.connectionName = names.databaseName = QStringLiteral("C20240101000000_CH3_01");
    view->setLookupNames(3, names);
    QVERIFY(MyChartView::hoverTextFor(QStringLiteral("The channel[3]voltage"), QPointF(1.0, 7.0)).contains(QStringLiteral("capacity:   0.00 AH")));
    // SQLite creates a missing file when a connection opens it, so the absence of the file shows
    // the hover never opened one.
    QVERIFY(!QFile::exists(QStringLiteral("w_zqvmdb/C20240101000000_CH3_01.db")));
    // A name that leaves the folder is not opened either.
    names.connectionName = names.databaseName = QStringLiteral("../C20240101000000_CH3_01");
    view->setLookupNames(3, names);
    QVERIFY(MyChartView::hoverTextFor(QStringLiteral("The channel[3]voltage"), QPointF(1.0, 7.0)).contains(QStringLiteral("capacity:   0.00 AH")));
    // The name with a parent-directory prefix is refused as well, so nothing appears in the
    // working directory.
    QVERIFY(!QFile::exists(QStringLiteral("C20240101000000_CH3_01.db")));
}

void TestChartView::staleHoverIsReleased()
{
    // Channel 6 gets two points before the hover starts on it.
    view->addPoint(6, 0, 7.0, 1.0, 0.0);
    view->addPoint(6, 5, 7.0, 1.0, 0.0);
    view->handleHovered(QStringLiteral("The channel[6]voltage"), QPointF(0.05, 7.0), true);
    QVERIFY(view->isHovering());
    view->releaseHover(6); // two points: kept
    QVERIFY(view->isHovering());
    // Releasing a channel other than the hovered one leaves the hover alone.
    view->releaseHover(5);
    QVERIFY(view->isHovering());
    // After clearing, channel 6 holds a single point, and releasing it now ends the hover.
    view->clearChannel(6);
    view->addPoint(6, 0, 7.0, 1.0, 0.0);
    view->releaseHover(6);
    QVERIFY(!view->isHovering());
}

// QTEST_MAIN builds the application object the chart widgets need and runs every private slot.
QTEST_MAIN(TestChartView)
#include "tst_chartview.moc"
