// The report window and its PDF: the table, the export through the save
// dialog seam, and the files it leaves, read back with poppler.
#include "filedialogs.h"
#include "formmakepdf.h"
#include "mainfunchandler.h"
#include "mypdfwriter.h"
#include "reportfixture.h"
#include "windowfixture.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

// The seven column titles, expected both as the table header and as the first entry of reportRows.
const QStringList kHeader = {"channal", "function", "start time", "stop time", "run time(H/m)", "capacity(AH)",
                             QStringLiteral("internal resistance(mΩ)")};

// Channel 1: a charge of 5 h 07; channel 2: none; channel 3: a cycle whose
// newest entry is a discharge; channel 4: a balance of an unknown phase.
void writeFixture()
{
    // The first run listed is the newest and is the only one the table shows: its entry yields "
    // 5h07", "  2.35" and " 41.50". Channel 2 gets no file, so its row holds only the index.
    writeDataFile(1, {
        {QStringLiteral("充电"), 8.4, 1.5, 5.4, 1.5, QStringLiteral("2026-03-03 08:00:00"), QStringLiteral("2026-03-03 13:07:00"),
         {{1, 5, 7, 41.5, 2.35}}},
        {QStringLiteral("放电"), 0, 0, 5.4, 1.5, QStringLiteral("2026-03-01 08:00:00"), QStringLiteral("2026-03-01 10:00:00"),
         {{2, 2, 0, 46, 3.1}}},
    });
    // The table row shows the first-listed entry (12h30, 12.50, 143.25); reportRows reaches the
    // second one, 3h15, through ReportRow::build.
    writeDataFile(3, {
        {QStringLiteral("循环"), 8.4, 1.5, 5.4, 1.25, QStringLiteral("2026-03-02 08:00:00"), QStringLiteral("2026-03-02 20:00:00"),
         {{2, 12, 30, 143.25, 12.5}, {1, 3, 15, 42, 2.1}}},
    });
    // An entry with sub 0 gives a row whose function cell is empty and has no foreground brush.
    writeDataFile(4, {
        {QStringLiteral("均衡"), 8.3, 0.5, 0, 0, QStringLiteral("2026-03-05 08:00:00"), QStringLiteral("2026-03-05 09:00:00"),
         {{0, 0, 45, 0.5, 0}}},
    });
}

// Answers the save dialog with `name` (relative to the working folder) and
// records how it was asked.
struct SaveAnswer
{
    // The hook lambda captures this, so the object must outlive every export; the destructor and
    // cleanup both clear the hook so no call reaches a destroyed object.
    explicit SaveAnswer(const QString &name)
    {
        FileDialogs::saveFileHook() = [this, name](const QString &c, const QString &d, const QString &f) {
            ++asked;
            caption = c;
            dir = d;
            filter = f;
            // The name is returned as if the user had picked it; cancelWritesNothing passes an
            // empty name.
            return name;
        };
    }
    ~SaveAnswer() { FileDialogs::saveFileHook() = nullptr; }
    int asked = 0;
    QString caption, dir, filter;
};

// A missing file yields an empty array, so a startsWith("%PDF") check fails instead of erroring.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// pdfinfo accepts the file, and its text as pdftotext reads it.
QString pdfText(const QString &path)
{
    // Returns an error message in place of text, so the QVERIFY2 messages that print this value
    // show why the PDF could not be read.
    bool ok = false;
    const QString info = popplerRun(QStringLiteral("pdfinfo"), {path}, &ok);
    // "Pages:" is required in the output as well as a zero exit, as a check that pdfinfo actually
    // parsed the document.
    if (!ok || !info.contains(QStringLiteral("Pages:")))
        return QStringLiteral("pdfinfo refused the file: ") + info;
    // -layout keeps the cells of a row on one line so whole row lines can be matched; "-" sends
    // the text to stdout.
    const QString text = popplerRun(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}, &ok);
    return ok ? text : QStringLiteral("pdftotext failed: ") + text;
}

