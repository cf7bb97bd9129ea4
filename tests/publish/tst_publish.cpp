// The publisher's parts without a broker: payloads, the hand-over queue and
// the command-line options.
#include "labpayload.h"
#include "mqttsettings.h"
#include "publishqueue.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

class TestPublish : public QObject
{
    Q_OBJECT
private slots:
    void topicsAndState();
    void storedSummaryIsTheRunOfTheDataFile();
    void newestStateWinsAndEventsStayWithinTheBound();
    void options_data();
    void options();
    void settingsFileRoundTripIsPrivate();
};

void TestPublish::topicsAndState()
{
    // The channel number is zero-padded to two digits in the topic.
    QCOMPARE(LabPayload::channelTopic(QStringLiteral("rack-a"), 7), QStringLiteral("voltaryx/rack-a/channel/07"));
    QCOMPARE(LabPayload::presenceTopic(QStringLiteral("rack-a")), QStringLiteral("voltaryx/rack-a/presence"));
    QCOMPARE(LabPayload::runTopic(QStringLiteral("rack-a")), QStringLiteral("voltaryx/rack-a/run"));

    CmdInfo r;
    r.ch = 7;
    r.connectCnt = 50;
    r.state = 1;
    r.phase = 2;
    r.func = 3;
    r.vol = 7.123;
    r.cur = 1.5;
    r.res = 12.25;
    r.hour = 1;
    r.minute = 2;
    r.second = 3;
    // The two capacities are passed in beside the record and come back as chargeCap and
    // dischargeCap.
    const ChannelSnapshot s = ChannelSnapshot::of(r, 1.25, 0.5);
    const QJsonObject o = QJsonDocument::fromJson(s.toJson(1000)).object();
    QCOMPARE(o.value("v").toInt(), 1);
    QCOMPARE(o.value("ch").toInt(), 7);
    QCOMPARE(o.value("link").toBool(), true);
    QCOMPARE(o.value("stateText").toString(), QStringLiteral("discharge"));
    QCOMPARE(o.value("funcText").toString(), QStringLiteral("cycle"));
    QCOMPARE(o.value("vol").toDouble(), 7.123);
    QCOMPARE(o.value("chargeCap").toDouble(), 1.25);
    QCOMPARE(o.value("dischargeCap").toDouble(), 0.5);
    // runTime is hour*3600 + minute*60 + second, so 1, 2 and 3 give 3723.
    QCOMPARE(o.value("runTime").toInt(), 3723);

    // The link counter's count-down alone is no change worth a message.
    r.connectCnt = 49;
    QVERIFY(ChannelSnapshot::of(r, 1.25, 0.5).sameAs(s));
    // Unlike 50 to 49, a connectCnt of 0 counts as a change.
    r.connectCnt = 0;
    QVERIFY(!ChannelSnapshot::of(r, 1.25, 0.5).sameAs(s));
}

void TestPublish::storedSummaryIsTheRunOfTheDataFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zqdata003.txt"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Newest run first; within it the last procedure first.
    f.write("+CH003,MAX100CUR002,08.400,01.50,05.400,05.00,循环,2026-01-02 10:00:00,2026-01-02 12:30:30,"
            "/03,2,00145,012.50,002.40,/03,1,00105,012.40,001.20,"
            "+CH003,MAX100CUR001,08.400,01.50,05.400,01.50,充电,2026-01-01 10:00:00,2026-01-01 11:00:00,/01,1,00100,012.00,001.00,");
    f.close();
    // The summary is built from the newest run in the file only, and the 9 passed in comes back as
    // seq.
    const QJsonObject o = QJsonDocument::fromJson(LabPayload::runStoredFromFile(9, 3, path, 5)).object();
    QCOMPARE(o.value("event").toString(), QStringLiteral("stored"));
    QCOMPARE(o.value("seq").toInt(), 9);
    QCOMPARE(o.value("run").toInt(), 2);
    QCOMPARE(o.value("funcText").toString(), QStringLiteral("循环"));
    QCOMPARE(o.value("start").toString(), QStringLiteral("2026-01-02 10:00:00"));
    QCOMPARE(o.value("end").toString(), QStringLiteral("2026-01-02 12:30:30"));
    // Duration is end minus start: 2 h 30 min 30 s gives 9030.
    QCOMPARE(o.value("duration").toInt(), 9030);
    // 1.2 and 2.4 are the last figures of the sub 1 and sub 2 steps.
    QCOMPARE(o.value("chargeCap").toDouble(), 1.2);
    QCOMPARE(o.value("dischargeCap").toDouble(), 2.4);
    const QJsonArray steps = o.value("steps").toArray();
    QCOMPARE(steps.size(), 2);
    QCOMPARE(steps.at(0).toObject().value("sub").toInt(), 1); // as the tester ran them
    // 00105 is read as hours then two-digit minutes, so 1 h 05 min gives 65.
    QCOMPARE(steps.at(0).toObject().value("minutes").toInt(), 65);
    QCOMPARE(steps.at(1).toObject().value("res").toDouble(), 12.5);

    // A file that cannot be opened gives an empty payload.
    QVERIFY(LabPayload::runStoredFromFile(1, 3, dir.filePath(QStringLiteral("missing.txt")), 0).isEmpty());
}

