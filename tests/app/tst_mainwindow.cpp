/*
 * Tests of MainWindow that build each window from a fresh WorkDir and the configuration written
 * there, then check its labels, tiles, timers, records and message boxes. Instead of a serial
 * link, most cases write the reply and send records directly and call sysTimeHandler,
 * handleRecvData or serialWorkTimeOut by hand, so every refresh happens at a known point. Message
 * boxes are answered by BoxAnswerer, which also records what was shown. Rows of the data-driven
 * cases are compared by column name with QTEST.
 */
#include "comserial.h"
#include "form_dev.h"
#include "mainfunchandler.h"
#include "mainwindow.h"
#include "protocol.h"
#include "windowfixture.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void shellAndStyles();
    void pollIntervalFloor_data();
    void pollIntervalFloor();
    void showInfoLevels_data();
    void showInfoLevels();
    void labelsShowPlainText();
    void tileGrid_data();
    void tileGrid();
    void connectWithoutPortDoesNothing();
    void failedOpenWarnsOnly();
    void voltageExtremes();
    void connectionPictures();
    void repliesNamingNoChannelRunNoSequence();
    void noChannelsNothingPolled();
    void damagedFilesNamedAtStart();
    void exitConfirmation_data();
    void exitConfirmation();
};

void TestMainWindow::shellAndStyles()
{
    // Declared before the window, so the work directory outlives it.
    WorkDir wd;
    MainWindow w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Voltaryx V1.2.2"));
    QCOMPARE(w.minimumWidth(), 1340);
    QCOMPARE(w.size(), QSize(1340, 900));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("label_mainInfo"))->text(),
             QStringLiteral("info!---> welcome using Morvik-energy voltaryx!"));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("label_3"))->text(), QStringLiteral("QB-RN47KT2W90"));
    QCOMPARE(w.findChild<QPushButton *>(QStringLiteral("pushButton_connect"))->text(), QStringLiteral("join"));
    QCOMPARE(w.findChild<QPushButton *>(QStringLiteral("pushButton_disconnect"))->text(), QStringLiteral("discon"));
    QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("pushButton_pause"))->isEnabled());
    QCOMPARE(w.findChild<QFrame *>(QStringLiteral("frame_intelligent"))->styleSheet(),
             QStringLiteral("background-color: rgb(213, 234, 216);"));
    QCOMPARE(w.findChild<QFrame *>(QStringLiteral("frame_setParameter"))->styleSheet(),
             QStringLiteral("background-color: rgb(159, 217, 246);"));
    QCOMPARE(w.findChild<QFrame *>(QStringLiteral("frame_5"))->styleSheet(),
             QStringLiteral("background-color: rgb(227, 227, 227);"));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("label_nowVolDifference"))->text(), QStringLiteral("0V"));
    // Pictures come from the compiled-in resources.
    QVERIFY(!w.findChild<QLabel *>(QStringLiteral("label_pigmentBar"))->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(!w.windowIcon().isNull());
    // The engine made its folders and default files.
    QVERIFY(QFile::exists(QStringLiteral("./w_data/zqdata000.txt")));
    QVERIFY(QFile::exists(QStringLiteral("./w_work/zqdiy01.txt")));
    // Item 1 of the DIY list comes from the default files the engine wrote.
    QCOMPARE(w.findChild<QComboBox *>(QStringLiteral("comboBox_diyList"))->itemText(1), QStringLiteral("2-自定义 08"));
}

void TestMainWindow::pollIntervalFloor_data()
{
    QTest::addColumn<int>("configured");
    QTest::addColumn<int>("used");
    QTest::addColumn<QString>("info");
    // Intervals under 30 are raised to 50 and the info line reports the configured value
    // right-aligned in five places; 30 is kept and the welcome line stays.
    QTest::newRow("29 becomes 50") << 29 << 50 << "communicate interval time =    29, already auto regulate : 50ms !";
    QTest::newRow("0 becomes 50") << 0 << 50 << "communicate interval time =     0, already auto regulate : 50ms !";
    QTest::newRow("30 stays") << 30 << 30 << "info!---> welcome using Morvik-energy voltaryx!";
}

void TestMainWindow::pollIntervalFloor()
{
    QFETCH(int, configured);
    WorkDir wd;
    wd.writeConfig(8, configured);
    MainWindow w;
    QTEST(int(w.pollInterval()), "used");
    QTEST(w.findChild<QLabel *>(QStringLiteral("label_mainInfo"))->text(), "info");
}