// Makes a folder unwritable even for root (immutable); undone on destruction.
struct LockedFolder
{
    QString path;
    bool locked = false;
    bool immutable = false;
    explicit LockedFolder(const QString &p)
        : path(QFileInfo(p).absoluteFilePath())
    {
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
        if (!canCreate()) {
            locked = true;
            return;
        }
        const QString chattr = QStandardPaths::findExecutable(QStringLiteral("chattr"));
        if (!chattr.isEmpty() && QProcess::execute(chattr, {QStringLiteral("+i"), path}) == 0) {
            immutable = true;
            locked = !canCreate();
        }
    }
    ~LockedFolder()
    {
        if (immutable)
            QProcess::execute(QStandardPaths::findExecutable(QStringLiteral("chattr")), {QStringLiteral("-i"), path});
        // Runs after the immutable flag is removed; owner rwx is enough for the temporary folder
        // to be deleted afterwards.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // The probe file is removed right away, so the check leaves nothing behind for the hidden-file
    // listing in failedExportWarnsAndKeepsOldFile.
    bool canCreate() const
    {
        QFile probe(path + QStringLiteral("/.probe"));
        if (!probe.open(QIODevice::WriteOnly))
            return false;
        probe.close();
        probe.remove();
        return true;
    }
};

} // namespace

// Each private slot is one test; init gives every test function and every data row its own empty
// working folder.
class TestFormMakePDF : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowAndTable();
    void reportRows();
    void tableHtml();
    void suffix_data();
    void suffix();
    void exportTwiceLeavesOneDocument();
    void cancelWritesNothing();
    void failedExportWarnsAndKeepsOldFile_data();
    void failedExportWarnsAndKeepsOldFile();
    void cellTextsAreEscaped();
    void noChannels();
    void closeSignals();

private:
    // Replaces any earlier form; count sets the number of rows, as open(4) gives four and open(0)
    // none.
    FormMakePDF *open(quint16 count);
    QTableWidget *table() const { return form->findChild<QTableWidget *>(QStringLiteral("tableWidget")); }
    void exportPdf() { QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("pushButton_outputPdf")), Qt::LeftButton); }

    // cleanup resets form before wd, so the window is gone before the current directory is
    // restored and the folder deleted.
    std::unique_ptr<ReportDir> wd;
    std::unique_ptr<FormMakePDF> form;
};

// Registers the pictures resource so the logo url checked in windowAndTable resolves.
static void initPictures()
{
    Q_INIT_RESOURCE(pictures);
}

void TestFormMakePDF::initTestCase()
{
    initPictures();
    // Debug output is silenced unless VOLTARYX_DEBUG is set to a non-empty value.
    if (qEnvironmentVariableIsEmpty("VOLTARYX_DEBUG"))
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
}

void TestFormMakePDF::init()
{
    wd.reset(new ReportDir);
}

void TestFormMakePDF::cleanup()
{
    // Cleared here as well as in ~SaveAnswer, so a test that installs the hook some other way
    // cannot leak it into the next test.
    FileDialogs::saveFileHook() = nullptr;
    form.reset();
    wd.reset();
}

FormMakePDF *TestFormMakePDF::open(quint16 count)
{
    form.reset(new FormMakePDF(nullptr, count));
    return form.get();
}

