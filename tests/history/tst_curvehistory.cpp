// The curve window in history mode: opening files, loading procedures in
// batches, navigation, and clearing data, on real history databases.
#include "curvefixture.h"
#include "filedialogs.h"
#include "formdatacurve.h"
#include "historyloader.h"
#include "historyreader.h"
#include "mychartview.h"
#include "mylineseries.h"
#include "../app/windowfixture.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {

// Absolute path of a run's database file under w_zqvmdb in the current folder, the form in which
// the file dialog hook hands files over.
QString path(const QString &base)
{
    return QFileInfo(QStringLiteral("w_zqvmdb/%1.db").arg(base)).absoluteFilePath();
}

// Turns each x back into a row id. Rows from curveRows lie 5 s apart, as the checks below rely on,
// so x 1.0 gives qRound(60.0)/5 = 12. The division is on ints, so a time that is not a multiple of
// 5 truncates.
QVector<double> ids(const QVector<QPointF> &points)
{
    QVector<double> out;
    for (const QPointF &p : points)
        out << qRound(p.x() * 60.0) / 5;
    return out;
}

// Names of the .db files only, sorted by name, so two listings compare equal when nothing was
// removed.
QStringList dbFiles()
{
    return QDir(QStringLiteral("w_zqvmdb")).entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name);
}

// A run with the given procedure tables of n rows each.
void writeRun(const QString &base, const QStringList &tables, quint32 n = 5)
{
    // Each table gets n rows from curveRows. A base written again with another table adds that
    // table to the same run, as liveProcedureList relies on.
    for (const QString &t : tables)
        writeCurveTable(base, t, curveRows(n));
}

} // namespace

class TestCurveHistory : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void laterStartTimeWins_data();
    void laterStartTimeWins();
    void wrongPathStopsTheOperation();
    void noFileChangesNothing();
    void filesPassedOver_data();
    void filesPassedOver();
    void loadDrawsEveryRow();
    void hugeLastIdFinishes();
    void loaderReadsOnlyAFewBatchesAhead();
    void operationNotes_data();
    void operationNotes();
    void navigation_data();
    void navigation();
    void liveProcedureList();
    void liveGoesOnAfterTheLoadedRows_data();
    void liveGoesOnAfterTheLoadedRows();
    void liveNavigationWithoutProceduresReturns();
    void clearingData_data();
    void clearingData();

private:
    FormDataCurve *open(int maxChannel = 8);
    void choose(const QStringList &files);
    void finishLoad();
    std::unique_ptr<CurveWorkDir> wd;
    std::unique_ptr<FormDataCurve> win;
};

void TestCurveHistory::init()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    wd.reset(new CurveWorkDir);
}

void TestCurveHistory::cleanup()
{
    FileDialogs::openFilesHook() = nullptr;
    win.reset();
    HistoryReader::releaseConnections();
    wd.reset();
}

// Any previous window is deleted first. maxChannel is the highest channel the window accepts, 8
// unless given.
FormDataCurve *TestCurveHistory::open(int maxChannel)
{
    win.reset(new FormDataCurve(nullptr, quint16(maxChannel)));
    return win.get();
}

void TestCurveHistory::choose(const QStringList &files)
{
    QString caption;
    QString dir;
    // The hook stands in for the file dialog: it records the caption and starting folder it was
    // asked with and returns files. It is cleared right after the click, before caption and dir,
    // which it captures by reference, go out of scope.
    FileDialogs::openFilesHook() = [&](const QString &c, const QString &d, const QString &) {
        caption = c;
        dir = d;
        return files;
    };
    win->findChild<QPushButton *>("pushButton_openHistory")->click();
    FileDialogs::openFilesHook() = nullptr;
    // The dialog must be asked for with this caption and must start in the history folder.
    QCOMPARE(caption, QStringLiteral("Open history data"));
    QCOMPARE(dir, QStringLiteral("./w_zqvmdb"));
}

// The loader's thread hands every batch over.
void TestCurveHistory::finishLoad()
{
    // Returns once the window reports no load running, waiting up to 60 s.
    QTRY_VERIFY_WITH_TIMEOUT(!win->isPlotting(), 60000);
}

