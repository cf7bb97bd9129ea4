// The curve window in live mode on real history databases written the way
// the recorder writes them, and its place in the main window.
#include "curvefixture.h"
#include "formdatacurve.h"
#include "historyreader.h"
#include "mainwindow.h"
#include "mychartview.h"
#include "mylineseries.h"
#include "../app/windowfixture.h"

#include <QCheckBox>
#include <QChart>
#include <QFileInfo>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QtTest>

#include <memory>

// SaveData is registered as a metatype so QVector<SaveData> can serve as a QTest data column.
Q_DECLARE_METATYPE(SaveData)

namespace {

// The database name used by most tests below.
const QString kBase = QStringLiteral("A20240309140530_CH2_03");

// Fills the shared per-channel entry that the window reads. The tests publish workState 1 for a
// running channel and 0 for a stopped one.
void publish(int ch, const QString &base, const QString &table, int workState)
{
    SqlChannelInfo &p = sqlChannelInfoList[ch];
    p.connectionName = base;
    p.databaseName = base;
    p.tableName = table;
    p.workState = workState;
}

// Appends rows as the recorder does: the published row count moves on.
void record(int ch, const QString &base, const QString &table, const QVector<SaveData> &rows)
{
    writeCurveTable(base, table, rows);
    // The count is cumulative, so several record calls on one channel add up.
    sqlChannelRowsWritten[ch] += quint64(rows.size());
}

// Chart x values are in minutes. Multiplying by 60 turns them back into seconds, so expectations
// can be written as the recorder's times.
QVector<double> xs(const QVector<QPointF> &points)
{
    QVector<double> out;
    for (const QPointF &p : points)
        out << p.x() * 60.0;
    return out;
}

} // namespace

class TestCurveWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void construction();
    void liveRowsAreDrawnAsTheyArrive();
    void missingIdsAndRowsBackInTime_data();
    void missingIdsAndRowsBackInTime();
    void tableChangeClearsAndRedraws();
    void longRunsKeepEveryRow();
    void stoppedChannelIsReadToTheEnd();
    void channelThatNeverRanDrawsNothing();
    void selectionAndVisibility();
    void clearCurrentDataLeavesTheFiles();
    void mainWindowOpensOneWindowAndReleasesIt();

private:
    FormDataCurve *open(int maxChannel = 8);
    std::unique_ptr<CurveWorkDir> wd;
    // The window under test; cleanup destroys it before the connections and the working directory
    // go.
    std::unique_ptr<FormDataCurve> win;
};

void TestCurveWindow::init()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    wd.reset(new CurveWorkDir);
}

void TestCurveWindow::cleanup()
{
    // The window goes first, then the reader connections, then the directory, in that order.
    win.reset();
    HistoryReader::releaseConnections();
    wd.reset();
}

FormDataCurve *TestCurveWindow::open(int maxChannel)
{
    // maxChannel sets how many channel boxes start checked: boxes 1 … maxChannel.
    win.reset(new FormDataCurve(nullptr, quint16(maxChannel)));
    return win.get();
}