void TestMainWindow::showInfoLevels_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("style");
    QTest::newRow("warning") << "warning" << "warning!---> m" << "color: rgb(255,80,0)";
    QTest::newRow("error") << "error" << "error!---> m" << "color: rgb(200,0,0)";
    QTest::newRow("info") << "info" << "info!---> m" << "color:#05553d";
    // An unknown level gets no prefix and black text.
    QTest::newRow("other") << "" << "m" << "color: rgb(0,0,0)";
}

void TestMainWindow::showInfoLevels()
{
    QFETCH(QString, level);
    WorkDir wd;
    MainWindow w;
    w.showInfo(level, QStringLiteral("m"));
    auto *l = w.findChild<QLabel *>(QStringLiteral("label_mainInfo"));
    QTEST(l->text(), "text");
    QTEST(l->styleSheet(), "style");
}

void TestMainWindow::tileGrid_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("tiles");
    // Tiles round the channel count up to a multiple of 8: 10 gives 16, 8 gives 8, 99 gives 104.
    QTest::newRow("10 channels, 16 tiles") << 10 << 16;
    QTest::newRow("8 channels, one row") << 8 << 8;
    QTest::newRow("99 channels") << 99 << 104;
}

void TestMainWindow::tileGrid()
{
    QFETCH(int, channels);
    QFETCH(int, tiles);
    WorkDir wd;
    wd.writeConfig(channels, 50);
    MainWindow w;
    w.show();
    QCOMPARE(int(w.channelCount()), channels);
    QCOMPARE(w.findChildren<Form_Dev *>().size(), tiles);
    // Tiles are numbered from 1 and tile() returns null past the last one.
    QVERIFY(w.tile(tiles) && !w.tile(tiles + 1));
    auto cellShown = [&](int ch) { return w.tile(ch)->findChild<QFrame *>(QStringLiteral("frame_cell"))->isVisible(); };
    // No voltage yet: nothing shows.
    for (int ch = 1; ch <= tiles; ++ch)
        QVERIFY(!cellShown(ch));
    // Records are indexed by channel number from 1; after construction every configured channel
    // has state 3 and command 2.
    CmdInfo *dev = w.replyRecords();
    for (int ch = 1; ch <= channels; ++ch) {
        QCOMPARE(dev[ch].state, 3);
        QCOMPARE(w.sendRecords()[ch].cmd, 2);
        dev[ch].vol = 7.5;
    }
    // One refresh with 7.5 V on every configured channel shows those cells and leaves the filler
    // tiles empty.
    w.sysTimeHandler();
    for (int ch = 1; ch <= tiles; ++ch)
        QCOMPARE(cellShown(ch), ch <= channels); // filler tiles never show
}

void TestMainWindow::connectWithoutPortDoesNothing()
{
    WorkDir wd;
    MainWindow w;
    auto *combo = w.findChild<QComboBox *>(QStringLiteral("comboBox_serialNum"));
    QTRY_VERIFY(combo->count() >= 0);
    combo->clear();
    // With an empty port list the click neither emits openPorts nor starts the poll timer.
    QSignalSpy opens(&w, &MainWindow::openPorts);
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("pushButton_connect")), Qt::LeftButton);
    QCOMPARE(opens.count(), 0);
    QVERIFY(!w.pollTimer()->isActive());
}

void TestMainWindow::failedOpenWarnsOnly()
{
    WorkDir wd;
    MainWindow w;
    auto *combo = w.findChild<QComboBox *>(QStringLiteral("comboBox_serialNum"));
    auto *connectButton = w.findChild<QPushButton *>(QStringLiteral("pushButton_connect"));
    combo->clear();
    combo->addItem(QStringLiteral("/nonexistent/ttyVOLTARYX"));
    BoxAnswerer box(QMessageBox::Ok);
    QTest::mouseClick(connectButton, Qt::LeftButton);
    // Disabled at once, before the result.
    QVERIFY(!connectButton->isEnabled());
    // The poll timer starts on the click itself, before the open has failed.
    QVERIFY(w.pollTimer()->isActive());
    QTRY_COMPARE(box.seen, 1);
    QCOMPARE(box.title, QStringLiteral("warning"));
    QCOMPARE(box.text, QStringLiteral("open port fail!"));
    QVERIFY(!w.isPortOpen());
    // After the failed open, join stays disabled and discon is enabled; only the box reports the
    // failure.
    QVERIFY(!connectButton->isEnabled());
    QVERIFY(w.findChild<QPushButton *>(QStringLiteral("pushButton_disconnect"))->isEnabled());
}