void TestFormMakePDF::windowAndTable()
{
    writeFixture();
    open(4);
    QVERIFY(form->isVisible());
    QCOMPARE(form->windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
    QCOMPARE(form->windowTitle(), QStringLiteral("QB-RN47KT2W90 Data Report"));
    // Opening the form creates the zq_pdf and picture folders in the working folder.
    QVERIFY(QFileInfo(QStringLiteral("zq_pdf")).isDir());
    QVERIFY(QFileInfo(QStringLiteral("picture")).isDir());
    QCOMPARE(form->findChild<QLabel *>(QStringLiteral("label"))->styleSheet(),
             QStringLiteral("border-image: url(:/new/prefix1/picture/Morvik_Vivera LOGO.png);"));
    auto *title = form->findChild<QLabel *>(QStringLiteral("label_2"));
    QCOMPARE(title->text(), QStringLiteral("VK SYSTEM DATA REPORT"));
    QCOMPARE(title->font().family(), QStringLiteral("微软雅黑"));
    QCOMPARE(form->findChild<QPushButton *>(QStringLiteral("pushButton_outputPdf"))->text(), QStringLiteral("export PDF"));
    QCOMPARE(form->findChild<QPushButton *>(QStringLiteral("pushButton_cancel"))->text(), QStringLiteral("close"));

    QTableWidget *t = table();
    // Only the first six widths are fixed; the seventh column stretches to fill the rest.
    const int widths[] = {30, 60, 135, 135, 90, 70};
    QCOMPARE(t->columnCount(), 7);
    for (int c = 0; c < 7; ++c) {
        QCOMPARE(t->horizontalHeaderItem(c)->text(), kHeader.at(c));
        if (c < 6)
            QCOMPARE(t->columnWidth(c), widths[c]);
    }
    QVERIFY(t->horizontalHeader()->stretchLastSection());
    QCOMPARE(t->horizontalHeader()->styleSheet(), QStringLiteral("QHeaderView::section{background:rgba(192, 192, 192, 255);}"));
    QVERIFY(t->verticalHeader()->isHidden());

    // Run time pads the hour to three characters ("  5h07", " 12h30") and the numbers to six with
    // two decimals ("  2.35", "143.25"); channel 2 has no data, so only its index is filled.
    const QList<QStringList> expected = {
        {"1", "charge", "2026-03-03 08:00:00", "2026-03-03 13:07:00", "  5h07", "  2.35", " 41.50"},
        {"2", "", "", "", "", "", ""},
        {"3", "discharge", "2026-03-02 08:00:00", "2026-03-02 20:00:00", " 12h30", " 12.50", "143.25"},
        {"4", "", "2026-03-05 08:00:00", "2026-03-05 09:00:00", "  0h45", "  0.00", "  0.50"},
    };
    QCOMPARE(t->rowCount(), 4);
    for (int row = 0; row < 4; ++row) {
        for (int c = 0; c < 7; ++c) {
            QTableWidgetItem *it = t->item(row, c);
            QVERIFY(it);
            QCOMPARE(it->text(), expected.at(row).at(c));
            QCOMPARE(it->textAlignment(), int(Qt::AlignCenter));
            // Rows alternate white and grey, starting with white at row 0.
            QCOMPARE(it->background().color(), row % 2 ? QColor(236, 236, 236) : QColor(255, 255, 255));
            if (c < 2) {
                QCOMPARE(it->font().family(), QStringLiteral("Times"));
                QCOMPARE(it->font().pointSize(), 10);
                QCOMPARE(it->font().weight(), 87);
            }
        }
    }
    // The function cell is red for the charge row and green for the discharge row; empty function
    // cells and the other columns have no brush.
    QCOMPARE(t->item(0, 1)->foreground().color(), QColor(255, 0, 0));
    QCOMPARE(t->item(2, 1)->foreground().color(), QColor(0, 170, 0));
    QCOMPARE(t->item(3, 1)->foreground().style(), Qt::NoBrush);
    QCOMPARE(t->item(0, 2)->foreground().style(), Qt::NoBrush);
}

void TestFormMakePDF::reportRows()
{
    writeFixture();
    open(4);
    const QList<QStringList> rows = form->reportRows();
    // One header plus one list per channel: four channels give five.
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows.at(0), kHeader);
    QCOMPARE(rows.at(1), (QStringList{"1", "charge", "2026-03-03 08:00:00", "2026-03-03 13:07:00", "  5h07", "  2.35", " 41.50"}));
    QCOMPARE(rows.at(2), (QStringList{"2", "", "", "", "", "", ""}));

    // The report row of a later entry, and of entries a channel does not hold.
    MainFuncHandler engine;
    const QList<HistoryRecord> records = engine.loadHistory(3);
    // The last argument selects an entry; 1 reaches channel 3's second-listed entry, so the row
    // shows charge and "  3h15".
    ReportRow r = ReportRow::build(records, 2, 1);
    QCOMPARE(r.phaseText, QStringLiteral("charge"));
    QCOMPARE(r.index, QStringLiteral("1"));
    QCOMPARE(r.runTime, QStringLiteral("  3h15"));
    QCOMPARE(r.funcName, QStringLiteral("循环"));
    QCOMPARE(r.dischargingCur, 1.25);
    // Indexes past the channel's two entries give an empty row instead of failing.
    for (quint32 k : {2u, 3u, 100u}) {
        r = ReportRow::build(records, 2, k);
        QVERIFY(r.startTime.isEmpty() && r.runTime.isEmpty() && r.index.isEmpty() && r.funcName.isEmpty());
    }
    // An empty record list also gives an empty row.
    QVERIFY(ReportRow::build({}, 0, 0).phaseText.isEmpty());
}

