// The English translation covers every window; without it the written
// texts are shown unchanged.
#include "adjustform.h"
#include "adminform.h"
#include "adminloginform.h"
#include "form_dev.h"
#include "formconfiguration.h"
#include "formdatacurve.h"
#include "formmakepdf.h"
#include "formsynctime.h"
#include "mainwindow.h"
#include "queryform.h"
#include "setchannelform.h"
#include "setdiynameform.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTranslator>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Matches CJK symbols and punctuation through the unified ideographs (U+3000–U+9FFF) and the
// fullwidth forms (U+FF00–U+FFEF). Any shown text with a match counts as untranslated Chinese.
const QRegularExpression kCjk(QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));

// Every text the operator can see in a window: its title, and for each
// widget shown in it the label, button, group, placeholder, read-only text,
// combo items, table headers and tool tip. Editable texts are data.
QStringList visibleTexts(QWidget *window)
{
    // The title comes first, so a window with nothing visible gives a list of one entry, which the
    // test rejects.
    QStringList out{QStringLiteral("title: ") + window->windowTitle()};
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    // The window itself is walked too, so its own tool tip and text are included.
    widgets.prepend(window);
    for (QWidget *w : widgets) {
        // Visibility is judged relative to the window, so hidden widgets are skipped whether or
        // not the window is on screen yet.
        if (w != window && !w->isVisibleTo(window))
            continue;
        const QString where = w->objectName() + QStringLiteral(": ");
        if (!w->toolTip().isEmpty())
            out << where + w->toolTip();
        // The branches are exclusive and checked in this order, so each widget adds its tool tip
        // plus at most one kind of text.
        if (auto *l = qobject_cast<QLabel *>(w))
            out << where + l->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            out << where + b->text();
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            out << where + g->title();
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            out << where + e->placeholderText();
        else if (auto *p = qobject_cast<QPlainTextEdit *>(w)) {
            // Editable plain-text areas hold data and are skipped.
            if (p->isReadOnly())
                out << where + p->toPlainText();
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            for (int i = 0; i < c->count(); ++i)
                out << where + c->itemText(i);
        } else if (auto *t = qobject_cast<QTabWidget *>(w)) {
            for (int i = 0; i < t->count(); ++i)
                out << where + t->tabText(i);
        } else if (auto *t = qobject_cast<QTableWidget *>(w)) {
            // Columns without a header item add nothing.
            for (int i = 0; i < t->columnCount(); ++i)
                if (t->horizontalHeaderItem(i))
                    out << where + t->horizontalHeaderItem(i)->text();
        }
    }
    return out;
}

// Pairs a window's class name with a factory that builds it for the given parent.
struct Window
{
    const char *name;
    std::function<QWidget *(QWidget *parent)> make;
};

QList<Window> allWindows()
{
    return {
        {"MainWindow", [](QWidget *) { return new MainWindow; }},
        {"Form_Dev", [](QWidget *) { return new Form_Dev; }},
        {"FormConfiguration", [](QWidget *p) { return new FormConfiguration(p); }},
        {"SetChannelForm", [](QWidget *p) { return new SetChannelForm(p); }},
        {"AdjustForm", [](QWidget *p) { return new AdjustForm(p); }},
        {"AdminLoginForm", [](QWidget *p) { return new AdminLoginForm(p); }},
        {"AdminForm", [](QWidget *p) { return new AdminForm(p); }},
        {"FormSyncTime", [](QWidget *p) { return new FormSyncTime(p); }},
        {"SetDiyNameForm", [](QWidget *p) { return new SetDiyNameForm(p, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")); }},
        {"QueryForm", [](QWidget *p) { return new QueryForm(p, 8); }},
        {"FormMakePDF", [](QWidget *p) { return new FormMakePDF(p, 8); }},
        {"FormDataCurve", [](QWidget *p) { return new FormDataCurve(p, 8); }},
    };
}

} // namespace

class TestTranslation : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void englishWindowsShowNoChinese_data();
    void englishWindowsShowNoChinese();
    void englishMessageBox();
    void englishButtonsStillWork();
    void defaultTextsUnchanged_data();
    void defaultTextsUnchanged();
    void everyChineseSourceIsTranslated();

private:
    void runWindow(const char *language, const QString &name, const std::function<void(QWidget *)> &check);
    std::unique_ptr<WorkDir> wd;
    QTranslator english;
};

void TestTranslation::init()
{
    // Every test function and data row starts in a fresh working directory that holds a config
    // file written by writeConfig(16, 50), because the windows read their files from the current
    // folder.
    wd.reset(new WorkDir);
    wd->writeConfig(16, 50);
}

void TestTranslation::cleanup()
{
    // Removing the translator, whether or not it was installed, leaves the next test untranslated.
    // Dropping WorkDir returns to the previous folder.
    QCoreApplication::removeTranslator(&english);
    wd.reset();
}

void TestTranslation::englishWindowsShowNoChinese_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("language");
    for (const Window &w : allWindows()) {
        // Each window gets two rows: "en" with the English translator and "zh" without it. Both
        // rows require visible text, but only "en" forbids Chinese.
        QTest::newRow(qPrintable(QStringLiteral("English ") + w.name)) << QString::fromLatin1(w.name) << QStringLiteral("en");
        QTest::newRow(qPrintable(QStringLiteral("written ") + w.name)) << QString::fromLatin1(w.name) << QStringLiteral("zh");
    }
}