void TestCurveWindow::construction()
{
    FormDataCurve *w = open(8);
    QCOMPARE(w->windowTitle(), QStringLiteral("Curve View"));
    QVERIFY(w->windowFlags() & Qt::Dialog);
    QVERIFY(w->isVisible());
    QCOMPARE(w->findChild<QLabel *>("label_message")->text(),
             QStringLiteral("If you want to obtain the complete data curve, please maintain the communication state while the device is running!"));
    QVERIFY(w->findChild<QRadioButton *>("radioButton_all")->isChecked());
    // The operation-note panel and the procedure labels start hidden.
    QVERIFY(w->findChild<QWidget *>("widget_operateInfo")->isHidden());
    QVERIFY(w->findChild<QLabel *>("label_7")->isHidden());
    QVERIFY(w->findChild<QLabel *>("label_processNum")->isHidden());
    QVERIFY(w->findChild<QTextEdit *>("textEdit_operateInfomation")->isReadOnly());
    QVERIFY(w->progressBar()->isHidden());
    QCOMPARE(w->findChild<MyChartView *>()->parentWidget(), w->findChild<QWidget *>("widget"));
    // All 99 channel boxes exist, labelled CH1 … CH99. They are checked up to maxChannel and all
    // start hidden.
    for (int ch = 1; ch <= 99; ++ch) {
        QCheckBox *b = w->findChild<QCheckBox *>(QStringLiteral("checkBox_%1").arg(ch));
        QVERIFY(b);
        QCOMPARE(b->text(), QStringLiteral("CH%1").arg(ch));
        QCOMPARE(b->isChecked(), ch <= 8);
        QVERIFY(b->isHidden());
    }
    const QList<QPair<QString, QString>> texts{
        {"label", "The Current Channel"}, {"radioButton_single", "Single Select"}, {"radioButton_all", "All Select"},
        {"pushButton_previous", "previous"}, {"pushButton_next", "next"}, {"label_7", "procedure"},
        {"pushButton_clearHistoryFile", "clear all data"}, {"pushButton_delete", "clear current data"},
        {"pushButton_openHistory", "open history data"}, {"pushButton_close", "close window"},
        {"label_5", " operation note"}, {"pushButton_clearNote", "clear note"}};
    for (const auto &t : texts) {
        QObject *o = w->findChild<QObject *>(t.first);
        QVERIFY2(o, qPrintable(t.first));
        QCOMPARE(o->property("text").toString(), t.second);
    }
    // pushButton_show reveals the note panel and hides itself; pushButton_hide reverses both.
    w->findChild<QPushButton *>("pushButton_show")->click();
    QVERIFY(!w->findChild<QWidget *>("widget_operateInfo")->isHidden());
    QVERIFY(w->findChild<QPushButton *>("pushButton_show")->isHidden());
    w->findChild<QPushButton *>("pushButton_hide")->click();
    QVERIFY(w->findChild<QWidget *>("widget_operateInfo")->isHidden());
    QVERIFY(!w->findChild<QPushButton *>("pushButton_show")->isHidden());
}

void TestCurveWindow::liveRowsAreDrawnAsTheyArrive()
{
    const QString table = QStringLiteral("C001_CH002_03");
    // Rows are written and published before the window opens, so the first read finds three rows.
    record(2, kBase, table, curveRows(3));
    publish(2, kBase, table, 1);
    FormDataCurve *w = open(8);
    MyChartView *c = w->chartView();
    QTRY_COMPARE(c->pointCount(2), 3);
    // A channel's box is shown only once it has data; channel 1 has none and stays hidden.
    QTRY_VERIFY(!w->channelBox(2)->isHidden());
    QVERIFY(w->channelBox(1)->isHidden());
    QCOMPARE(w->findChild<QLabel *>("label_state")->text(), QStringLiteral("Drawing curves ..."));
    // The window copies the published names into chartLookupNames for the channel.
    QCOMPARE(chartLookupNames[2].tableName, table);
    QCOMPARE(chartLookupNames[2].databaseName, kBase);

    // A run that goes on: its rows follow, and a row a link gap later
    // widens the time axis at once.
    record(2, kBase, table, {curveRow(3, 15, 7.1, 1.5, 0.01), curveRow(40, 200, 7.2, 1.5, 0.02)});
    QTRY_COMPARE(c->pointCount(2), 5);
    // Row id 40 lies at 200 s, after id 3 at 15 s, and is drawn at once despite the missing ids in
    // between.
    QCOMPARE(xs(c->points(2, CurveStore::Voltage)), (QVector<double>{0, 5, 10, 15, 200}));
    // 200 s is about 3.3 minutes and the length reads 4, just as 500 minutes reads 501 in
    // longRunsKeepEveryRow.
    QCOMPARE(c->timeLength(), 4u);
    // The counter stands one past the last id read: 40 gives 41.
    QCOMPARE(w->liveCounter(2), 41u);
    QVERIFY(!w->hasNoNewData(2));
}