void TestFormMakePDF::tableHtml()
{
    MyPdfWriter w;
    // The two counts limit the output to two rows of two cells, so the third row is dropped; the
    // widths become percentages and the title rows span both columns.
    w.addTable(QStringLiteral("T"), QStringLiteral("S"), 2, 2, {40, 60}, {{"a", "b"}, {"c", "d"}, {"unused", "x"}});
    QCOMPARE(w.html(),
             QStringLiteral("<table border='0.5' cellspacing='0' cellpadding='3' width:100%>"
                            "<tr><td align='center' style='vertical-align:middle;font-size:300px;font-weight:bold;' colspan='2'>T</td></tr>"
                            "<tr><td align='right' style='vertical-align:middle;font-size:260px;font-weight:bold;' colspan='2'>S</td></tr>"
                            "<tr><td width=40% align='center' style='vertical-align:middle;font-size:200px;'>a</td>"
                            "<td width=60% align='center' style='vertical-align:middle;font-size:200px;'>b</td></tr>"
                            "<tr><td width=40% align='center' style='vertical-align:middle;font-size:200px;'>c</td>"
                            "<td width=60% align='center' style='vertical-align:middle;font-size:200px;'>d</td></tr>"
                            "</table><br /><br />"));
    MyPdfWriter plain;
    // An empty title and subtitle drop their rows, and the cell text is HTML-escaped.
    plain.addTable(QString(), QString(), 1, 1, {100}, {{"<&>"}});
    QCOMPARE(plain.html(), QStringLiteral("<table border='0.5' cellspacing='0' cellpadding='3' width:100%>"
                                          "<tr><td width=100% align='center' style='vertical-align:middle;font-size:200px;'>&lt;&amp;&gt;</td></tr>"
                                          "</table><br /><br />"));
}

void TestFormMakePDF::suffix_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("written");
    // A missing suffix gets .pdf appended, while any other suffix is kept as it is.
    QTest::newRow("no suffix") << "zq_pdf/report" << "zq_pdf/report.pdf";
    QTest::newRow("pdf") << "zq_pdf/report.pdf" << "zq_pdf/report.pdf";
    QTest::newRow("other suffix kept") << "zq_pdf/report.txt" << "zq_pdf/report.txt";
}

void TestFormMakePDF::suffix()
{
    QFETCH(QString, answer);
    QFETCH(QString, written);
    writeFixture();
    open(4);
    SaveAnswer save(QDir::current().absoluteFilePath(answer));
    exportPdf();
    QCOMPARE(save.asked, 1);
    QCOMPARE(save.caption, QStringLiteral("Open file"));
    QCOMPARE(save.dir, QStringLiteral("./zq_pdf"));
    QCOMPARE(save.filter, QStringLiteral("PDF Files(*.pdf)"));
    QVERIFY(fileBytes(written).startsWith("%PDF"));
    // Exactly one file in zq_pdf, so the export leaves no extra file behind.
    QCOMPARE(QDir(QStringLiteral("zq_pdf")).entryList(QDir::Files), QStringList{QFileInfo(written).fileName()});
}

void TestFormMakePDF::exportTwiceLeavesOneDocument()
{
    if (!havePoppler())
        QSKIP("pdfinfo/pdftotext not installed");
    writeFixture();
    open(4);
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("zq_pdf/report.pdf"));
    // An unrelated file already at the target must be replaced, not kept or appended to.
    writeText(path, QStringLiteral("an older, unrelated file"));
    SaveAnswer save(path);
    exportPdf();
    const QByteArray first = fileBytes(path);
    exportPdf();
    const QByteArray second = fileBytes(path);
    QCOMPARE(save.asked, 2);
    QVERIFY(second.startsWith("%PDF"));
    // A single end-of-file marker shows the second export replaced the file instead of appending a
    // second document.
    QCOMPARE(second.count("%%EOF"), 1);
    QVERIFY(!second.contains("older, unrelated"));
    if (!qEnvironmentVariableIsEmpty("VOLTARYX_SCREENSHOTS")) {
        const QString shots = qEnvironmentVariable("VOLTARYX_SCREENSHOTS");
        form->grab().save(shots + QStringLiteral("/formmakepdf.png"));
        QFile::remove(shots + QStringLiteral("/report.pdf"));
        QFile::copy(path, shots + QStringLiteral("/report.pdf"));
    }
    // The same report twice: the same size, not twice the size.
    QVERIFY(qAbs(second.size() - first.size()) < 64);

    // Narrow cells wrap between words, never inside one.
    const QString text = pdfText(path);
    // Splitting the whole text on spaces lets a cell wrapped over several lines still match word
    // by word.
    const QStringList words = text.simplified().split(QLatin1Char(' '));
    for (const QString &w : QStringList{"Data", "Export", "QB-RN47KT2W90", "Report", "channal", "function", "start", "stop", "time",
                             "run", "capacity(AH)", "internal", "resistance(mΩ)"})
        QVERIFY2(words.contains(w), qPrintable(w + QStringLiteral(" missing in:\n") + text));
    // The heading, model name and report title must appear in this order.
    QVERIFY(text.indexOf(QStringLiteral("Data Export")) < text.indexOf(QStringLiteral("QB-RN47KT2W90")));
    QVERIFY(text.indexOf(QStringLiteral("QB-RN47KT2W90")) < text.indexOf(QStringLiteral("Data Report")));
    const QList<QStringList> rows = form->reportRows();
    for (int i = 1; i < rows.size(); ++i)
        for (const QString &cell : rows.at(i))
            for (const QString &w : cell.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts))
                QVERIFY2(words.contains(w), qPrintable(w + QStringLiteral(" missing in:\n") + text));
    // Each channel's row reads in column order on its middle line.
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Channel 4 has no function text, so its line starts with "4 0h45".
    for (const char *row : {"1 charge 5h07 2.35 41.50", "3 discharge 12h30 12.50 143.25", "4 0h45 0.00 0.50"}) {
        const bool found = std::any_of(lines.begin(), lines.end(), [row](const QString &l) { return l.simplified() == QLatin1String(row); });
        QVERIFY2(found, qPrintable(QLatin1String(row) + QStringLiteral(" missing in:\n") + text));
    }
}

