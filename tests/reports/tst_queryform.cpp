// The history query window over channel data files written in the
// program's format: entry view, run view, navigation and styling.
#include "formmakepdf.h"
#include "mainfunchandler.h"
#include "queryform.h"
#include "reportfixture.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

// Colours the styling test expects: kRed and kGreen are the foregrounds for charge and discharge
// rows, and kGrey is the background of odd rows outside column 1.
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 170, 0);
const QColor kGrey(236, 236, 236);

// Channel 1: newest run a charge of 2 entries, then a cycle of 4, then a
// discharge of 1. Channel 2: one DIY run of 3 entries. Channel 3: no file.
// Channel 4: two runs whose values need the run view's short form.
void writeFixture()
{
    // Each run gives its function name, charge voltage and current, discharge voltage and current,
    // start and stop time, then its entries. Each entry's five numbers appear in the table as
    // phase, hours, minutes, resistance and capacity. So {1, 5, 7, 41.5, 2.35} is expected as "
    // 1-charge", "  5h07", " 41.50" and "  2.35".
    writeDataFile(1, {
        {QStringLiteral("充电"), 8.4, 1.5, 5.4, 1.5, QStringLiteral("2026-03-03 08:00:00"), QStringLiteral("2026-03-03 13:07:00"),
         {{1, 5, 7, 41.5, 2.35}, {1, 0, 3, 40.25, 0.05}}},
        {QStringLiteral("循环"), 8.4, 1.5, 5.4, 1.25, QStringLiteral("2026-03-02 08:00:00"), QStringLiteral("2026-03-02 20:00:00"),
         {{2, 2, 30, 43, 2.2}, {1, 3, 15, 42, 2.1}, {2, 2, 0, 44, 2.0}, {1, 3, 0, 45, 1.9}}},
        {QStringLiteral("放电"), 0, 0, 5.4, 1.5, QStringLiteral("2026-03-01 08:00:00"), QStringLiteral("2026-03-01 10:00:00"),
         {{2, 2, 0, 46, 3.1}}},
    });
    // Channel 2's third entry has phase 9. entryView expects its procedure cell to be empty while
    // its other cells still fill.
    writeDataFile(2, {
        {QStringLiteral("自定义 06"), 8.4, 1.5, 5.4, 1.5, QStringLiteral("2026-03-04 08:00:00"), QStringLiteral("2026-03-04 09:00:00"),
         {{1, 0, 20, 50, 0.5}, {2, 0, 20, 51, 0.4}, {9, 0, 20, 52, 0.3}}},
    });
    // Channel 4 holds a 123.4 resistance and a 245.6 capacity. These three-digit values test the
    // run view's short form, which shows them as "123" and "246".
    writeDataFile(4, {
        {QStringLiteral("均衡"), 8.3, 0.5, 0, 0, QStringLiteral("2026-03-05 08:00:00"), QStringLiteral("2026-03-05 09:00:00"),
         {{1, 12, 5, 123.4, 0.25}}},
        {QStringLiteral("放电"), 0, 0, 5.4, 1.5, QStringLiteral("2026-02-05 08:00:00"), QStringLiteral("2026-02-05 09:00:00"),
         {{2, 1, 5, 9.87, 245.6}}},
    });
}

QStringList rowTexts(QTableWidget *t, int row)
{
    QStringList out;
    for (int c = 0; c < t->columnCount(); ++c)
        out << (t->item(row, c) ? t->item(row, c)->text() : QStringLiteral("<none>"));
    return out;
}

} // namespace

// QtTest runs each private slot as a test, and init and cleanup wrap every one. Each test
// therefore starts with a new ReportDir and no form.
class TestQueryForm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tableLayout();
    void entryView_data();
    void entryView();
    void styling();
    void navigation();
    void gotoRuns();
    void noDataFiles();
    void shortNumber_data();
    void shortNumber();
    void workFilesUntouched();
    void closeEmitsWindowClose();
    void overLimitFileShowsNewestRuns();