void TestCurveHistory::laterStartTimeWins_data()
{
    QTest::addColumn<bool>("laterFirst");
    QTest::newRow("earlier chosen first") << false;
    QTest::newRow("later chosen first") << true;
}

// Two runs of channel 2 differ only in the start time in their names. Whichever order they are
// chosen in, the later one, with 7 rows, is listed, drawn and published to chartLookupNames and
// sqlChannelInfoList.
void TestCurveHistory::laterStartTimeWins()
{
    QFETCH(bool, laterFirst);
    const QString early = QStringLiteral("C20240101080000_CH2_01");
    const QString late = QStringLiteral("C20240202080000_CH2_01");
    writeRun(early, {QStringLiteral("C001_CH002_01")}, 3);
    writeRun(late, {QStringLiteral("C001_CH002_01")}, 7);
    open();
    choose(laterFirst ? QStringList{path(late), path(early)} : QStringList{path(early), path(late)});
    QVERIFY(win->isHistoryMode());
    QCOMPARE(win->procedureList().size(), 1);
    QCOMPARE(win->procedureList()[0].channel, quint16(2));
    QCOMPARE(win->procedureList()[0].databaseName, late);
    finishLoad();
    QCOMPARE(win->chartView()->pointCount(2), 7);
    QCOMPARE(chartLookupNames[2].databaseName, late);
    QCOMPARE(sqlChannelInfoList[2].tableName, QStringLiteral("C001_CH002_01"));
    // Only the window's own readers are left; none for the earlier run.
    QVERIFY(!HistoryReader::connectionNames().contains(QStringLiteral("curve-") + early));
}

void TestCurveHistory::wrongPathStopsTheOperation()
{
    const QString a = QStringLiteral("C20240101080000_CH1_01");
    const QString b = QStringLiteral("C20240101080000_CH3_01");
    writeRun(a, {QStringLiteral("C001_CH001_01")});
    writeRun(b, {QStringLiteral("C001_CH003_01")});
    open();
    // A text file between two good runs stops the operation there: the first run is listed, the
    // third is not, and nothing is loaded or drawn.
    choose({path(a), QDir::currentPath() + QStringLiteral("/w_zqvmdb/notes.txt"), path(b)});
    QVERIFY(win->isHistoryMode());
    QCOMPARE(win->procedureList().size(), 1);
    QCOMPARE(win->procedureList()[0].databaseName, a);
    QVERIFY(!win->isPlotting());
    QCOMPARE(win->chartView()->pointCount(1), 0);
}

// An empty choice keeps the window live, with an empty procedure list.
void TestCurveHistory::noFileChangesNothing()
{
    open();
    choose({});
    QVERIFY(!win->isHistoryMode());
    QVERIFY(win->procedureList().isEmpty());
    QVERIFY(!win->isPlotting());
}

// Each row names a file that must be skipped, while the good run chosen after it still loads all 5
// rows.
void TestCurveHistory::filesPassedOver_data()
{
    QTest::addColumn<QString>("bad");
    // With open(8), channel 9 is one above the highest channel.
    QTest::newRow("channel above the maximum") << QStringLiteral("C20240101080000_CH9_01");
    QTest::newRow("channel 0") << QStringLiteral("C20240101080000_CH0_01");
    QTest::newRow("channel 120") << QStringLiteral("C20240101080000_CH120_01");
    QTest::newRow("no channel number") << QStringLiteral("C20240101080000_CHx_01");
    QTest::newRow("no channel section") << QStringLiteral("C20240101080000");
    QTest::newRow("outside the history folder") << QStringLiteral("../elsewhere/w_zqvmdb/C20240101080000_CH4_01");
    QTest::newRow("missing file") << QStringLiteral("C20240101080000_CH5_01-missing");
}