void TestCurveWindow::missingIdsAndRowsBackInTime_data()
{
    QTest::addColumn<QVector<SaveData>>("rows");
    QTest::addColumn<QVector<double>>("drawn");
    QTest::addColumn<int>("counter");
    // In each case the counter ends one past the highest id. A row whose time is earlier than the
    // one before is skipped in the drawing, but still passed by the counter.
    QTest::newRow("first row of a run") << QVector<SaveData>{curveRow(0, 0, 7.0, 0, 0)} << QVector<double>{0} << 1;
    QTest::newRow("missing ids") << QVector<SaveData>{curveRow(0, 0, 7.0, 0, 0), curveRow(1, 5, 7.0, 1, 0), curveRow(3, 15, 7.0, 1, 0), curveRow(4, 20, 7.0, 1, 0)}
                                 << QVector<double>{0, 5, 15, 20} << 5;
    QTest::newRow("a row back in time") << QVector<SaveData>{curveRow(0, 0, 7.0, 0, 0), curveRow(1, 10, 7.0, 1, 0), curveRow(2, 5, 7.0, 1, 0), curveRow(3, 15, 7.0, 1, 0)}
                                        << QVector<double>{0, 10, 15} << 4;
    // A run whose first id is 7 is drawn from that row; nothing before it is needed.
    QTest::newRow("starts late") << QVector<SaveData>{curveRow(7, 35, 7.0, 1, 0), curveRow(9, 45, 7.0, 1, 0)} << QVector<double>{35, 45} << 10;
}

void TestCurveWindow::missingIdsAndRowsBackInTime()
{
    QFETCH(QVector<SaveData>, rows);
    QFETCH(QVector<double>, drawn);
    QFETCH(int, counter);
    const QString table = QStringLiteral("C001_CH003_03");
    record(3, kBase, table, rows);
    publish(3, kBase, table, 1);
    FormDataCurve *w = open(8);
    QTRY_COMPARE(int(w->liveCounter(3)), counter);
    QCOMPARE(xs(w->chartView()->points(3, CurveStore::Voltage)), drawn);
    QCOMPARE(xs(w->chartView()->points(3, CurveStore::Capacity)), drawn);
    // Nothing new: nothing more is drawn.
    QTest::qWait(3 * FormDataCurve::kLiveMs);
    QCOMPARE(xs(w->chartView()->points(3, CurveStore::Current)), drawn);
}

void TestCurveWindow::tableChangeClearsAndRedraws()
{
    record(2, kBase, QStringLiteral("C001_CH002_03"), curveRows(6));
    publish(2, kBase, QStringLiteral("C001_CH002_03"), 1);
    FormDataCurve *w = open(8);
    QTRY_COMPARE(w->chartView()->pointCount(2), 6);
    // The recorder starts the discharge procedure.
    record(2, kBase, QStringLiteral("F002_CH002_03"), curveRows(2));
    publish(2, kBase, QStringLiteral("F002_CH002_03"), 1);
    // The raised flag is set back to 0 by the window once it has switched tables. The chart then
    // holds only the new table's two rows, again from 0 s.
    sqlChannelInfoList[2].tableChanged = 1;
    QTRY_COMPARE(sqlChannelInfoList[2].tableChanged, quint8(0));
    QTRY_COMPARE(w->chartView()->pointCount(2), 2);
    QCOMPARE(xs(w->chartView()->points(2, CurveStore::Voltage)), (QVector<double>{0, 5}));
    QCOMPARE(chartLookupNames[2].tableName, QStringLiteral("F002_CH002_03"));
}