private:
    QueryForm *open(quint16 count);
    QTableWidget *table() const { return form->findChild<QTableWidget *>(QStringLiteral("tableWidget")); }
    QString status() const { return form->findChild<QLabel *>(QStringLiteral("label_queryInfo"))->text(); }
    QLineEdit *gotoEdit() const { return form->findChild<QLineEdit *>(QStringLiteral("lineEdit_queryGoto")); }
    void click(const char *name) { QTest::mouseClick(form->findChild<QPushButton *>(QLatin1String(name)), Qt::LeftButton); }

    // Owned per test: init creates wd, open creates form, and cleanup releases both.
    std::unique_ptr<ReportDir> wd;
    std::unique_ptr<QueryForm> form;
};

void TestQueryForm::initTestCase()
{
    // Debug output of every logging category is turned off unless VOLTARYX_DEBUG is set to a
    // non-empty value.
    if (qEnvironmentVariableIsEmpty("VOLTARYX_DEBUG"))
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
}

void TestQueryForm::init()
{
    wd.reset(new ReportDir);
}

void TestQueryForm::cleanup()
{
    // The form is destroyed first, while the ReportDir it was opened over still exists.
    form.reset();
    wd.reset();
}

QueryForm *TestQueryForm::open(quint16 count)
{
    // Resetting deletes any form an earlier open left, so a test may open again. The null parent
    // makes the form a top-level window, and tableLayout expects it visible as soon as it is
    // constructed.
    form.reset(new QueryForm(nullptr, count));
    return form.get();
}