void TestCurveHistory::filesPassedOver()
{
    QFETCH(QString, bad);
    const QString good = QStringLiteral("C20240101080000_CH1_01");
    writeRun(good, {QStringLiteral("C001_CH001_01")});
    QString badPath;
    // The outside case copies the good run into a sibling folder also named w_zqvmdb, so only its
    // location differs. Every other case copies it under the bad name, except the missing-file
    // case, which writes nothing.
    if (bad.startsWith(QStringLiteral("../"))) {
        QDir().mkpath(QStringLiteral("../elsewhere/w_zqvmdb"));
        QFile::copy(path(good), QStringLiteral("../elsewhere/w_zqvmdb/C20240101080000_CH4_01.db"));
        badPath = QFileInfo(QStringLiteral("../elsewhere/w_zqvmdb/C20240101080000_CH4_01.db")).absoluteFilePath();
    } else {
        if (!bad.endsWith(QStringLiteral("-missing")))
            QFile::copy(path(good), path(bad));
        badPath = path(bad);
    }
    open(8);
    choose({badPath, path(good)});
    QCOMPARE(win->procedureList().size(), 1);
    QCOMPARE(win->procedureList()[0].channel, quint16(1));
    finishLoad();
    QCOMPARE(win->chartView()->pointCount(1), 5);
    if (bad.startsWith(QStringLiteral("../")))
        QDir(QStringLiteral("../elsewhere")).removeRecursively();
}

void TestCurveHistory::loadDrawsEveryRow()
{
    const QString base = QStringLiteral("C20240101080000_CH3_01");
    // 12001 rows with ids 0 to 12000. The window is checked right after choose returns, while the
    // load is still running.
    writeCurveTable(base, QStringLiteral("C001_CH003_01"), curveRows(12001));
    open();
    auto *bar = win->progressBar();
    choose({path(base)});
    // The load has begun: the controls wait, the bar shows the progress.
    QVERIFY(win->isPlotting());
    // While loading, the clear, delete, open, close and mode controls are disabled. The bar counts
    // rows with maximum 12001 and value 0, and the procedure label shows 1.
    for (const char *name : {"pushButton_clearHistoryFile", "pushButton_delete", "pushButton_openHistory", "pushButton_close",
                             "radioButton_single", "radioButton_all"})
        QVERIFY2(!win->findChild<QWidget *>(name)->isEnabled(), name);
    QVERIFY(!bar->isHidden());
    QCOMPARE(bar->maximum(), 12001);
    QCOMPARE(bar->value(), 0);
    QCOMPARE(win->findChild<QLabel *>("label_state")->text(), QStringLiteral("Drawing curves..."));
    QCOMPARE(win->findChild<QLabel *>("label_processNum")->text(), QStringLiteral("1"));
    finishLoad();

    // Every id from 0 to 12000 must be drawn once, in order.
    QVector<double> expected;
    for (int id = 0; id <= 12000; ++id)
        expected << id;
    QCOMPARE(ids(win->chartView()->points(3, CurveStore::Voltage)), expected);
    QCOMPARE(win->chartView()->pointCount(3), expected.size());
    QCOMPARE(win->chartView()->points(3, CurveStore::Capacity).at(7000).y(), double(float(7.0)));
    // After the load the same controls are enabled again, the bar is hidden, and one operation
    // note for channel 3's charge run is written.
    for (const char *name : {"pushButton_clearHistoryFile", "pushButton_delete", "pushButton_openHistory", "pushButton_close",
                             "radioButton_single", "radioButton_all"})
        QVERIFY2(win->findChild<QWidget *>(name)->isEnabled(), name);
    QVERIFY(bar->isHidden());
    QCOMPARE(win->findChild<QLabel *>("label_state")->text(), QStringLiteral("data curve"));
    QCOMPARE(win->findChild<QTextEdit *>("textEdit_operateInfomation")->toPlainText(),
             QStringLiteral("read channel3-chargefunction data curve\n"));
    // The loader's connections were its own and are gone.
    for (const QString &c : QSqlDatabase::connectionNames())
        QVERIFY2(!c.startsWith(QStringLiteral("history-load")), qPrintable(c));

    // A gap in the ids and a last id after it.
    writeCurveTable(base, QStringLiteral("C001_CH003_01"), {curveRow(12002, 60010, 7.0, 1, 0.1)});
    // Reader connections are released before the same file is chosen again. The added row at tim
    // 60010 gives id 60010/5 = 12002 after a gap at 12001, so there are 12002 points ending at
    // 12002.
    HistoryReader::releaseConnections();
    choose({path(base)});
    finishLoad();
    QCOMPARE(ids(win->chartView()->points(3, CurveStore::Voltage)).last(), 12002.0);
    QCOMPARE(ids(win->chartView()->points(3, CurveStore::Voltage)).size(), 12002);
}