void TestMainWindow::voltageExtremes()
{
    WorkDir wd;
    wd.writeConfig(4, 50);
    MainWindow w;
    CmdInfo *dev = w.replyRecords();
    for (int ch = 1; ch <= 4; ++ch)
        w.tile(ch)->setDisplayEnabled(true);
    auto text = [&](const char *name) { return w.findChild<QLabel *>(QLatin1String(name))->text(); };

    // No channel online: all three empty.
    dev[1].vol = 8.0;
    w.sysTimeHandler();
    QCOMPARE(text("label_nowMaxVol"), QString());
    QCOMPARE(text("label_nowMinVol"), QString());
    QCOMPARE(text("label_nowVolDifference"), QString());

    // One online channel: no minimum, the difference is its voltage.
    dev[1].connectCnt = 50;
    w.sysTimeHandler();
    w.sysTimeHandler();
    // Four significant digits: 8 gives "8.000", 10.5 gives "10.50", 7.25 gives "7.250".
    QCOMPARE(text("label_nowMaxVol"), QStringLiteral("8.000V-CH 1"));
    QCOMPARE(text("label_nowMinVol"), QString());
    QCOMPARE(text("label_nowVolDifference"), QStringLiteral("8.000"));

    dev[3].vol = 10.5;
    dev[3].connectCnt = 50;
    dev[4].vol = 7.25;
    dev[4].connectCnt = 50;
    w.sysTimeHandler();
    w.sysTimeHandler();
    // Channel 2 has neither voltage nor count and is left out; the difference is 10.5 - 7.25 =
    // 3.250.
    QCOMPARE(text("label_nowMaxVol"), QStringLiteral("10.50V-CH 3"));
    QCOMPARE(text("label_nowMinVol"), QStringLiteral("7.250V-CH 4"));
    QCOMPARE(text("label_nowVolDifference"), QStringLiteral("3.250"));
}

void TestMainWindow::connectionPictures()
{
    WorkDir wd;
    wd.writeConfig(2, 50);
    MainWindow w;
    w.show();
    auto pic = [&](int n) { return w.findChild<QLabel *>(QStringLiteral("label_connectStateImage%1").arg(n))->isVisible(); };
    w.sysTimeHandler();
    QVERIFY(pic(1) && pic(2) && !pic(3));
    // A channel counted online with no port open, or before any answer on
    // it, is no link.
    w.replyRecords()[2].connectCnt = 5;
    w.sysTimeHandler();
    QVERIFY(pic(1) && pic(2) && !pic(3));
    // A port list and a successful open result stand for an open port without a device.
    w.handlePortList({QStringLiteral("ttyTEST")});
    w.handleOpenPortRes(true);
    w.sysTimeHandler();
    QVERIFY(pic(1) && pic(2) && !pic(3));
    // The first reply on channel 2 is the first answer, after which the link picture shows and
    // pictures 1 and 2 alternate on each refresh.
    w.handleRecvData(frameBody(QStringLiteral("029S1700000000W0000000100")));
    w.sysTimeHandler();
    QVERIFY(pic(3));
    const bool first = pic(1);
    QCOMPARE(pic(2), !first);
    w.sysTimeHandler();
    QCOMPARE(pic(1), !first); // blinks
    QCOMPARE(pic(2), first);
}

void TestMainWindow::repliesNamingNoChannelRunNoSequence()
{
    WorkDir wd;
    wd.writeConfig(4, 50);
    MainWindow w;
    CmdInfo *set = w.sendRecords();
    // Command 9 on channels 0 to 5 covers channel 0 and the two channels past the four configured.
    for (int ch = 0; ch <= 5; ++ch) {
        set[ch].cmd = 9; // waiting for the worked time
        set[ch].startTime = 0;
    }
    // Channel 0, a channel beyond the configured count, and undecodable text.
    w.handleRecvData(frameBody(QStringLiteral("009S1700000000W0000000100")));
    w.handleRecvData(frameBody(QStringLiteral("059S1700000000W0000000100")));
    w.handleRecvData(QStringLiteral("garbage\r\n"));
    for (int ch = 0; ch <= 5; ++ch) {
        QCOMPARE(set[ch].cmd, 9);
        QCOMPARE(set[ch].startTime, 0u);
    }
    // The same reply for a real channel advances it and adopts the stamp.
    w.handleRecvData(frameBody(QStringLiteral("029S1700000000W0000000100")));
    // A matching reply moves channel 2 from command 9 to 6, sets recNo to 1 and takes 1700000000
    // as startTime.
    QCOMPARE(set[2].cmd, 6);
    QCOMPARE(set[2].recNo, quint16(1));
    QCOMPARE(set[2].startTime, 1700000000u);
}