void TestQueryForm::tableLayout()
{
    writeFixture();
    open(4);
    QVERIFY(form->isVisible());
    QVERIFY(form->isWindow());
    QCOMPARE(form->windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
    QCOMPARE(form->windowTitle(), QStringLiteral("QB-RN47KT2W90-history query form"));
    QCOMPARE(status(), QStringLiteral("updata success!"));
    QTableWidget *t = table();
    const QStringList headers = {"channal", "function", "procedure", "charge vol(V)", "charge cur(A)", "discharge vol(V)",
                                 "discharge cur(A)", "start time", "stop time", "run time(H/m)", "capacity(AH)",
                                 QStringLiteral("internal resistance(mΩ)")};
    // Only the first 11 columns have fixed widths. The last column stretches, so its width is not
    // checked.
    const int widths[] = {50, 100, 80, 100, 100, 100, 100, 100, 100, 100, 80};
    QCOMPARE(t->columnCount(), 12);
    for (int c = 0; c < 12; ++c) {
        QCOMPARE(t->horizontalHeaderItem(c)->text(), headers.at(c));
        if (c < 11)
            QCOMPARE(t->columnWidth(c), widths[c]);
    }
    QVERIFY(t->horizontalHeader()->stretchLastSection());
    QCOMPARE(t->horizontalHeader()->styleSheet(), QStringLiteral("QHeaderView::section{background:rgba(192, 192, 192, 255);}"));
    QVERIFY(t->verticalHeader()->isHidden());
    // One row per channel, including channel 3, which has no data file.
    QCOMPARE(t->rowCount(), 4);
    // runGroups is expected to equal the most runs any one channel holds: 3, in channel 1.
    QCOMPARE(form->runGroups(), quint16(3));
    QCOMPARE(form->entryCount(1), 7u);
    QCOMPARE(form->entryCount(2), 3u);
    QCOMPARE(form->entryCount(3), 0u);
    QCOMPARE(form->entryCount(4), 2u);
    // Channel 0 is expected to report 7, the same as channel 1, which holds the most entries.
    QCOMPARE(form->entryCount(0), 7u);
}

void TestQueryForm::entryView_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("cells");
    // e is the empty string used for every empty cell.
    const QString e;
    // An offset counts entries back from each channel's newest one, across run boundaries. For
    // channel 1, offsets 0 and 1 are its charge run, 2 to 5 its cycle run, and 6 its discharge
    // run.
    QTest::newRow("0 charge") << 0 << 0
        << QStringList{"CH-1", "charge", "   1-charge", "8.400", "1.50", "5.400", "1.50", "2026-03-03 08:00:00",
                       "2026-03-03 13:07:00", "  5h07", "  2.35", " 41.50"};
    QTest::newRow("0 diy name") << 0 << 1
        << QStringList{"CH-2", QStringLiteral("自定义 06"), "   1-charge", "8.400", "1.50", "5.400", "1.50",
                       "2026-03-04 08:00:00", "2026-03-04 09:00:00", "  0h20", "  0.50", " 50.00"};
    // A channel with no data file still shows its name, followed by 11 empty cells.
    QTest::newRow("0 no runs") << 0 << 2 << QStringList{"CH-3", e, e, e, e, e, e, e, e, e, e, e};
    // The balance run's discharge voltage and current are 0 in the fixture, and both cells are
    // expected empty.
    QTest::newRow("0 balance") << 0 << 3
        << QStringList{"CH-4", "balance", "   1-charge", "8.300", "0.50", e, e, "2026-03-05 08:00:00",
                       "2026-03-05 09:00:00", " 12h05", "  0.25", "123.40"};
    // Offset 3: channel 1's newest run holds 2 entries, so this is the
    // second entry (j = 1) of its second newest run.
    QTest::newRow("3 second entry of older run") << 3 << 0
        << QStringList{"CH-1", "cycle", "   1-charge", "8.400", "1.50", "5.400", "1.25", "2026-03-02 08:00:00",
                       "2026-03-02 20:00:00", "  3h15", "  2.10", " 42.00"};
    // Channel 2 holds only 3 entries (offsets 0 to 2), so offset 3 is past its end and its row
    // shows only its name.
    QTest::newRow("3 beyond a channel") << 3 << 1 << QStringList{"CH-2", e, e, e, e, e, e, e, e, e, e, e};
    QTest::newRow("3 no runs") << 3 << 2 << QStringList{"CH-3", e, e, e, e, e, e, e, e, e, e, e};
    // Offset 2 is channel 2's third entry, the phase 9 one: its capacity 0.3 and resistance 52
    // still show.
    QTest::newRow("2 unknown phase") << 2 << 1
        << QStringList{"CH-2", QStringLiteral("自定义 06"), e, "8.400", "1.50", "5.400", "1.50", "2026-03-04 08:00:00",
                       "2026-03-04 09:00:00", "  0h20", "  0.30", " 52.00"};
    // Channel 4's newest run has a single entry, so offset 1 already reaches its older discharge
    // run. The full form prints capacity 245.6 as "245.60".
    QTest::newRow("1 discharge of older run") << 1 << 3
        << QStringList{"CH-4", "discharge", "   1-discharge", e, e, "5.400", "1.50", "2026-02-05 08:00:00",
                       "2026-02-05 09:00:00", "  1h05", "245.60", "  9.87"};
    // Offset 4 is the cycle run's third entry (j = 2), {2, 2, 0, 44, 2.0}. It is expected as
    // "2-discharge", since it is the run's second discharge entry after j = 0.
    QTest::newRow("4 third procedure") << 4 << 0
        << QStringList{"CH-1", "cycle", "   2-discharge", "8.400", "1.50", "5.400", "1.25", "2026-03-02 08:00:00",
                       "2026-03-02 20:00:00", "  2h00", "  2.00", " 44.00"};
    // The charge run's 2 entries plus the cycle run's 4 put the discharge run's only entry at
    // offset 6.
    QTest::newRow("6 oldest run") << 6 << 0
        << QStringList{"CH-1", "discharge", "   1-discharge", e, e, "5.400", "1.50", "2026-03-01 08:00:00",
                       "2026-03-01 10:00:00", "  2h00", "  3.10", " 46.00"};
}

void TestQueryForm::entryView()
{
    QFETCH(int, offset);
    QFETCH(int, row);
    QFETCH(QStringList, cells);
    writeFixture();
    open(4);
    // Each Previous click steps one entry back. The currentOffset check confirms that every click
    // was taken.
    for (int i = 0; i < offset; ++i)
        click("pushButton_queryPrevious");
    QCOMPARE(form->currentOffset(), quint32(offset));
    QCOMPARE(table()->rowCount(), 4);
    QCOMPARE(rowTexts(table(), row), cells);
    // A screenshot is saved only for row 0, and only when VOLTARYX_SCREENSHOTS names a directory.
    if (!qEnvironmentVariableIsEmpty("VOLTARYX_SCREENSHOTS") && row == 0)
        form->grab().save(qEnvironmentVariable("VOLTARYX_SCREENSHOTS") + QStringLiteral("/queryform-offset%1.png").arg(offset));
}