// While the GUI thread is busy the reading thread waits after a couple of
// batches, instead of piling up a backlog that would then be handed over in
// one go; every row still arrives, in order.
void TestCurveHistory::loaderReadsOnlyAFewBatchesAhead()
{
    const QString base = QStringLiteral("C20240101080000_CH5_01");
    // Six full batches plus 17 rows, so the last batch is a short one.
    const quint32 rows = HistoryLoader::kBatchRows * 6 + 17;
    writeCurveTable(base, QStringLiteral("C001_CH005_01"), curveRows(rows));
    // The loader runs on its own here, without a window; the lambda counts batches and collects
    // ids.
    HistoryLoader loader;
    QVector<quint32> ids;
    int handed = 0;
    connect(&loader, &HistoryLoader::rowsLoaded, this, [&](quint64, quint16, QVector<SaveData> batch, quint64) {
        ++handed;
        for (const SaveData &r : batch)
            ids << r.id;
    });
    QSignalSpy finished(&loader, &HistoryLoader::finished);
    HistoryLoadSource src;
    src.channel = 5;
    src.filePath = path(base);
    src.table = QStringLiteral("C001_CH005_01");
    // lastId is the highest id written, rows - 1, since ids start at 0.
    src.lastId = rows - 1;
    loader.start({src});
    // Time enough for the thread to read every batch, were it let.
    QThread::msleep(600);
    // The GUI thread processes no events during the sleep. sendPostedEvents then delivers what the
    // loader has queued, which must be no more than kBatchesAhead batches.
    QCoreApplication::sendPostedEvents();
    QVERIFY2(handed <= HistoryLoader::kBatchesAhead, qPrintable(QString::number(handed)));
    // Once finished is emitted, ids holds every row exactly once, 0 to rows - 1, in order.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QCOMPARE(ids.size(), int(rows));
    for (int i = 0; i < ids.size(); ++i)
        QCOMPARE(ids[i], quint32(i));
}

void TestCurveHistory::hugeLastIdFinishes()
{
    const QString base = QStringLiteral("C20240101080000_CH4_01");
    // Ids jump to 858994 and then to 4294967295, the largest quint32, with times to match. The
    // load must still finish with 4 points and re-enable the controls.
    writeCurveTable(base, QStringLiteral("C001_CH004_01"),
                    {curveRow(0, 0, 7.0, 0, 0), curveRow(1, 5, 7.0, 1, 0), curveRow(858994, 4294970, 7.1, 1, 0.1),
                     curveRow(4294967295u, 4294967295u, 7.2, 1, 0.2)});
    open();
    choose({path(base)});
    finishLoad();
    QCOMPARE(ids(win->chartView()->points(4, CurveStore::Voltage)).size(), 4);
    // The last point's x is its tim in minutes, 4294967295 / 60, without wrapping.
    QCOMPARE(win->chartView()->points(4, CurveStore::Voltage).at(3).x(), 4294967295.0 / 60.0);
    QVERIFY(win->progressBar()->isHidden());
    QVERIFY(win->findChild<QPushButton *>("pushButton_close")->isEnabled());
}

void TestCurveHistory::operationNotes_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("note");
    // In these rows, C or F gives charge or discharge, and the number after CH is printed without
    // leading zeros. The last field picks the function: 01 charge, 02 discharge, 03 cycle, 05
    // DIY2, 10 balance, and 08 gives an empty name. Cycle, DIY2 and the unknown code also name the
    // procedure.
    QTest::newRow("charge") << QStringLiteral("C001_CH005_01") << QStringLiteral("read channel5-chargefunction data curve\r\n");
    QTest::newRow("discharge") << QStringLiteral("F001_CH012_02") << QStringLiteral("read channel12-dischargefunction data curve\r\n");
    QTest::newRow("cycle charge") << QStringLiteral("C001_CH002_03") << QStringLiteral("read channel2-cyclefunction-chargeprocedure data curve\r\n");
    QTest::newRow("cycle discharge") << QStringLiteral("F002_CH099_03") << QStringLiteral("read channel99-cyclefunction-dischargeprocedure data curve\r\n");
    QTest::newRow("DIY2") << QStringLiteral("C004_CH007_05") << QStringLiteral("read channel7-DIY2function-chargeprocedure data curve\r\n");
    QTest::newRow("balance") << QStringLiteral("C001_CH007_10") << QStringLiteral("read channel7-balancefunction data curve\r\n");
    QTest::newRow("unknown code") << QStringLiteral("C001_CH007_08") << QStringLiteral("read channel7-function-chargeprocedure data curve\r\n");
}

