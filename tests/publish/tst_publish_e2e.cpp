// Stations publishing to a real Mosquitto on the loopback address: the real
// main window against the tester simulator, a second station in its own
// process, a watcher, a broker restart mid-run, the lab page in Chromium,
// and the messages for bad configurations.
#include "brokerfixture.h"
#include "form_dev.h"
#include "labpublisher.h"
#include "mainfunchandler.h"
#include "mainwindow.h"
#include "testersim.h"
#include "windowfixture.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// The simulator's clock moves only when the test calls advance(), and the seed is fixed so runs
// repeat. The port name joins the tag and this process's id, so station a, station b and other
// test processes never share a port.
SimConfig simConfig(int channels, const QString &tag)
{
    SimConfig c;
    c.channels = channels;
    c.manualClock = true;
    c.seed = 11;
    c.portName = QStringLiteral("tst-pub-%1-%2").arg(tag).arg(QCoreApplication::applicationPid());
    return c;
}

// Publisher settings switched on for the loopback broker at the given port, under the given
// station name. Callers change the host, TLS or credentials afterwards.
MqttSettings settingsFor(quint16 port, const QString &station)
{
    MqttSettings s;
    s.enabled = true;
    s.host = QStringLiteral("127.0.0.1");
    s.port = port;
    s.station = station;
    return s;
}

// The window's main info line, where the publisher's error messages are expected to appear.
QString infoLine(MainWindow *w)
{
    return w->findChild<QLabel *>(QStringLiteral("label_mainInfo"))->text();
}

// The newest run of a data file, as the watcher should have seen it.
HistoryRecord newestRun(const QString &path)
{
    QString content;
    FileOperate::readText(content, path);
    // The first run parseHistory returns is taken as the newest one, the run the watcher's last
    // stored event must describe.
    const QList<HistoryRecord> runs = MainFuncHandler::parseHistory(content);
    return runs.isEmpty() ? HistoryRecord() : runs.first();
}

} // namespace

// Each test starts from a fresh work folder made in init. The window, simulator and watcher are
// members, so cleanup still releases them when a failing check returns early from the test.
class TestPublishE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void twoStationsThroughABrokerRestartAndTheLabPage();
    void badConfigurationIsSaidAndPollingGoesOn_data();
    void badConfigurationIsSaidAndPollingGoesOn();
    void systemSetWindowConfiguresThePublisher();

private:
    void setUpRun(int ch, int func);
    void compareStored(const QString &station, int ch, const QString &dataFile);

    std::unique_ptr<WorkDir> wd;
    std::unique_ptr<TesterSim> sim;
    std::unique_ptr<MainWindow> win;
    std::unique_ptr<Watcher> watcher;
};

void TestPublishE2E::initTestCase()
{
    // Debug output is filtered out unless the debug environment variable is set.
    if (qEnvironmentVariableIsEmpty("VOLTARYX_DEBUG"))
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
}

void TestPublishE2E::init()
{
    wd.reset(new WorkDir);
}

void TestPublishE2E::cleanup()
{
    // The window is destroyed first, while the simulator behind its port still exists. sim is null
    // in tests that never start one, hence the check.
    win.reset();
    if (sim)
        sim->shutdown();
    sim.reset();
    watcher.reset();
    wd.reset();
}

// Prepares one channel for a run. It first waits until the window has read the channel's setup
// back (cmd 2), then writes the run's setup and marks the channel selected. Setting cmd back to 0
// makes the window send it again, and the second wait lasts until the device's echo agrees. func
// picks the function: the test passes 1 for a charge and 3 for a cycle.
void TestPublishE2E::setUpRun(int ch, int func)
{
    // A reference, so the writes below change the window's own record for channel ch.
    CmdInfo &s = win->sendRecords()[ch];
    QTRY_COMPARE_WITH_TIMEOUT(s.cmd, 2, 60000); // read-back done
    s.chargingVol = 8.4;
    s.chargingCur = 1.5;
    s.endChargingCur = 0.2;
    s.dischargingVol = 5.4;
    s.dischargingCur = 5.0;
    s.func = func;
    s.selected = true;
    s.cmd = 0;
    QTRY_COMPARE_WITH_TIMEOUT(s.cmd, 2, 60000); // echo agreed
}