void TestQueryForm::styling()
{
    writeFixture();
    // Channel 4's only run ends at offset 2; channel 3 sits on an odd row
    // of the second view with no runs at all.
    open(5);
    QTableWidget *t = table();
    // Each pass looks one offset further back (0, 1, 2), then repeats the same cell checks over
    // all five rows.
    for (int pass = 0; pass < 3; ++pass) {
        // A charge row, a discharge row and an odd row without runs.
        if (pass == 0)
            QCOMPARE(t->item(0, 1)->text(), QStringLiteral("charge"));
        if (pass == 1)
            QCOMPARE(t->item(3, 1)->text(), QStringLiteral("discharge"));
        if (pass == 2)
            QCOMPARE(t->item(3, 1)->text(), QString());
        QCOMPARE(t->rowCount(), 5);
        // Every cell must have an item, even in rows without runs, so that alignment and
        // background can be checked.
        for (int row = 0; row < t->rowCount(); ++row) {
            for (int c = 0; c < 12; ++c) {
                QTableWidgetItem *it = t->item(row, c);
                QVERIFY2(it, qPrintable(QStringLiteral("row %1 column %2").arg(row).arg(c)));
                QCOMPARE(it->textAlignment(), int(Qt::AlignCenter));
                const QColor bg = it->background().color();
                // Odd rows are grey except column 1, which is white. Even rows have no background
                // brush at all.
                if (row % 2 == 1)
                    QCOMPARE(bg, c == 1 ? QColor(Qt::white) : kGrey);
                else
                    QCOMPARE(it->background().style(), Qt::NoBrush);
            }
            // Column 1 always uses bold Times 10, whatever the function.
            const QFont f = t->item(row, 1)->font();
            QCOMPARE(f.family(), QStringLiteral("Times"));
            QCOMPARE(f.pointSize(), 10);
            QCOMPARE(f.weight(), 87);
            const QString func = t->item(row, 1)->text();
            // Colouring depends only on the function column's text. Cycle and balance rows stay
            // uncoloured even when their entry is a charge or a discharge.
            const bool coloured = func == QLatin1String("charge") || func == QLatin1String("discharge");
            // Columns 1, 8, 9 and 10 (function, stop time, run time and capacity) take red for
            // charge rows and green for discharge rows.
            for (int c : {1, 8, 9, 10}) {
                const QBrush fg = t->item(row, c)->foreground();
                if (coloured)
                    QCOMPARE(fg.color(), func == QLatin1String("charge") ? kRed : kGreen);
                else
                    QCOMPARE(fg.style(), Qt::NoBrush);
            }
            // Run time and capacity take column 1's font only on coloured rows.
            for (int c : {9, 10}) {
                if (coloured)
                    QCOMPARE(t->item(row, c)->font(), f);
                else
                    QVERIFY(t->item(row, c)->font().family() != QLatin1String("Times"));
            }
            // The resistance column never uses the Times font.
            QVERIFY(t->item(row, 11)->font().family() != QLatin1String("Times"));
        }
        // Steps back for the next pass. After the third pass the click leads to no further checks.
        click("pushButton_queryPrevious");
    }
}