void TestFormMakePDF::cancelWritesNothing()
{
    writeFixture();
    open(4);
    SaveAnswer save{QString()};
    BoxAnswerer box(QMessageBox::Ok);
    exportPdf();
    // Lets any queued message box show before box.seen is checked.
    QCoreApplication::processEvents();
    QCOMPARE(save.asked, 1);
    QCOMPARE(box.seen, 0);
    // Hidden files are listed too, so not even a leftover temporary file may remain.
    QCOMPARE(QDir(QStringLiteral("zq_pdf")).entryList(QDir::Files | QDir::Hidden), QStringList());
    QDirIterator it(QStringLiteral("."), {QStringLiteral("*.pdf")}, QDir::Files, QDirIterator::Subdirectories);
    QVERIFY(!it.hasNext());
}

void TestFormMakePDF::failedExportWarnsAndKeepsOldFile_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("lockFolder");
    QTest::addColumn<QString>("linkTo"); // the target is a link to this
    // Each row makes the write fail in a different way; plain.txt is created as a regular file in
    // every row, so a path through it cannot be a folder.
    QTest::newRow("read-only folder") << "locked/report.pdf" << true << "";
    QTest::newRow("missing folder") << "missing/report.pdf" << false << "";
    QTest::newRow("folder is a file") << "plain.txt/report.pdf" << false << "";
    QTest::newRow("link to a file") << "zq_pdf/report.pdf" << false << "plain.txt";
    // elsewhere.pdf is never created, so this link points at nothing.
    QTest::newRow("dangling link") << "zq_pdf/report.pdf" << false << "elsewhere.pdf";
}

void TestFormMakePDF::failedExportWarnsAndKeepsOldFile()
{
    QFETCH(QString, target);
    QFETCH(bool, lockFolder);
    QFETCH(QString, linkTo);
    writeFixture();
    open(4);
    writeText(QStringLiteral("plain.txt"), QStringLiteral("not a folder"));
    if (!linkTo.isEmpty()) {
        QDir().mkpath(QFileInfo(target).path());
        // The link uses an absolute target, so it resolves wherever the link itself sits.
        QVERIFY(QFile::link(QDir::current().absoluteFilePath(linkTo), target));
    }
    const QString old = QStringLiteral("an older report");
    // The old report is written before locking, since afterwards nothing can be written into the
    // folder.
    if (lockFolder)
        writeText(target, old);
    std::unique_ptr<LockedFolder> lock;
    if (lockFolder) {
        lock.reset(new LockedFolder(QFileInfo(target).path()));
        if (!lock->locked)
            QSKIP("this user can write into any folder");
    }
    SaveAnswer save(QDir::current().absoluteFilePath(target));
    BoxAnswerer box(QMessageBox::Ok);
    exportPdf();
    // Exactly one warning, with this title and text, in every row.
    QCOMPARE(box.seen, 1);
    QCOMPARE(box.title, QStringLiteral("warning"));
    QCOMPARE(box.text, QStringLiteral("export PDF fail!"));
    if (lockFolder) {
        QCOMPARE(readText(target), old);
        // Hidden files are included, so only the old report may remain in the locked folder.
        QCOMPARE(QDir(QFileInfo(target).path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("report.pdf")});
    } else if (!linkTo.isEmpty()) {
        // The link stays a link; nothing is written where it points.
        QVERIFY(QFileInfo(target).isSymLink());
        QVERIFY(!QFileInfo::exists(QStringLiteral("elsewhere.pdf")));
    } else {
        QVERIFY(!QFileInfo::exists(target));
    }
    // plain.txt is checked in every row: the failed export must not have written into it, even
    // through the link.
    QCOMPARE(readText(QStringLiteral("plain.txt")), QStringLiteral("not a folder"));
}