void TestCurveWindow::longRunsKeepEveryRow()
{
    const QString table = QStringLiteral("C001_CH002_03");
    record(2, kBase, table, curveRows(6001));
    publish(2, kBase, table, 1);
    FormDataCurve *w = open(8);
    // Reading 6001 rows may take several live periods, so the wait is allowed 60 s.
    QTRY_COMPARE_WITH_TIMEOUT(w->liveCounter(2), 6001u, 60000);
    for (CurveStore::Kind k : {CurveStore::Voltage, CurveStore::Current, CurveStore::Capacity}) {
        const QVector<QPointF> pts = w->chartView()->points(2, k);
        QCOMPARE(pts.size(), 6001);
        QCOMPARE(pts.first().x(), 0.0);
        QCOMPARE(pts.last().x(), 6000 * 5 / 60.0);
        // x must rise strictly, so no row is repeated or out of order across the reads.
        for (int i = 1; i < pts.size(); ++i)
            QVERIFY(pts[i].x() > pts[i - 1].x());
    }
    QCOMPARE(w->chartView()->timeLength(), 501u);
}

void TestCurveWindow::stoppedChannelIsReadToTheEnd()
{
    const QString table = QStringLiteral("C001_CH002_03");
    record(2, kBase, table, curveRows(4));
    publish(2, kBase, table, 1);
    FormDataCurve *w = open(8);
    QTRY_COMPARE(w->chartView()->pointCount(2), 4);
    // The run ends: its end marker arrives with the stop.
    record(2, kBase, table, {curveRow(4, 15, 7.3, 1.5, 0.2)});
    // The channel is published as stopped right after its last row. The window must still read
    // that row before it reports no new data.
    publish(2, kBase, table, 0);
    QTRY_COMPARE(w->chartView()->pointCount(2), 5);
    QTRY_VERIFY(w->hasNoNewData(2));
    QTRY_COMPARE(w->findChild<QLabel *>("label_state")->text(), QStringLiteral("data curve"));
}

void TestCurveWindow::channelThatNeverRanDrawsNothing()
{
    const QString table = QStringLiteral("C001_CH004_01");
    record(4, QStringLiteral("C20240309140530_CH4_01"), table, curveRows(4));
    // A channel already stopped when the window opens is not read: no points, and its box stays
    // hidden.
    publish(4, QStringLiteral("C20240309140530_CH4_01"), table, 0);
    FormDataCurve *w = open(8);
    QTRY_VERIFY(w->hasNoNewData(4));
    QCOMPARE(w->chartView()->pointCount(4), 0);
    QVERIFY(w->channelBox(4)->isHidden());
}

void TestCurveWindow::selectionAndVisibility()
{
    const QString table = QStringLiteral("C001_CH002_03");
    record(2, kBase, table, curveRows(3));
    publish(2, kBase, table, 1);
    // Only boxes 1 … 4 start checked.
    FormDataCurve *w = open(4);
    MyChartView *c = w->chartView();
    QTRY_COMPARE(c->pointCount(2), 3);
    QTRY_VERIFY(!w->channelBox(2)->isHidden());

    // Unchecking box 2 hides all three series of channel 2 only; channel 1 stays visible.
    w->channelBox(2)->click();
    QVERIFY(!w->channelBox(2)->isChecked());
    QTRY_VERIFY(!c->voltageSeries(2)->isVisible());
    QVERIFY(!c->currentSeries(2)->isVisible());
    QVERIFY(!c->capacitySeries(2)->isVisible());
    QVERIFY(c->voltageSeries(1)->isVisible());
    // Only channel 0 shows in the legend, whatever is hidden or shown.
    auto shownMarkers = [c] {
        int n = 0;
        for (QtCharts::QLegendMarker *m : c->chart()->legend()->markers())
            n += m->isVisible() ? 1 : 0;
        return n;
    };
    QCOMPARE(shownMarkers(), 3);
    // Hidden channels are not read either.
    record(2, kBase, table, {curveRow(3, 15, 7.0, 1, 0)});
    // Four live periods pass, and the new row of the unchecked channel stays unread.
    QTest::qWait(4 * FormDataCurve::kLiveMs);
    QCOMPARE(c->pointCount(2), 3);

    auto *all = w->findChild<QRadioButton *>("radioButton_all");
    all->click(); // one box was unchecked: all checked
    for (int ch = 1; ch <= 4; ++ch)
        QVERIFY(w->channelBox(ch)->isChecked());
    QVERIFY(!w->channelBox(5)->isChecked());
    QTRY_VERIFY(c->voltageSeries(2)->isVisible());
    // Once checked again, the channel is read again and picks up the row written meanwhile.
    QTRY_COMPARE(c->pointCount(2), 4);
    QCOMPARE(shownMarkers(), 3);
    all->click(); // all checked: all unchecked
    for (int ch = 1; ch <= 4; ++ch)
        QVERIFY(!w->channelBox(ch)->isChecked());
    all->click();
    QVERIFY(w->channelBox(3)->isChecked());
    // Single Select leaves every one of the 99 boxes unchecked, and the series of channel 1 are
    // hidden.
    w->findChild<QRadioButton *>("radioButton_single")->click();
    for (int ch = 1; ch <= 99; ++ch)
        QVERIFY(!w->channelBox(ch)->isChecked());
    QTRY_VERIFY(!c->capacitySeries(1)->isVisible());
}