// Also saves each window as a picture when VOLTARYX_SCREENSHOTS names a folder.
void TestTranslation::englishWindowsShowNoChinese()
{
    QFETCH(QString, window);
    QFETCH(QString, language);
    // The translator is installed before any window is built, so texts set during construction are
    // looked up in it.
    if (language == QLatin1String("en"))
        QVERIFY(english.load(QStringLiteral("voltaryx_en"), QStringLiteral(VOLTARYX_TRANSLATIONS)));
    if (language == QLatin1String("en"))
        QCoreApplication::installTranslator(&english);
    MainWindow owner;
    for (const Window &w : allWindows()) {
        if (window != QLatin1String(w.name))
            continue;
        // MainWindow is checked as the owner itself. Every other window comes from its factory
        // with the owner passed as parent.
        QWidget *win = QLatin1String(w.name) == QLatin1String("MainWindow") ? &owner : w.make(&owner);
        win->show();
        // Lets show and layout events run before the window is grabbed and its texts read.
        QTest::qWait(50);
        const QString shots = qEnvironmentVariable("VOLTARYX_SCREENSHOTS");
        if (!shots.isEmpty())
            win->grab().save(QStringLiteral("%1/%2-%3.png").arg(shots, language, window));
        const QStringList texts = visibleTexts(win);
        QVERIFY(texts.size() > 1);
        if (language == QLatin1String("en")) {
            // The failure message names the window and the offending text.
            for (const QString &t : texts)
                QVERIFY2(!kCjk.match(t).hasMatch(), qPrintable(window + QStringLiteral(" shows ") + t));
        }
    }
}

void TestTranslation::englishMessageBox()
{
    QVERIFY(english.load(QStringLiteral("voltaryx_en"), QStringLiteral(VOLTARYX_TRANSLATIONS)));
    QCoreApplication::installTranslator(&english);
    FormConfiguration form;
    form.show();
    // 100 is outside the accepted range, so the click is refused with a warning.
    form.findChild<QLineEdit *>(QStringLiteral("lineEdit_setMaxChannelValue"))->setText(QStringLiteral("100"));
    // The answerer must exist before the click. The warning is modal, and the answerer's timer
    // keeps polling inside the box's own event loop, then clicks Ok so that the click returns.
    BoxAnswerer box(QMessageBox::Ok);
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("pushButton_setMaxChannelValue")), Qt::LeftButton);
    QTRY_COMPARE(box.seen, 1);
    QCOMPARE(box.title, QStringLiteral("Warning"));
    QCOMPARE(box.text, QStringLiteral("Setting the channel count failed: please enter a whole number from 1 to 99!"));
}

// Buttons whose text says their state keep working when it is translated.
void TestTranslation::englishButtonsStillWork()
{
    QVERIFY(english.load(QStringLiteral("voltaryx_en"), QStringLiteral(VOLTARYX_TRANSLATIONS)));
    QCoreApplication::installTranslator(&english);
    AdjustForm form;
    form.show();
    auto *item = form.findChild<QPushButton *>(QStringLiteral("pushButton_enableVoltage"));
    auto *channel = form.findChild<QPushButton *>(QStringLiteral("pushButton_setChannel"));
    // Each button is clicked twice: the first click must switch to the other text and the second
    // must switch back. This holds only if the form reads its state correctly from the translated
    // text.
    QCOMPARE(item->text(), QStringLiteral("Adjust"));
    QTest::mouseClick(item, Qt::LeftButton);
    QCOMPARE(item->text(), QStringLiteral("..."));
    QTest::mouseClick(item, Qt::LeftButton);
    QCOMPARE(item->text(), QStringLiteral("Adjust"));
    QCOMPARE(channel->text(), QStringLiteral("Select channel"));
    QTest::mouseClick(channel, Qt::LeftButton);
    QCOMPARE(channel->text(), QStringLiteral("Current channel"));
    QTest::mouseClick(channel, Qt::LeftButton);
    QCOMPARE(channel->text(), QStringLiteral("Select channel"));
}