// Compares a channel's last stored event from the watcher with the newest run parsed from that
// channel's data file. The fields checked are the run number, function text, start and end, every
// step, and the two capacity totals.
void TestPublishE2E::compareStored(const QString &station, int ch, const QString &dataFile)
{
    const QList<Seen> stored = watcher->events(station, ch, QStringLiteral("stored"));
    QVERIFY2(!stored.isEmpty(), qPrintable(QStringLiteral("%1 ch %2 stored").arg(station).arg(ch)));
    const QJsonObject o = stored.last().json;
    const HistoryRecord h = newestRun(dataFile);
    QVERIFY(h.runNo > 0);
    QCOMPARE(o.value("run").toInt(), h.runNo);
    QCOMPARE(o.value("funcText").toString(), h.funcName);
    QCOMPARE(o.value("start").toString(), h.startTimeText);
    QCOMPARE(o.value("end").toString(), h.endTimeText);
    const QJsonArray steps = o.value("steps").toArray();
    QCOMPARE(steps.size(), h.devWorkData.size());
    double charged = 0.0;
    double discharged = 0.0;
    for (int i = 0; i < steps.size(); ++i) {
        // The event lists steps in the opposite order from devWorkData: with three steps, steps[0]
        // is checked against devWorkData[2] and steps[2] against devWorkData[0].
        const DevWorkData &d = h.devWorkData.at(h.devWorkData.size() - 1 - i);
        const QJsonObject st = steps.at(i).toObject();
        QCOMPARE(st.value("cap").toDouble(), d.recCap);
        QCOMPARE(st.value("res").toDouble(), d.recRes);
        // Minutes are the step's hours and minutes joined: 1 h 5 min must appear as 65.
        QCOMPARE(st.value("minutes").toInt(), d.recHour * 60 + d.recMinute);
        QCOMPARE(st.value("sub").toInt(), int(d.recSubFunc));
        (d.recSubFunc == 1 ? charged : discharged) += d.recCap;
    }
    // Sub-function 1 counts as charge and any other value as discharge, so the event's totals must
    // equal these two sums.
    QCOMPARE(o.value("chargeCap").toDouble(), charged);
    QCOMPARE(o.value("dischargeCap").toDouble(), discharged);
    // Requiring some charge keeps a run with no steps from passing on two empty sums.
    QVERIFY(charged > 0.0);
}