void TestCurveHistory::operationNotes()
{
    QFETCH(QString, table);
    QTEST(FormDataCurve::operationNote(table), "note");
}

void TestCurveHistory::navigation_data()
{
    // Entries of three channels with these procedure counts; then presses:
    // p = previous, n = next; after each: the procedure index, and the
    // states of previous / next as "PN" with 1 enabled, 0 disabled.
    QTest::addColumn<QVector<int>>("counts");
    QTest::addColumn<QString>("presses");
    QTest::addColumn<QStringList>("after");
    // held: the navigation timer is still running after the last press.
    QTest::addColumn<bool>("held");
    // With one procedure both buttons end disabled and the timer is left running.
    QTest::newRow("one procedure, next") << QVector<int>{1} << "n" << QStringList{"0:00"} << true;
    QTest::newRow("one procedure, previous") << QVector<int>{1, 1} << "p" << QStringList{"0:00"} << true;
    QTest::newRow("two procedures") << QVector<int>{2} << "nnpp" << QStringList{"1:10", "1:10", "0:01", "0:01"} << false;
    QTest::newRow("three procedures") << QVector<int>{3} << "nnnpp" << QStringList{"1:11", "2:10", "2:10", "1:11", "0:01"} << false;
    QTest::newRow("mixed counts") << QVector<int>{1, 3, 2} << "nnp" << QStringList{"1:11", "2:10", "1:11"} << false;
}

void TestCurveHistory::navigation()
{
    QFETCH(QVector<int>, counts);
    QFETCH(QString, presses);
    QFETCH(QStringList, after);
    QFETCH(bool, held);
    QStringList files;
    // Channel i+1 gets counts[i] tables, whose first tableName argument alternates between 1 for
    // odd k and 2 for even k. Each table has 3 + ch rows, so entry e draws 4 + e points while it
    // has the current procedure.
    for (int i = 0; i < counts.size(); ++i) {
        const int ch = i + 1;
        const QString base = QStringLiteral("A20240101080000_CH%1_03").arg(ch);
        QStringList tables;
        for (int k = 1; k <= counts[i]; ++k)
            tables << SqliteDataHandler::tableName(k % 2 ? 1 : 2, quint16(k), quint16(ch), 3);
        writeRun(base, tables, quint32(3 + ch));
        files << path(base);
    }
    open();
    choose(files);
    finishLoad();
    auto *prev = win->findChild<QPushButton *>("pushButton_previous");
    auto *next = win->findChild<QPushButton *>("pushButton_next");
    // The pressed button is enabled first, so a press the window had disabled still reaches its
    // handler and the index clamp is tested: the third n of three procedures stays at 2.
    for (int i = 0; i < presses.size(); ++i) {
        (presses[i] == QLatin1Char('n') ? next : prev)->setEnabled(true);
        (presses[i] == QLatin1Char('n') ? next : prev)->click();
        finishLoad();
        // State reads index:previous next, e.g. 1:10 for index 1 with previous enabled and next
        // disabled.
        const QString state = QStringLiteral("%1:%2%3").arg(win->processNum()).arg(prev->isEnabled() ? 1 : 0).arg(next->isEnabled() ? 1 : 0);
        QCOMPARE(state, after[i]);
        // Entries with fewer procedures draw nothing in history mode.
        for (int e = 0; e < counts.size(); ++e)
            QCOMPARE(win->chartView()->pointCount(quint16(e + 1)), win->processNum() < counts[e] ? 4 + e : 0);
        // The label shows the index counted from 1.
        QCOMPARE(win->findChild<QLabel *>("label_processNum")->text(), QString::number(win->processNum() + 1));
    }
    QCOMPARE(win->navigationTimer()->isActive(), held);
    // A held timer is a single-shot 30 s one; stopping it and calling its handler enables both
    // buttons again.
    if (held) {
        QCOMPARE(win->navigationTimer()->interval(), 30000);
        QVERIFY(win->navigationTimer()->isSingleShot());
        win->navigationTimer()->stop();
        win->enableQueryButtonHandler();
        QVERIFY(prev->isEnabled() && next->isEnabled());
    }
}