void TestTranslation::defaultTextsUnchanged_data()
{
    // widget is an object name, and an empty one means the window title. written is the text
    // without a translator and inEnglish the text with it; rows where the two match check texts
    // the translation must leave alone.
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("inEnglish");
    QTest::newRow("title") << "FormConfiguration" << QString() << "QB-RN47KT2W90 configuration window" << "QB-RN47KT2W90 configuration window";
    // The written typos stay in the untranslated text, and only the English translation corrects
    // them.
    QTest::newRow("typo kept") << "FormConfiguration" << "label" << "seting max channel number value" << "setting max channel number value";
    QTest::newRow("typos kept") << "FormConfiguration" << "label_3" << "seting channal number" << "setting channel number";
    QTest::newRow("button") << "FormConfiguration" << "pushButton_dataAdjust" << "login" << "login";
    QTest::newRow("channel window title") << "SetChannelForm" << QString() << "QB-RN47KT2W90 seting channal number interface"
                                          << "QB-RN47KT2W90 setting channel number interface";
    QTest::newRow("calibration item") << "AdjustForm" << "pushButton_enableVoltage" << "调整" << "Adjust";
    QTest::newRow("sync button") << "FormSyncTime" << "pushButton_cancel" << "取消" << "Cancel";
    QTest::newRow("information line") << "MainWindow" << "label_mainInfo" << "info!---> welcome using Morvik-energy voltaryx!"
                                      << "info!---> welcome using Morvik-energy voltaryx!";
    QTest::newRow("main title") << "MainWindow" << QString() << "Voltaryx V1.2.2" << "Voltaryx V1.2.2";
}

void TestTranslation::defaultTextsUnchanged()
{
    QFETCH(QString, window);
    QFETCH(QString, widget);
    QFETCH(QString, written);
    QFETCH(QString, inEnglish);
    QVERIFY(english.load(QStringLiteral("voltaryx_en"), QStringLiteral(VOLTARYX_TRANSLATIONS)));
    // The same window is built twice, first untranslated and then with the translator installed. A
    // new owner is made on each pass, so no text carries over.
    for (bool translated : {false, true}) {
        if (translated)
            QCoreApplication::installTranslator(&english);
        MainWindow owner;
        QWidget *win = &owner;
        for (const Window &w : allWindows())
            if (window == QLatin1String(w.name) && window != QLatin1String("MainWindow"))
                win = w.make(&owner);
        QString text = win->windowTitle();
        if (!widget.isEmpty()) {
            QWidget *c = win->findChild<QWidget *>(widget);
            QVERIFY2(c, qPrintable(widget));
            // Only labels and buttons are read. A widget of any other type leaves the window title
            // in text.
            if (auto *l = qobject_cast<QLabel *>(c))
                text = l->text();
            else if (auto *b = qobject_cast<QAbstractButton *>(c))
                text = b->text();
        }
        QCOMPARE(text, translated ? inEnglish : written);
    }
}

// lupdate over the sources finds no Chinese text without an English one.
void TestTranslation::everyChineseSourceIsTranslated()
{
    const QString lupdate = QStringLiteral(VOLTARYX_LUPDATE);
    QTemporaryDir tmp;
    const QString ts = tmp.filePath(QStringLiteral("check_en.ts"));
    // The copy is made owner-writable so lupdate can rewrite it whatever mode the source file has,
    // and the source file stays untouched.
    QFile::copy(QStringLiteral(VOLTARYX_TS_FILE), ts);
    QFile::setPermissions(ts, QFile::ReadOwner | QFile::WriteOwner);
    QProcess p;
    p.setWorkingDirectory(QStringLiteral(VOLTARYX_SOURCE_DIR));
    // -no-obsolete drops messages that are no longer in the sources, and -locations none keeps
    // file positions out of the result. The listed folders are read relative to the source
    // directory.
    p.start(lupdate, {QStringLiteral("-no-obsolete"), QStringLiteral("-locations"), QStringLiteral("none"), QStringLiteral("app"),
                      QStringLiteral("service"), QStringLiteral("reports"), QStringLiteral("history"), QStringLiteral("engine"),
                      QStringLiteral("link"), QStringLiteral("-ts"), ts});
    QVERIFY(p.waitForFinished(120000));
    QCOMPARE(p.exitCode(), 0);
    QFile f(ts);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString body = QString::fromUtf8(f.readAll());
    // Capture 1 is the source text, capture 2 is present when the translation is marked
    // unfinished, and capture 4 is the translation text. The "/>" branch matches an empty
    // self-closing translation, and the lazy patterns keep each match inside one message.
    const QRegularExpression message(QStringLiteral("<message>\\s*<source>(.*?)</source>.*?<translation( type=\"unfinished\")?\\s*(/>|>(.*?)</translation>)"),
                                     QRegularExpression::DotMatchesEverythingOption);
    QStringList untranslated;
    int messages = 0;
    for (auto it = message.globalMatch(body); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        ++messages;
        const QString source = m.captured(1);
        const QString text = m.captured(4);
        // A Chinese source counts as untranslated when its translation is unfinished, empty or
        // still Chinese. For example, a source followed by <translation
        // type="unfinished">Adjust</translation> is listed even though it has text.
        if (kCjk.match(source).hasMatch() && (!m.captured(2).isEmpty() || text.isEmpty() || kCjk.match(text).hasMatch()))
            untranslated << source;
    }
    // Without this check, a run that found few messages, for instance because the pattern stopped
    // matching, would pass with an empty list.
    QVERIFY(messages > 300);
    QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(QStringLiteral(" | "))));
}

QTEST_MAIN(TestTranslation)
#include "tst_translation.moc"