void TestFormMakePDF::cellTextsAreEscaped()
{
    writeDataFile(1, {{QStringLiteral("充电"), 8.4, 1.5, 5.4, 1.5, QStringLiteral("a<b&c>d"), QStringLiteral("x>y&z"),
                       {{1, 1, 2, 3, 4}}}});
    // Two channels give two rows: channel 1 with the markup characters and channel 2 empty.
    open(2);
    QCOMPARE(table()->item(0, 2)->text(), QStringLiteral("a<b&c>d"));
    MyPdfWriter w;
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("zq_pdf/escaped.pdf"));
    SaveAnswer save(path);
    // Calling the writer directly still asks the save hook for the path, which is why SaveAnswer
    // is set up first.
    QCOMPARE(w.exportPdf(form->reportRows()), MyPdfWriter::Result::Written);
    QVERIFY(w.html().contains(QStringLiteral(">a&lt;b&amp;c&gt;d</td>")));
    QVERIFY(w.html().contains(QStringLiteral(">x&gt;y&amp;z</td>")));
    // Still seven cells in every row.
    QCOMPARE(w.html().count(QStringLiteral("<td width=")), 3 * 7);
    if (!havePoppler())
        QSKIP("pdftotext not installed");
    const QString text = pdfText(path);
    // pdftotext gives back the characters unescaped.
    QVERIFY2(text.contains(QStringLiteral("a<b&c>d")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("x>y&z")), qPrintable(text));
}

void TestFormMakePDF::noChannels()
{
    writeFixture();
    // The fixture files exist, but with zero channels none of them are read.
    open(0);
    QCOMPARE(table()->rowCount(), 0);
    QCOMPARE(form->reportRows(), QList<QStringList>{kHeader});
    MyPdfWriter w;
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("zq_pdf/empty.pdf"));
    SaveAnswer save(path);
    QCOMPARE(w.exportPdf(form->reportRows()), MyPdfWriter::Result::Written);
    // Title, subtitle and header row give three rows.
    QCOMPARE(w.html().count(QStringLiteral("<tr>")), 3);
    // A second export through the same writer is a document of its own.
    QCOMPARE(w.exportPdf(form->reportRows()), MyPdfWriter::Result::Written);
    QCOMPARE(w.html().count(QStringLiteral("<tr>")), 3);
    QCOMPARE(w.html().count(QStringLiteral("Data Export")), 1);
    // The heading comes before the table, and only once, because each export rebuilds the HTML
    // from the start.
    QVERIFY(w.html().startsWith(QStringLiteral("<h1 style='text-align:center;'>Data Export</h1><br /><table")));
    if (!havePoppler())
        QSKIP("pdftotext not installed");
    const QString text = pdfText(path);
    // No timestamps may appear, since there are no channel rows.
    QVERIFY2(text.contains(QStringLiteral("QB-RN47KT2W90")) && text.contains(QStringLiteral("Data Report"))
                 && text.contains(QStringLiteral("channal")) && !text.contains(QStringLiteral("2026-")),
             qPrintable(text));
}

void TestFormMakePDF::closeSignals()
{
    open(1);
    QSignalSpy spy(form.get(), &FormMakePDF::closeFormMakePDF);
    // The close button hides the window and emits the signal once.
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("pushButton_cancel")), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QVERIFY(!form->isVisible());
    form->show();
    // Closing the window directly emits the signal a second time, so both ways of closing report
    // it.
    form->close();
    QCOMPARE(spy.count(), 2);
}

// QTEST_MAIN creates the application and runs the slots; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestFormMakePDF)
#include "tst_formmakepdf.moc"