void TestQueryForm::navigation()
{
    writeFixture();
    open(4);
    // Next at the newest entry does nothing.
    click("pushButton_queryNext");
    // Next has nothing newer than offset 0, so both the load message and the offset stay as they
    // were.
    QCOMPARE(status(), QStringLiteral("updata success!"));
    QCOMPARE(form->currentOffset(), 0u);

    click("pushButton_queryPrevious");
    // The status shows offset + 1, padded to three characters: offset 1 reads "[  2]".
    QCOMPARE(status(), QStringLiteral("current data is the previous[  2]times!"));
    click("pushButton_queryPrevious");
    QCOMPARE(status(), QStringLiteral("current data is the previous[  3]times!"));
    click("pushButton_queryNext");
    QCOMPARE(status(), QStringLiteral("current data is the previous[  2]times!"));
    QCOMPARE(form->currentOffset(), 1u);
    QCOMPARE(table()->rowCount(), 4);

    // Channel 1 holds 7 entries: offset 6 is the last.
    for (int i = 0; i < 5; ++i)
        click("pushButton_queryPrevious");
    // Five more clicks from offset 1 reach 6, which is channel 1's last entry.
    QCOMPARE(form->currentOffset(), 6u);
    QCOMPARE(status(), QStringLiteral("current data is the previous[  7]times!"));
    click("pushButton_queryPrevious");
    // Past the end only the status changes. The offset stays at 6, and row 0 still shows the
    // oldest run's stop time.
    QCOMPARE(status(), QStringLiteral("forward query has reached the end point!"));
    QCOMPARE(form->currentOffset(), 6u);
    QCOMPARE(table()->rowCount(), 4);
    QCOMPARE(table()->item(0, 8)->text(), QStringLiteral("2026-03-01 10:00:00"));

    // Head returns to offset 0 and the newest entries, and reports this as "[  1]".
    click("pushButton_queryHead");
    QCOMPARE(status(), QStringLiteral("current data is the previous[  1]times!"));
    QCOMPARE(form->currentOffset(), 0u);
    QCOMPARE(table()->rowCount(), 4);
    QCOMPARE(table()->item(0, 9)->text(), QStringLiteral("  5h07"));
}

void TestQueryForm::gotoRuns()
{
    writeFixture();
    open(4);
    QTableWidget *t = table();

    // 0 becomes 1 and shows the newest runs below the first view.
    gotoEdit()->setText(QStringLiteral("0"));
    click("pushButton_queryGoto");
    QCOMPARE(status(), QStringLiteral("can't input 0, already auto change minimum value 1 !"));
    QCOMPARE(gotoEdit()->text(), QStringLiteral("1"));
    // Goto appends a block of one row per channel, so 4 rows become 8, with the new block at rows
    // 4 to 7.
    QCOMPARE(t->rowCount(), 8);
    // After runs 1, 2 and 3 the offsets are 1, 4 and 7. Each is one more than the most entries any
    // channel holds in runs newer than the target: 0, then 3 (channel 2), then 6 (channel 1).
    QCOMPARE(form->currentOffset(), 1u);
    const QString e;
    // Goto rows use the short form. The procedure is unpadded, minutes have no leading zero
    // ("5h7"), and capacity 2.35 and resistance 41.5 become "2.4" and "42".
    QCOMPARE(rowTexts(t, 4), (QStringList{"CH-1", "charge", "1-charge", "8.400", "1.50", "5.400", "1.50",
                                          "2026-03-03 08:00:00", "2026-03-03 13:07:00", "  5h7", "2.4", "42"}));
    QCOMPARE(rowTexts(t, 6), (QStringList{"CH-3", e, e, e, e, e, e, e, e, e, e, e}));
    // 123.4 mOhm in the short form has no exponent.
    QCOMPARE(rowTexts(t, 7), (QStringList{"CH-4", "balance", "1-charge", "8.300", "0.50", e, e, "2026-03-05 08:00:00",
                                          "2026-03-05 09:00:00", " 12h5", "0.25", "123"}));

    // Goto twice keeps both blocks; run 2 of channel 4 is its oldest.
    gotoEdit()->setText(QStringLiteral("2"));
    click("pushButton_queryGoto");
    // The second goto block takes rows 8 to 11.
    QCOMPARE(t->rowCount(), 12);
    // Channel 1's second run is the cycle, and its first entry is a discharge.
    QCOMPARE(rowTexts(t, 8).mid(0, 3), (QStringList{"CH-1", "cycle", "1-discharge"}));
    // Channel 2 has only one run, so its run 2 row shows just its name.
    QCOMPARE(rowTexts(t, 9), (QStringList{"CH-2", e, e, e, e, e, e, e, e, e, e, e}));
    // In the short form, capacity 245.6 becomes "246" and resistance 9.87 becomes "9.9".
    QCOMPARE(rowTexts(t, 11), (QStringList{"CH-4", "discharge", "1-discharge", e, e, "5.400", "1.50",
                                           "2026-02-05 08:00:00", "2026-02-05 09:00:00", "  1h5", "246", "9.9"}));
    // The most entries in one channel's newest run is 3 (channel 2).
    QCOMPARE(form->currentOffset(), 4u);
    QCOMPARE(rowTexts(t, 4).at(0), QStringLiteral("CH-1")); // first block kept

    // Run 3 is the maximum: channel 1's oldest run.
    gotoEdit()->setText(QStringLiteral("3"));
    click("pushButton_queryGoto");
    // Run 3 exists only in channel 1. Row 12, the first row of the third block, shows channel 1's
    // oldest run, the discharge.
    QCOMPARE(t->rowCount(), 16);
    QCOMPARE(t->item(12, 1)->text(), QStringLiteral("discharge"));
    QCOMPARE(t->item(12, 8)->text(), QStringLiteral("2026-03-01 10:00:00"));
    QCOMPARE(form->currentOffset(), 7u);
    if (!qEnvironmentVariableIsEmpty("VOLTARYX_SCREENSHOTS"))
        form->grab().save(qEnvironmentVariable("VOLTARYX_SCREENSHOTS") + QStringLiteral("/queryform-goto.png"));

    // Above the maximum: the text, a cleared edit and nothing else.
    gotoEdit()->setText(QStringLiteral("4"));
    click("pushButton_queryGoto");
    // The upper bound in the range is runGroups, padded to three characters.
    QCOMPARE(status(), QStringLiteral("input value over upper limit, please input data in the <1-  3> range !"));
    QCOMPARE(gotoEdit()->text(), QString());
    // A rejected goto changes neither the row count nor the offset.
    QCOMPARE(t->rowCount(), 16);
    QCOMPARE(form->currentOffset(), 7u);

    // Previous from there goes on counting entries.
    click("pushButton_queryPrevious");
    // Offset 7 is already past channel 1's last entry (6), so Previous reports the end at once.
    QCOMPARE(status(), QStringLiteral("forward query has reached the end point!"));
    click("pushButton_queryHead");
    // Head drops every goto block and leaves one row per channel.
    QCOMPARE(t->rowCount(), 4);
}