void TestPublishE2E::twoStationsThroughABrokerRestartAndTheLabPage()
{
    // The broker also serves the lab page folder, and the browser check later loads the page from
    // its wsPort.
    Broker broker(QString(), true, QStringLiteral(VOLTARYX_LABPAGE_DIR));
    QVERIFY(broker.start());
    watcher.reset(new Watcher);
    QVERIFY(watcher->start(broker.port));
    QVERIFY(watcher->waitReady(broker.port));

    // Station rack-a: this process. Charge on 1, cycle on 2.
    wd->writeConfig(2, 30);
    sim.reset(new TesterSim(simConfig(2, QStringLiteral("a"))));
    QVERIFY(sim->start());
    // Each slot starts partly charged, so the runs below have a finite way to go.
    sim->device().slot(1)->setSoc(0.8);
    sim->device().slot(2)->setSoc(0.9);
    // The startup settings must be in place before the window is built, because its publisher is
    // checked to be active right after construction.
    MqttSettings::setStartup(settingsFor(broker.port, QStringLiteral("rack-a")));
    win.reset(new MainWindow);
    QVERIFY(win->labPublisher()->isActive());

    // Station rack-b: its own process and folder, a charge on 1; its
    // channel 3 is configured but never answers.
    TesterSim simB(simConfig(2, QStringLiteral("b")));
    QVERIFY(simB.start());
    simB.device().slot(1)->setSoc(0.8);
    QTemporaryDir dirB;
    {
        // The config written for rack-b names three channels, while its simulator has only two
        // slots, so channel 3 has nothing behind it.
        QFile f(dirB.filePath(QStringLiteral("zqconfig.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("MAX_CHANNEL-003;SPEED-00030");
    }
    QProcess stationB;
    // The station's error output goes to this test's log, so a failing station is visible there.
    stationB.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    stationB.start(QStringLiteral(PUBLISH_STATION),
                   {"--workdir", dirB.path(), "--port", simB.portPath(), "--run", "1:1", "--mqtt-host", "127.0.0.1",
                    "--mqtt-port", QString::number(broker.port), "--mqtt-station", "rack-b"});
    QVERIFY(stationB.waitForStarted(10000));

    connectToPort(win.get(), sim->portPath());
    // Counts every poll the window sends from here on; the count later shows that polling went on
    // while the broker was down.
    QSignalSpy polls(win.get(), &MainWindow::sendCmd);
    setUpRun(1, 1);
    setUpRun(2, 3);
    // Both selected channels start together, and the check expects a false result.
    QVERIFY(!win->engine()->startSelectedChannels(win->sendRecords(), win->replyRecords(), win->channelCount()));

    // Every channel of both stations is seen, and every start.
    for (const char *st : {"rack-a", "rack-b"})
        QTRY_VERIFY_WITH_TIMEOUT(!watcher->matching(QStringLiteral("voltaryx/%1/presence").arg(QLatin1String(st))).isEmpty(), 30000);
    // rack-a publishes its two channels; rack-b publishes three, including the one that never
    // answers.
    for (int ch = 1; ch <= 2; ++ch)
        QTRY_VERIFY_WITH_TIMEOUT(!watcher->matching(LabPayload::channelTopic("rack-a", ch)).isEmpty(), 30000);
    for (int ch = 1; ch <= 3; ++ch)
        QTRY_VERIFY_WITH_TIMEOUT(!watcher->matching(LabPayload::channelTopic("rack-b", ch)).isEmpty(), 30000);
    // Each start must be seen exactly once before the broker stops, so that afterwards only
    // end-of-run events can be waiting.
    QTRY_COMPARE_WITH_TIMEOUT(watcher->events("rack-a", 1, "started").size(), 1, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(watcher->events("rack-a", 2, "started").size(), 1, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(watcher->events("rack-b", 1, "started").size(), 1, 60000);
    const QJsonObject started = watcher->events("rack-a", 2, "started").first().json;
    QCOMPARE(started.value("funcText").toString(), QStringLiteral("cycle"));
    QCOMPARE(started.value("setup").toObject().value("dischargingCur").toDouble(), 5.0);
    QTRY_VERIFY_WITH_TIMEOUT(watcher->matching(LabPayload::channelTopic("rack-a", 1)).last().json.value("stateText") == "charge", 30000);

    // The broker goes away mid-run; the runs end and are stored meanwhile.
    broker.stop();
    // Poll count and time at the moment the broker went away.
    const int pollsAtStop = polls.count();
    QElapsedTimer down;
    down.start();
    // Both simulators advance 30 clock units per round, for at most 3000 rounds, until no watched
    // slot is left in state 1. The 2 ms wait lets the window poll and handle replies between
    // rounds.
    for (int i = 0; i < 3000 && (sim->device().slot(1)->state() == 1 || sim->device().slot(2)->state() == 1
                                 || simB.device().slot(1)->state() == 1); ++i) {
        sim->advance(30);
        simB.advance(30);
        QTest::qWait(2);
    }
    // The cycle on slot 2 must really have ended, not just run into the round limit.
    QCOMPARE(sim->device().slot(2)->state(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!win->engine()->isRunOpen(1) && !win->engine()->isRunOpen(2), 90000);
    QTest::qWait(1000);
    // Polling went on the whole time (its rate is the benchmark's matter).
    QVERIFY(win->pollTimer()->isActive());
    // At least 20 polls since the broker stopped. On failure the message gives the count and the
    // milliseconds taken.
    QVERIFY2(polls.count() - pollsAtStop >= 20,
             qPrintable(QStringLiteral("%1 polls in %2 ms").arg(polls.count() - pollsAtStop).arg(down.elapsed())));
    QVERIFY(!win->labPublisher()->isConnected());
    // Both starts were delivered before the stop, so rack-a's queue holds at least an ended and a
    // stored event for each of its two channels: 2 × 2 = 4.
    QVERIFY(win->labPublisher()->stats().eventsWaiting >= 4);
    // The watcher's clock just before the restart, to tell channel states published afterwards
    // from older ones.
    const qint64 restartedAt = watcher->clock.elapsed();
    QVERIFY(broker.start());

    // Back: nothing lost, each event once (a copy would carry the same number).
    for (const char *ev : {"started", "ended", "stored"}) {
        for (int ch = 1; ch <= 2; ++ch)
            QTRY_VERIFY_WITH_TIMEOUT(!watcher->events("rack-a", ch, QLatin1String(ev)).isEmpty(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!watcher->events("rack-b", 1, QLatin1String(ev)).isEmpty(), 60000);
    }
    QTRY_VERIFY(win->labPublisher()->isConnected());
    // One connection at startup and one after the restart; with nothing dropped, everything queued
    // during the outage was kept.
    QCOMPARE(win->labPublisher()->stats().connects, 2u);
    QCOMPARE(win->labPublisher()->stats().eventsDropped, 0u);
    QTRY_COMPARE(win->labPublisher()->stats().eventsWaiting, 0);
    QSet<int> seqs;
    for (const Seen &s : watcher->matching(QStringLiteral("voltaryx/rack-a/run")))
        seqs << s.json.value("seq").toInt();
    // Three events on each of two channels give six sequence numbers.
    QCOMPARE(seqs.size(), 6);
    // Each station's stored events must match its own data files; rack-b's files live in its own
    // temporary folder.
    compareStored(QStringLiteral("rack-a"), 1, QStringLiteral("./w_data/zqdata001.txt"));
    compareStored(QStringLiteral("rack-a"), 2, QStringLiteral("./w_data/zqdata002.txt"));
    compareStored(QStringLiteral("rack-b"), 1, dirB.filePath(QStringLiteral("w_data/zqdata001.txt")));
    const QJsonObject cycle = watcher->events("rack-a", 2, "stored").last().json;
    // Unlike the two charges, the cycle's stored event must carry discharged capacity.
    QVERIFY(cycle.value("dischargeCap").toDouble() > 0.0);
    // States resume after the restart, and end as the tiles show them.
    QTRY_VERIFY_WITH_TIMEOUT(watcher->matching(LabPayload::channelTopic("rack-a", 2)).last().at > restartedAt, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(watcher->matching(LabPayload::channelTopic("rack-a", 2)).last().json.value("stateText").toString(),
                              QStringLiteral("stop"), 30000);
    const QJsonObject last = watcher->matching(LabPayload::channelTopic("rack-a", 2)).last().json;
    // Compared as text with three decimals, the way the channel tile's voltage label shows it.
    QCOMPARE(QString::number(last.value("vol").toDouble(), 'f', 3), win->tile(2)->findChild<QLabel *>("label_vol")->text());

    // A channel that never answers is published as silent.
    QTRY_VERIFY_WITH_TIMEOUT(!watcher->matching(LabPayload::channelTopic("rack-b", 3)).last().json.value("link").toBool(), 30000);

    // rack-b dies; its last will says it is offline.
    ::kill(pid_t(stationB.processId()), SIGKILL);
    // SIGKILL gives the station no chance to disconnect cleanly, so only the broker's last will
    // can mark it offline.
    QVERIFY(stationB.waitForFinished(20000));
    QTRY_VERIFY_WITH_TIMEOUT(!watcher->matching("voltaryx/rack-b/presence").last().json.value("online").toBool(), 30000);

    // The lab page, served by the broker, in headless Chromium.
    QJsonArray expect;
    // One expected tile per channel, two for rack-a and three for rack-b, built from the state,
    // voltage and link that the watcher saw last.
    for (const QString &st : {QStringLiteral("rack-a"), QStringLiteral("rack-b")}) {
        const int n = st == QLatin1String("rack-a") ? 2 : 3;
        for (int ch = 1; ch <= n; ++ch) {
            const QJsonObject j = watcher->matching(LabPayload::channelTopic(st, ch)).last().json;
            expect.append(QJsonObject{{"station", st}, {"ch", ch}, {"stateText", j.value("stateText")},
                                      {"vol", j.value("vol")}, {"link", j.value("link")}});
        }
    }
    // The screenshot goes into the work folder unless the environment names a screenshot folder.
    const QString screenshot = qEnvironmentVariableIsEmpty("VOLTARYX_SCREENSHOTS")
        ? wd->dir.filePath(QStringLiteral("labpage.png"))
        : qEnvironmentVariable("VOLTARYX_SCREENSHOTS") + QStringLiteral("/labpage.png");
    QProcess node;
    node.setProcessChannelMode(QProcess::MergedChannels);
    // The page check script gets three things: the page's address on the broker's websocket port,
    // the expected tiles as compact JSON, and the screenshot path. Its merged output becomes the
    // failure message if it exits non-zero.
    node.start(QStringLiteral("node"), {QStringLiteral(VOLTARYX_LABPAGE_DIR "/test/check-page.js"),
                                        QStringLiteral("http://127.0.0.1:%1/index.html").arg(broker.wsPort),
                                        QString::fromUtf8(QJsonDocument(expect).toJson(QJsonDocument::Compact)), screenshot});
    QVERIFY(node.waitForStarted(10000));
    QVERIFY(node.waitForFinished(120000));
    const QByteArray out = node.readAll();
    QVERIFY2(node.exitCode() == 0, out.constData());
    QVERIFY(QFile::exists(screenshot));
    // The page read, and wrote nothing: the broker heard no publish from it.
    QFile log(broker.path(QStringLiteral("broker.log")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray brokerLog = log.readAll();
    // The broker log has to show the page's client subscribing and never publishing; the stations'
    // client ids may never show a subscription either.
    QVERIFY(brokerLog.contains("Received SUBSCRIBE from mqttjs_"));
    QVERIFY(!brokerLog.contains("Received PUBLISH from mqttjs_"));
    // Nor did the stations subscribe to anything.
    QVERIFY(!brokerLog.contains("Received SUBSCRIBE from voltaryx-"));
}

void TestPublishE2E::badConfigurationIsSaidAndPollingGoesOn_data()
{
    // Each row gives a host, which broker runs, whether TLS is on, and the text the info line must
    // contain.
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("which"); // 0 closed port, 1 plain broker, 2 broker with passwords
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("message");
    QTest::newRow("no such host") << "no-such-host.invalid" << 0 << false << "no such host \"no-such-host.invalid\"";
    QTest::newRow("refused") << "127.0.0.1" << 0 << false << "refused the connection";
    QTest::newRow("wrong password") << "127.0.0.1" << 2 << false << "refused the user name or password";
    // A TLS client against a broker with no TLS, so the handshake fails.
    QTest::newRow("TLS failure") << "127.0.0.1" << 1 << true << "TLS handshake with 127.0.0.1";
}

void TestPublishE2E::badConfigurationIsSaidAndPollingGoesOn()
{
    QFETCH(QString, host);
    QFETCH(int, which);
    QFETCH(bool, tls);
    QFETCH(QString, message);
    std::unique_ptr<Broker> broker;
    // When no broker is started, this free port stays closed, which gives the refused case. A name
    // under the reserved .invalid domain never resolves.
    quint16 port = freeLoopbackPort();
    if (which == 1) {
        broker.reset(new Broker);
    } else if (which == 2) {
        QTemporaryDir pw;
        // The password file's path is known only once the broker has its folder. The config is
        // therefore written with a placeholder, which is replaced after the file has been made.
        broker.reset(new Broker(QStringLiteral("allow_anonymous false\npassword_file %1").arg(QStringLiteral("PWFILE"))));
        const QString file = broker->path(QStringLiteral("passwords"));
        // Creates the password file with one user; the tool must exit 0.
        QCOMPARE(QProcess::execute(QStringLiteral("mosquitto_passwd"), {"-c", "-b", file, "rack", "right"}), 0);
        QFile conf(broker->path(QStringLiteral("mosquitto.conf")));
        QVERIFY(conf.open(QIODevice::ReadOnly));
        QByteArray text = conf.readAll().replace("PWFILE", file.toUtf8());
        conf.close();
        QVERIFY(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
        conf.write(text);
    }
    if (broker) {
        QVERIFY(broker->start());
        port = broker->port;
    }

    wd->writeConfig(2, 30);
    sim.reset(new TesterSim(simConfig(2, QStringLiteral("bad"))));
    QVERIFY(sim->start());
    // With default startup settings the publisher starts off, so the bad settings arrive only
    // through configure below.
    MqttSettings::setStartup(MqttSettings());
    win.reset(new MainWindow);
    connectToPort(win.get(), sim->portPath());
    QSignalSpy polls(win.get(), &MainWindow::sendCmd);
    MqttSettings s = settingsFor(port, QStringLiteral("rack-a"));
    s.host = host;
    s.tls = tls;
    if (which == 2) {
        s.user = QStringLiteral("rack");
        // A password other than the stored one, so the broker refuses the login.
        s.password = QStringLiteral("wrong");
    }
    QElapsedTimer t;
    t.start();
    win->labPublisher()->configure(s);
    // Waits up to 20 s for the message; on failure the line is printed as it stands.
    QTRY_VERIFY2_WITH_TIMEOUT(infoLine(win.get()).contains(message), qPrintable(infoLine(win.get())), 20000);
    QVERIFY(infoLine(win.get()).startsWith(QStringLiteral("error!---> MQTT: ")));
    const int before = polls.count();
    // Polling must go on past the error: 20 more polls after the message appeared.
    QTRY_VERIFY2(polls.count() >= before + 20, qPrintable(QStringLiteral("%1 polls in %2 ms").arg(polls.count()).arg(t.elapsed())));
    QVERIFY(win->pollTimer()->isActive());
    QVERIFY(!win->labPublisher()->isConnected());
}

void TestPublishE2E::systemSetWindowConfiguresThePublisher()
{
    Broker broker;
    QVERIFY(broker.start());
    watcher.reset(new Watcher);
    QVERIFY(watcher->start(broker.port));
    QVERIFY(watcher->waitReady(broker.port));
    // Default startup settings, so the publisher is off until the form applies new ones.
    MqttSettings::setStartup(MqttSettings());
    win.reset(new MainWindow);
    QVERIFY(!win->labPublisher()->isActive());
    // Calls the slot by name as the button would; it is expected to open the configuration form,
    // which is then found by its object name.
    QVERIFY(QMetaObject::invokeMethod(win.get(), "on_pushButton_dataAdjust_clicked"));
    QWidget *conf = win->findChild<QWidget *>(QStringLiteral("FormConfiguration"));
    QVERIFY(conf);
    auto field = [conf](const char *name) { return conf->findChild<QLineEdit *>(QLatin1String(name)); };
    auto *status = conf->findChild<QLabel *>(QStringLiteral("label_mqttStatus"));
    auto *apply = conf->findChild<QPushButton *>(QStringLiteral("pushButton_mqttApply"));
    conf->findChild<QCheckBox *>(QStringLiteral("checkBox_mqttEnabled"))->setChecked(true);
    field("lineEdit_mqttHost")->setText(QStringLiteral("127.0.0.1"));
    conf->findChild<QSpinBox *>(QStringLiteral("spinBox_mqttPort"))->setValue(broker.port);

    // A name that is no topic level is refused before anything is stored.
    field("lineEdit_mqttStation")->setText(QStringLiteral("rack/1"));
    apply->click();
    QVERIFY(status->text().contains(QStringLiteral("station name")));
    // The refusal happens before any settings file is written and before the publisher starts.
    QVERIFY(!QFile::exists(MqttSettings::fileName()));
    QVERIFY(!win->labPublisher()->isActive());

    field("lineEdit_mqttStation")->setText(QStringLiteral("rack-9"));
    apply->click();
    QTRY_VERIFY_WITH_TIMEOUT(win->labPublisher()->isConnected(), 20000);
    // Once connected, the status line names the host, port and station.
    QTRY_VERIFY(status->text().contains(QStringLiteral("publishing to 127.0.0.1:%1 as station \"rack-9\"").arg(broker.port)));
    QCOMPARE(MqttSettings::load().station, QStringLiteral("rack-9"));
    // A picture of the form is saved only when a screenshot folder is given.
    if (!qEnvironmentVariableIsEmpty("VOLTARYX_SCREENSHOTS"))
        conf->grab().save(qEnvironmentVariable("VOLTARYX_SCREENSHOTS") + QStringLiteral("/formconfiguration-mqtt.png"));

    QTRY_VERIFY(!watcher->matching("voltaryx/rack-9/presence").isEmpty());
    QVERIFY(watcher->matching("voltaryx/rack-9/presence").last().json.value("online").toBool());

    // Switched off: the station says goodbye.
    conf->findChild<QCheckBox *>(QStringLiteral("checkBox_mqttEnabled"))->setChecked(false);
    apply->click();
    QVERIFY(!win->labPublisher()->isActive());
    QVERIFY(!MqttSettings::load().enabled);
    QTRY_VERIFY(!watcher->matching("voltaryx/rack-9/presence").last().json.value("online").toBool());
}

QTEST_MAIN(TestPublishE2E)
#include "tst_publish_e2e.moc"