void TestCurveWindow::clearCurrentDataLeavesTheFiles()
{
    const QString table = QStringLiteral("C001_CH002_03");
    record(2, kBase, table, curveRows(30));
    publish(2, kBase, table, 1);
    FormDataCurve *w = open(8);
    QTRY_COMPARE(w->chartView()->pointCount(2), 30);
    QCOMPARE(w->chartView()->timeLength(), 3u);
    // The channel's database file in the working directory; its bytes and modification time are
    // kept for comparison.
    const QString file = QStringLiteral("w_zqvmdb/%1.db").arg(kBase);
    const QFileInfo before(file);
    const QByteArray content = [&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    // Clear current data empties the channel and sets the time length back to 2. The directory
    // still holds only this file, with the same bytes and modification time.
    w->findChild<QPushButton *>("pushButton_delete")->click();
    QCOMPARE(w->chartView()->pointCount(2), 0);
    QCOMPARE(w->chartView()->timeLength(), 2u);
    QCOMPARE(QDir(QStringLiteral("w_zqvmdb")).entryList(QDir::Files), QStringList{kBase + QStringLiteral(".db")});
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), content);
    QCOMPARE(QFileInfo(file).lastModified(), before.lastModified());
    // Later rows are drawn again from where the reading stood.
    record(2, kBase, table, {curveRow(30, 150, 7.0, 1, 0)});
    // Only the row written after the clear is drawn, so the reading goes on after the rows already
    // read.
    QTRY_COMPARE(w->chartView()->pointCount(2), 1);
}

void TestCurveWindow::mainWindowOpensOneWindowAndReleasesIt()
{
    WorkDir mwd;
    // With this configuration, box 6 starts checked and box 7 does not.
    mwd.writeConfig(6, 50);
    MainWindow mw;
    auto *button = mw.findChild<QPushButton *>("pushButton_dataCurve");
    button->click();
    QList<FormDataCurve *> found = mw.findChildren<FormDataCurve *>();
    QCOMPARE(found.size(), 1);
    QPointer<FormDataCurve> first = found.first();
    QVERIFY(first->isVisible());
    QVERIFY(first->channelBox(6)->isChecked());
    QVERIFY(!first->channelBox(7)->isChecked());
    // Clicking again while the window is hidden shows the same window instead of making a second
    // one.
    first->hide();
    button->click();
    QCOMPARE(mw.findChildren<FormDataCurve *>().size(), 1);
    QVERIFY(first->isVisible());

    first->findChild<QPushButton *>("pushButton_close")->click();
    // The close button destroys the window, which the QPointer shows by going null.
    QTRY_VERIFY(first.isNull());
    button->click();
    found = mw.findChildren<FormDataCurve *>();
    QCOMPARE(found.size(), 1);
    // The window opened again is a new one, in live mode.
    QVERIFY(!found.first()->isHistoryMode());
    // Closed by its frame, it goes as well.
    QPointer<FormDataCurve> second = found.first();
    second->close();
    QTRY_VERIFY(second.isNull());
}

QTEST_MAIN(TestCurveWindow)
#include "tst_curvewindow.moc"