// "_05FF" would name no channel.
void TestMainWindow::noChannelsNothingPolled()
{
    WorkDir wd;
    wd.writeConfig(0, 50);
    MainWindow w;
    QSignalSpy sent(&w, &MainWindow::sendCmd);
    // With zero channels, two poll ticks emit no sendCmd and leave the sendReady flag set.
    sendReady = true;
    w.serialWorkTimeOut();
    w.serialWorkTimeOut();
    QCOMPARE(sent.count(), 0);
    QVERIFY(sendReady.load());
}

void TestMainWindow::damagedFilesNamedAtStart()
{
    WorkDir wd;
    // An empty configuration is replaced by the defaults, 32 channels at 50 ms, and the info line
    // names the file.
    QFile(QStringLiteral("zqconfig.txt")).open(QIODevice::WriteOnly); // empty
    MainWindow w;
    QCOMPARE(int(w.channelCount()), 32);
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("label_mainInfo"))->text(),
             QStringLiteral("warning!---> configuration file ./zqconfig.txt was empty or damaged and has been "
                            "rewritten with the defaults (32 channels, 50 ms)"));
    // Later notices reach the line too.
    QFile f(QStringLiteral("./w_data/zqdata003.txt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("no runs here");
    f.close();
    // Reading a data file with no readable run moves it aside with an "unreadable-" suffix and
    // posts a warning to the info line after startup.
    w.engine()->lastRecordIndex(3);
    // A screenshot of the notice is saved only when VOLTARYX_SCREENSHOTS names a folder.
    if (!qEnvironmentVariableIsEmpty("VOLTARYX_SCREENSHOTS")) {
        w.show();
        QTest::qWait(200);
        w.grab().save(qEnvironmentVariable("VOLTARYX_SCREENSHOTS") + QStringLiteral("/notice.png"));
    }
    QVERIFY2(w.findChild<QLabel *>(QStringLiteral("label_mainInfo"))->text().startsWith(
                 QStringLiteral("warning!---> ./w_data/zqdata003.txt holds no run that can be read; it was moved aside to "
                                "./w_data/zqdata003.txt.unreadable-")),
             qPrintable(w.findChild<QLabel *>(QStringLiteral("label_mainInfo"))->text()));
}

void TestMainWindow::exitConfirmation_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("yes") << int(QMessageBox::Yes) << true;
    QTest::newRow("no") << int(QMessageBox::No) << false;
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << false;
}

void TestMainWindow::exitConfirmation()
{
    QFETCH(int, answer);
    QFETCH(bool, closes);
    WorkDir wd;
    MainWindow w;
    w.show();
    BoxAnswerer box{QMessageBox::StandardButton(answer)};
    // close() is accepted only when Yes answers the confirmation; No and Cancel keep the window
    // shown.
    QCOMPARE(w.close(), closes);
    QCOMPARE(box.title, QStringLiteral("the software is about to exit"));
    QCOMPARE(box.text, QStringLiteral("click Yes，Confirm to exit the software？"));
    QCOMPARE(w.isVisible(), !closes);
}

// Stored and typed names reach the labels (the DIY-mismatch warning, the
// tiles' function): none may be taken for markup.
void TestMainWindow::labelsShowPlainText()
{
    WorkDir wd;
    wd.writeConfig(3, 50);
    MainWindow w;
    w.show();
    // Markup inside the text would shrink to a bold x if the label read it as rich text.
    const QString hostile = QStringLiteral("channal-2 -<<img src=x><b>x</b>> function data synchronization excetion!");
    w.showInfo(QStringLiteral("warning"), hostile);
    auto *info = w.findChild<QLabel *>(QStringLiteral("label_mainInfo"));
    QCOMPARE(info->text(), QStringLiteral("warning!---> ") + hostile);
    // Shown as written: as wide as the text itself, not as a bold x.
    QVERIFY(info->sizeHint().width() >= info->fontMetrics().horizontalAdvance(QStringLiteral("<img src=x><b>x</b>")));
    const QList<QLabel *> labels = w.findChildren<QLabel *>();
    // More than 30 labels shows that the tiles' labels are included, and each must be set to plain
    // text.
    QVERIFY(labels.size() > 30); // the window's and every tile's
    for (QLabel *l : labels)
        QVERIFY2(l->textFormat() == Qt::PlainText, qPrintable(l->objectName()));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