// A running cycle on channel 2 has recorded three procedures: previous and
// next step through them and hold the channel off live drawing meanwhile.
void TestCurveHistory::liveProcedureList()
{
    // Three procedure tables of 4, 6 and 8 rows share one file, and the global sqlChannelInfoList
    // entry is set as if channel 2 were recording the third.
    const QString base = QStringLiteral("A20240101080000_CH2_03");
    writeRun(base, {QStringLiteral("C001_CH002_03")}, 4);
    writeRun(base, {QStringLiteral("F002_CH002_03")}, 6);
    writeRun(base, {QStringLiteral("C003_CH002_03")}, 8);
    SqlChannelInfo &pub = sqlChannelInfoList[2];
    pub.connectionName = pub.databaseName = base;
    pub.tableName = QStringLiteral("C003_CH002_03");
    pub.workState = 1;
    open();
    // Live drawing shows the newest table, C003, with 8 points.
    QTRY_COMPARE(win->chartView()->pointCount(2), 8);
    win->checkPlotEndInfo();

    auto *prev = win->findChild<QPushButton *>("pushButton_previous");
    auto *next = win->findChild<QPushButton *>("pushButton_next");
    prev->click();
    QVERIFY(!win->isHistoryMode());
    // Previous builds one list entry for channel 2 holding all three tables, moves to index 1,
    // F002, and locks the channel.
    QCOMPARE(win->procedureList().size(), 1);
    QCOMPARE(win->procedureList()[0].tableNames,
             (QStringList{"C001_CH002_03", "F002_CH002_03", "C003_CH002_03"}));
    QCOMPARE(win->processNum(), 1);
    QVERIFY(win->isChannelLocked(2));
    finishLoad();
    QCOMPARE(win->chartView()->pointCount(2), 6);
    QVERIFY(win->isChannelLocked(2)); // a later procedure exists
    QCOMPARE(chartLookupNames[2].tableName, QStringLiteral("F002_CH002_03"));
    // Locked: live drawing leaves the procedure on show.
    QTest::qWait(4 * FormDataCurve::kLiveMs);
    // Four live intervals later, the locked channel still shows F002's 6 points.
    QCOMPARE(win->chartView()->pointCount(2), 6);
    QVERIFY(prev->isEnabled() && next->isEnabled());

    // A row recorded meanwhile comes with the newest procedure, once.
    writeCurveTable(base, QStringLiteral("C003_CH002_03"), {curveRow(8, 40, 7.5, 1.5, 0.1)});
    // The row count is raised as the recorder would raise it, so live drawing knows a ninth row
    // exists.
    ++sqlChannelRowsWritten[2];
    next->click();
    finishLoad();
    QCOMPARE(win->processNum(), 2);
    QVERIFY(prev->isEnabled() && !next->isEnabled());
    // Next loads C003 with the new row, giving 9 points. The wait after it shows live drawing does
    // not add that row a second time, and a tenth row then arrives through live drawing.
    QCOMPARE(win->chartView()->pointCount(2), 9);
    QVERIFY(!win->isChannelLocked(2)); // newest procedure: live again
    QTest::qWait(4 * FormDataCurve::kLiveMs);
    QCOMPARE(win->chartView()->pointCount(2), 9);
    writeCurveTable(base, QStringLiteral("C003_CH002_03"), {curveRow(9, 45, 7.5, 1.5, 0.1)});
    ++sqlChannelRowsWritten[2];
    QTRY_COMPARE(win->chartView()->pointCount(2), 10);
}

void TestCurveHistory::liveGoesOnAfterTheLoadedRows_data()
{
    QTest::addColumn<bool>("runEnds");
    QTest::newRow("names refreshed while an older procedure was on show") << false;
    QTest::newRow("run ended while its procedure was loading") << true;
}