void TestPublish::newestStateWinsAndEventsStayWithinTheBound()
{
    // At most 3 events may wait to be sent.
    PublishQueue q(3);
    ChannelSnapshot a;
    a.ch = 2;
    a.vol = 1.0;
    ChannelSnapshot b = a;
    b.vol = 2.0;
    // States for the same channel replace each other: b supersedes a, and the counter records one
    // replacement.
    q.putStates({a});
    q.putStates({b});
    QVector<ChannelSnapshot> states = q.takeStates();
    QCOMPARE(states.size(), 1);
    QCOMPARE(states.at(0).vol, 2.0);
    QCOMPARE(q.supersededStates(), 1u);
    QVERIFY(q.takeStates().isEmpty());

    for (quint64 seq = 1; seq <= 3; ++seq)
        QCOMPARE(q.putEvent({seq, 1, "x", QString(), false}), 0);
    // One in flight, then the bound is passed: the oldest waiting one goes.
    QCOMPARE(q.takeUnsent(1).at(0).seq, 1u);
    // Events 2 and 3 are waiting and 1 is in flight. Adding 4 passes the bound, so 2 is dropped
    // and putEvent returns the number dropped.
    QCOMPARE(q.putEvent({4, 1, "x", QString(), false}), 1);
    QCOMPARE(q.droppedEvents(), 1u);
    // A lost connection sends the unacknowledged one again, in order.
    q.resendInFlight();
    // The resent event 1 comes ahead of 3 and 4.
    QList<RunEvent> all = q.takeUnsent(10);
    QCOMPARE(all.size(), 3);
    QCOMPARE(all.at(0).seq, 1u);
    QCOMPARE(all.at(1).seq, 3u);
    q.acknowledge(1);
    q.acknowledge(3);
    // Event 4 was taken but not acknowledged, so it still counts.
    QCOMPARE(q.eventCount(), 1);
    // A stored event waits until its file is read.
    q.putEvent({5, 1, QByteArray(), QStringLiteral("f"), false});
    // Event 4 becomes unsent again. Event 5 has no payload, so takeUnsent returns only 4 and
    // withoutPayload lists 5.
    q.resendInFlight();
    QCOMPARE(q.takeUnsent(10).size(), 1);
    QCOMPARE(q.withoutPayload().size(), 1);
}

void TestPublish::options_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("error");
    // Without --mqtt-host, publishing stays off. The default port is 1883, or 8883 with
    // --mqtt-tls.
    QTest::newRow("none") << QStringList() << true << false << 1883 << QString();
    QTest::newRow("host") << QStringList{"--mqtt-host", "broker.lab", "--mqtt-station", "rack-1"} << true << true << 1883 << QString();
    QTest::newRow("tls port") << QStringList{"--mqtt-host", "b", "--mqtt-station", "r", "--mqtt-tls"} << true << true << 8883 << QString();
    QTest::newRow("port") << QStringList{"--mqtt-host", "b", "--mqtt-station", "r", "--mqtt-port", "1884"} << true << true << 1884 << QString();
    // A failing row keeps the port it had, and its error text only has to contain the phrase
    // given.
    QTest::newRow("bad port") << QStringList{"--mqtt-host", "b", "--mqtt-port", "70000"} << false << true << 1883 << "1 to 65535";
    QTest::newRow("bad station") << QStringList{"--mqtt-host", "b", "--mqtt-station", "Rack/1"} << false << true << 1883 << "station name";
    QTest::newRow("wildcard station") << QStringList{"--mqtt-host", "b", "--mqtt-station", "#"} << false << true << 1883 << "station name";
    QTest::newRow("no password file") << QStringList{"--mqtt-host", "b", "--mqtt-password-file", "/nonexistent/pw"} << false << true << 1883 << "cannot read";
    QTest::newRow("off") << QStringList{"--mqtt-host", "b", "--no-mqtt"} << true << false << 1883 << QString();
}

void TestPublish::options()
{
    QFETCH(QStringList, args);
    QFETCH(bool, ok);
    QFETCH(bool, enabled);
    QFETCH(int, port);
    QFETCH(QString, error);
    QCommandLineParser p;
    addMqttOptions(p);
    QVERIFY(p.parse(QStringList{"voltaryx"} + args));
    MqttSettings s;
    s.station = QStringLiteral("default");
    QString why;
    QCOMPARE(readMqttOptions(p, s, &why), ok);
    QCOMPARE(s.enabled, enabled);
    QCOMPARE(s.port, port);
    // An empty phrase is contained in any text, so rows that succeed put no check on why.
    QVERIFY2(why.contains(error), qPrintable(why));
}

void TestPublish::settingsFileRoundTripIsPrivate()
{
    QTemporaryDir dir;
    const QString old = QDir::currentPath();
    // The settings file is named relative to the current folder. The test therefore works in a
    // temporary folder and restores the old one at the end.
    QDir::setCurrent(dir.path());
    MqttSettings s;
    s.enabled = true;
    s.host = QStringLiteral("broker.lab");
    s.port = 8883;
    s.station = QStringLiteral("rack-2");
    s.user = QStringLiteral("rack2");
    // The password holds =, ; and a quote, so load must return exactly what save wrote.
    s.password = QStringLiteral("p=w;d\"");
    s.tls = true;
    QVERIFY(s.save());
    QCOMPARE(MqttSettings::load(), s);
    // Neither group nor others may read the file, because it holds the password.
    QCOMPARE(QFile::permissions(MqttSettings::fileName()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    QDir::setCurrent(old);
}

QTEST_GUILESS_MAIN(TestPublish)
#include "tst_publish.moc"