void TestQueryForm::noDataFiles()
{
    // No fixture is written, so no channel has a data file.
    open(3);
    QTableWidget *t = table();
    QCOMPARE(t->rowCount(), 3);
    const QString e;
    for (int row = 0; row < 3; ++row)
        QCOMPARE(rowTexts(t, row), (QStringList{QStringLiteral("CH-%1").arg(row + 1), e, e, e, e, e, e, e, e, e, e, e}));
    QCOMPARE(form->runGroups(), quint16(0));
    // With nothing to show, Previous and Next both report the end point. In navigation, by
    // contrast, Next at offset 0 left the status alone.
    click("pushButton_queryPrevious");
    QCOMPARE(status(), QStringLiteral("forward query has reached the end point!"));
    click("pushButton_queryNext");
    QCOMPARE(status(), QStringLiteral("forward query has reached the end point!"));
    gotoEdit()->setText(QStringLiteral("1"));
    click("pushButton_queryGoto");
    // runGroups is 0, so even run 1 is over the limit, and the range reads "<1-  0>".
    QCOMPARE(status(), QStringLiteral("input value over upper limit, please input data in the <1-  0> range !"));
    QCOMPARE(t->rowCount(), 3);
    click("pushButton_queryHead");
    // Head still goes back to offset 0 and reports it.
    QCOMPARE(status(), QStringLiteral("current data is the previous[  1]times!"));
    QCOMPARE(t->rowCount(), 3);
}