// A row recorded while the channel was held off live drawing comes with the
// procedure loaded for it, and live drawing goes on after it: never twice,
// whatever the window's copy of the recorder's names said meanwhile.
void TestCurveHistory::liveGoesOnAfterTheLoadedRows()
{
    // With runEnds, the new row carries current 0.0, and workState is set to 0 after next is
    // pressed.
    QFETCH(bool, runEnds);
    const QString base = QStringLiteral("A20240101080000_CH2_03");
    const QString live = QStringLiteral("F002_CH002_03");
    writeRun(base, {QStringLiteral("C001_CH002_03")}, 4);
    writeRun(base, {live}, 6);
    SqlChannelInfo &pub = sqlChannelInfoList[2];
    pub.connectionName = pub.databaseName = base;
    pub.tableName = live;
    pub.workState = 1;
    open();
    QTRY_COMPARE(win->chartView()->pointCount(2), 6);
    win->checkPlotEndInfo();
    // The next row lands before live drawing has read it.
    writeCurveTable(base, live, {curveRow(6, 30, 7.5, runEnds ? 0.0 : 1.5, 0.1)});
    ++sqlChannelRowsWritten[2];
    auto *next = win->findChild<QPushButton *>("pushButton_next");
    // In the ending case the names are refreshed while the load started by next is still running.
    // Otherwise previous shows C001's 4 points, the names are refreshed, and next returns to F002.
    if (runEnds) {
        next->click();
        pub.workState = 0;
        // The names refresh runs before the load is through.
        win->checkPlotEndInfo();
    } else {
        win->findChild<QPushButton *>("pushButton_previous")->click();
        finishLoad();
        QCOMPARE(win->chartView()->pointCount(2), 4);
        win->checkPlotEndInfo();
        next->click();
    }
    QCOMPARE(win->procedureList().size(), 1);
    finishLoad();
    // Either way the channel ends unlocked with its live counter at 7, for rows 0 to 6, and later
    // live intervals draw no row twice.
    QVERIFY(!win->isChannelLocked(2));
    QCOMPARE(win->liveCounter(2), 7u);
    QTest::qWait(4 * FormDataCurve::kLiveMs);
    QCOMPARE(ids(win->chartView()->points(2, CurveStore::Voltage)), (QVector<double>{0, 1, 2, 3, 4, 5, 6}));
}

// With no channel recording, or only procedure numbers up to 2, previous
// and next return at once.
void TestCurveHistory::liveNavigationWithoutProceduresReturns()
{
    // With no channel recording, neither button builds a list or moves the index.
    open();
    win->findChild<QPushButton *>("pushButton_previous")->click();
    win->findChild<QPushButton *>("pushButton_next")->click();
    QVERIFY(win->procedureList().isEmpty());
    QCOMPARE(win->processNum(), 0);

    const QString base = QStringLiteral("A20240101080000_CH1_03");
    writeRun(base, {QStringLiteral("C001_CH001_03"), QStringLiteral("F002_CH001_03")});
    SqlChannelInfo &pub = sqlChannelInfoList[1];
    pub.connectionName = pub.databaseName = base;
    pub.tableName = QStringLiteral("F002_CH001_03");
    pub.workState = 1;
    // Channel 1 is recording its F002 table with two procedures; each previous leaves the index at
    // 0 and the list at one entry.
    win->checkPlotEndInfo();
    for (int i = 0; i < 3; ++i) {
        win->findChild<QPushButton *>("pushButton_previous")->click();
        finishLoad();
        QCOMPARE(win->processNum(), 0);
    }
    QCOMPARE(win->procedureList().size(), 1);
}

// Columns: the button clicked, the answer given to the message box, whether a channel is
// recording, whether w_zqvmdb must be gone afterwards, the expected state text (empty means
// unchanged), and whether a plain file takes the folder's place.
void TestCurveHistory::clearingData_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("recording");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("blocked");
    QTest::newRow("clear current data") << "pushButton_delete" << int(QMessageBox::Yes) << false << false << QString() << false;
    QTest::newRow("clear all data, No") << "pushButton_clearHistoryFile" << int(QMessageBox::No) << false << false << QString() << false;
    QTest::newRow("clear all data, Yes while recording") << "pushButton_clearHistoryFile" << int(QMessageBox::Yes) << true << false
                                                         << QStringLiteral("Channels are recording: stop them before deleting the curve data!") << false;
    QTest::newRow("clear all data, Yes") << "pushButton_clearHistoryFile" << int(QMessageBox::Yes) << false << true
                                         << QStringLiteral("Curve data was successfully deleted!") << false;
    // Something of that name that is not a folder stays: no success is told.
    QTest::newRow("clear all data, Yes, not a folder") << "pushButton_clearHistoryFile" << int(QMessageBox::Yes) << false << false
                                                       << QStringLiteral("Curve data could not be deleted completely!") << true;
}

void TestCurveHistory::clearingData()
{
    QFETCH(QString, button);
    QFETCH(int, answer);
    QFETCH(bool, recording);
    QFETCH(bool, removed);
    QFETCH(QString, state);
    QFETCH(bool, blocked);
    if (blocked) {
        // A plain file named w_zqvmdb stands where the folder would be. After a Yes it is still a
        // file, and the label reports an incomplete deletion.
        QFile f(QStringLiteral("w_zqvmdb"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a folder");
        f.close();
        open();
        BoxAnswerer answerer{QMessageBox::StandardButton(answer)};
        win->findChild<QPushButton *>(button)->click();
        QCOMPARE(answerer.seen, 1);
        QVERIFY(QFileInfo(QStringLiteral("w_zqvmdb")).isFile());
        QTEST(win->findChild<QLabel *>("label_state")->text(), "state");
        return;
    }
    // Two runs, plus a sub folder with a non-database file, show what a clear removes or keeps.
    const QString a = QStringLiteral("C20240101080000_CH1_01");
    const QString b = QStringLiteral("F20240101090000_CH2_02");
    writeRun(a, {QStringLiteral("C001_CH001_01")});
    writeRun(b, {QStringLiteral("F001_CH002_02")});
    QDir().mkpath(QStringLiteral("w_zqvmdb/sub"));
    QFile extra(QStringLiteral("w_zqvmdb/sub/keep.txt"));
    QVERIFY(extra.open(QIODevice::WriteOnly));
    extra.close();
    // Channel 6 marked as recording is enough to refuse clearing all data.
    if (recording)
        sqlChannelInfoList[6].workState = 1;
    open();
    choose({path(a), path(b)});
    finishLoad();
    QCOMPARE(win->chartView()->pointCount(1), 5);
    QVERIFY(!HistoryReader::connectionNames().isEmpty());
    const QStringList before = dbFiles();
    const QString oldState = win->findChild<QLabel *>("label_state")->text();

    // The answerer replies to the message box with answer and records how many boxes it saw, along
    // with their title and text.
    BoxAnswerer answerer{QMessageBox::StandardButton(answer)};
    win->findChild<QPushButton *>(button)->click();
    if (button == QLatin1String("pushButton_clearHistoryFile")) {
        QCOMPARE(answerer.seen, 1);
        QCOMPARE(answerer.title, QStringLiteral("warning！！！"));
        QCOMPARE(answerer.text, QStringLiteral("The historical data file will be emptied, which cannot be restored, click \"OK\" to empty, "
                                               "click \"Exit\" to return to the previous operation! "));
    } else {
        // Delete asks nothing and only empties the chart.
        QCOMPARE(answerer.seen, 0);
        QCOMPARE(win->chartView()->pointCount(1), 0);
    }
    // The folder is gone only in the Yes case with nothing recording, and then all reader
    // connections are released too. Otherwise every .db file and the sub folder's file stay.
    QCOMPARE(QDir(QStringLiteral("w_zqvmdb")).exists(), !removed);
    if (!removed) {
        QCOMPARE(dbFiles(), before);
        QVERIFY(QFile::exists(QStringLiteral("w_zqvmdb/sub/keep.txt")));
    } else {
        QVERIFY(HistoryReader::connectionNames().isEmpty());
    }
    // An empty expected state means the label keeps the text it had before the click.
    QCOMPARE(win->findChild<QLabel *>("label_state")->text(), state.isEmpty() ? oldState : state);
}

QTEST_MAIN(TestCurveHistory)
#include "tst_curvehistory.moc"