void TestQueryForm::shortNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // Values below 100 keep two significant digits (1.234 → "1.2", 12.34 → "12"). Values that
    // round to 100 or more print as whole numbers (99.6 → "100", 9999.99 → "10000"). Zero prints
    // as "0".
    QTest::newRow("0") << 0.0 << "0";
    QTest::newRow("0.25") << 0.25 << "0.25";
    QTest::newRow("1.234") << 1.234 << "1.2";
    QTest::newRow("12.34") << 12.34 << "12";
    QTest::newRow("99.4") << 99.4 << "99";
    QTest::newRow("99.6") << 99.6 << "100";
    QTest::newRow("123.4") << 123.4 << "123";
    QTest::newRow("9999.99") << 9999.99 << "10000";
}

void TestQueryForm::shortNumber()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    // shortNumber is static, so it is tested without a form or any files.
    QCOMPARE(QueryForm::shortNumber(value), text);
}

// The windows' own engines only read: valid work files stay as they were.
void TestQueryForm::workFilesUntouched()
{
    wd->writeConfig(4);
    delete new MainFuncHandler; // the main window's engine made the defaults
    writeFixture();
    // Puts a channel 2 line with set-up values, a function name and a start time in place of the
    // bare "+CH002+" marker in the work file.
    writeText(QStringLiteral("w_data/zqdata000.txt"),
              readText(QStringLiteral("w_data/zqdata000.txt"))
                  .replace(QStringLiteral("+CH002+"), QStringLiteral("+CH002,MAX100CUR002,08.400,01.50,05.400,01.50,充电,2026-03-06 08:00:00+")));
    // The snapshot is taken after every write the test makes, so any later difference can only
    // come from the two windows.
    const QMap<QString, QString> before = snapshotFiles();
    // Ensures the snapshot really covers the files made by the config and the engine.
    QVERIFY(before.size() > 200);
    QTest::qWait(20); // a rewrite would show in the modification time
    open(4);
    QCOMPARE(table()->rowCount(), 4);
    form.reset();
    std::unique_ptr<FormMakePDF> report(new FormMakePDF(nullptr, 4));
    // Five rows: a header row plus one per channel, as in the end-to-end test, where three
    // channels give four.
    QCOMPARE(report->reportRows().size(), 5);
    report.reset();
    // Comparing whole snapshots catches any file the windows created, removed or changed.
    QCOMPARE(snapshotFiles(), before);
}

void TestQueryForm::closeEmitsWindowClose()
{
    open(2);
    QSignalSpy spy(form.get(), &QueryForm::windowClose);
    form->close();
    // Closing emits windowClose exactly once, even with no data files.
    QCOMPARE(spy.count(), 1);
}

// A data file over its limit (never written by the program) still shows
// its newest runs, and the window says that it shows only those.
void TestQueryForm::overLimitFileShowsNewestRuns()
{
    writeFixture();
    QFile f(QStringLiteral("w_data/zqdata001.txt"));
    // Appending kDataFileLimit bytes pushes the file over the limit whatever its fixture size. The
    // zeros land after the last run in the file.
    QVERIFY(f.open(QIODevice::Append));
    QVERIFY(f.write(QByteArray(int(MainFuncHandler::kDataFileLimit), '0')) > 0);
    f.close();
    QueryForm *w = open(4);
    // The oldest run of channel 1 runs past the limit; its two newer ones show.
    QCOMPARE(int(w->runGroups()), 2);
    QTableWidget *t = w->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    // Row 0 still shows the newest run's start time.
    QCOMPARE(t->item(0, 7)->text(), QStringLiteral("2026-03-03 08:00:00"));
    const QString status = w->findChild<QLabel *>(QStringLiteral("label_queryInfo"))->text();
    // On failure QVERIFY2 prints the whole status. The message must start with the file's relative
    // path and the limit in bytes.
    QVERIFY2(status.startsWith(QStringLiteral("./w_data/zqdata001.txt is larger than %1 bytes").arg(MainFuncHandler::kDataFileLimit)),
             qPrintable(status));
    QVERIFY(status.endsWith(QStringLiteral("only its newest 2 runs are shown")));
    if (!qEnvironmentVariableIsEmpty("VOLTARYX_SCREENSHOTS"))
        w->grab().save(qEnvironmentVariable("VOLTARYX_SCREENSHOTS") + QStringLiteral("/queryform-overlimit.png"));
}

QTEST_MAIN(TestQueryForm)
#include "tst_queryform.moc"
