/*
 * Exercises ComSerial on pseudo-terminals, reaching it only through Driver's signals and observing
 * it through ThreadSpy, which waits for the worker's result signals. Every test starts with a
 * fresh worker and driver wired in init and deleted in cleanup, and with the shared sendReady flag
 * set to true. The open helper emits openPorts and returns the boolean carried by openPortRes, or
 * false if no reply comes. Most tests open a port first, then write or read through the
 * pseudo-terminal's other end. The last tests check the virtual port folder: which links are
 * listed and which folders are refused.
 */
#include "../common/pty.h"
#include "../common/threadspy.h"
#include "comserial.h"
#include "virtualports.h"

#include <QDir>
#include <QFile>
#include <QSerialPortInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

// Drives the worker the way the main window does: through queued signals.
class Driver : public QObject
{
    Q_OBJECT
signals:
    // init connects each signal to the ComSerial handler slot of the matching purpose.
    void getPorts();
    void sendCmd(QString);
    void openPorts(QString);
    void closePorts(QString);
};

class TestComSerial : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensAt57600_8N1();
    void writtenLineArrivesAtPeer();
    void peerChunkArrivesAsOneText();
    void secondOpenClosesFirst();
    void failedOpenReportsFalse();
    void sendReadyFollowsWriteOutcome();
    void closeAlwaysReportsTrue();
    void vanishedPeerClosesPort();
    void portListAddsVirtualPorts();
    void portFolderIsTheUsersOwn_data();
    void portFolderIsTheUsersOwn();

private:
    bool open(const QString &path);
    ComSerial *com = nullptr;
    Driver *drv = nullptr;
};

void TestComSerial::init()
{
    com = new ComSerial;
    drv = new Driver;
    connect(drv, &Driver::getPorts, com, &ComSerial::handleGetPorts);
    connect(drv, &Driver::sendCmd, com, &ComSerial::handleCmdInfo);
    connect(drv, &Driver::openPorts, com, &ComSerial::handleOpenPort);
    connect(drv, &Driver::closePorts, com, &ComSerial::handleClosePort);
    // sendReady is shared by all tests. It is set back to true so one test's failed write cannot
    // carry over into the next.
    sendReady = true;
}

void TestComSerial::cleanup()
{
    delete com;
    delete drv;
    com = nullptr;
    drv = nullptr;
}

bool TestComSerial::open(const QString &path)
{
    // The spy is attached before the emit, so a reply that arrives at once is still counted.
    ThreadSpy spy(com, &ComSerial::openPortRes);
    emit drv->openPorts(path);
    // Waits for the first reply; a timeout counts as a failed open.
    if (!spy.waitFor(1))
        return false;
    return spy.at(0).at(0).toBool();
}

void TestComSerial::opensAt57600_8N1()
{
    TestPty pty;
    QVERIFY(pty.isValid());
    QVERIFY(open(pty.slavePath()));
    // A second, read-only descriptor on the slave reads the line settings ComSerial applied.
    // O_NOCTTY keeps the terminal from becoming the process's controlling terminal, and O_NONBLOCK
    // avoids waiting on the open.
    const int fd = ::open(pty.slavePath().toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    QVERIFY(fd >= 0);
    termios t{};
    QCOMPARE(tcgetattr(fd, &t), 0);
    ::close(fd);
    // Checks 57600 baud in both directions, eight data bits, no parity, one stop bit and no
    // RTS/CTS flow control.
    QCOMPARE(cfgetospeed(&t), speed_t(B57600));
    QCOMPARE(cfgetispeed(&t), speed_t(B57600));
    QCOMPARE(t.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(t.c_cflag & PARENB, tcflag_t(0));
    QCOMPARE(t.c_cflag & CSTOPB, tcflag_t(0));
    QCOMPARE(t.c_cflag & CRTSCTS, tcflag_t(0));
}

void TestComSerial::writtenLineArrivesAtPeer()
{
    TestPty pty;
    QVERIFY(open(pty.slavePath()));
    // The command text carries its own CR LF, and the peer must see exactly those bytes.
    emit drv->sendCmd(QStringLiteral("_08012E7\r\n"));
    QCOMPARE(pty.readUntil("\r\n"), QByteArray("_08012E7\r\n"));
}

void TestComSerial::peerChunkArrivesAsOneText()
{
    TestPty pty;
    QVERIFY(open(pty.slavePath()));
    ThreadSpy spy(com, &ComSerial::recvData);
    QVERIFY(pty.write("_08012E7\r\n_08022E5\r\n"));
    QVERIFY(spy.waitFor(1));
    // Both lines, written as one chunk, arrive in a single recvData string, so splitting into
    // lines is left to the receiver.
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("_08012E7\r\n_08022E5\r\n"));
}

void TestComSerial::secondOpenClosesFirst()
{
    TestPty a;
    TestPty b;
    QVERIFY(open(a.slavePath()));
    // false here means a is still open after 200 ms of waiting, so the close seen next comes from
    // opening b.
    QVERIFY(!a.slaveClosed(200));
    QVERIFY(open(b.slavePath()));
    QVERIFY(a.slaveClosed());
    // The new port works.
    emit drv->sendCmd(QStringLiteral("_08012E7\r\n"));
    QCOMPARE(b.readUntil("\r\n"), QByteArray("_08012E7\r\n"));
}

void TestComSerial::failedOpenReportsFalse()
{
    // With nothing open, an unopenable path gives false.
    QVERIFY(!open(QStringLiteral("/nonexistent/ttyVOLTARYX")));
    // A failed open still closed the port that was open before.
    TestPty a;
    QVERIFY(open(a.slavePath()));
    QVERIFY(!open(QStringLiteral("/nonexistent/ttyVOLTARYX")));
    // a was closed by the attempt even though the attempt failed.
    QVERIFY(a.slaveClosed());
}

void TestComSerial::sendReadyFollowsWriteOutcome()
{
    // No port: the write fails and the flag drops.
    sendReady = true;
    emit drv->sendCmd(QStringLiteral("_08012E7\r\n"));
    // QTRY_VERIFY polls until the flag drops, since the outcome of the write is set on the
    // worker's side.
    QTRY_VERIFY(!sendReady.load());

    TestPty pty;
    QVERIFY(open(pty.slavePath()));
    emit drv->sendCmd(QStringLiteral("_08012E7\r\n"));
    // After a good write the flag rises again.
    QTRY_VERIFY(sendReady.load());
    QCOMPARE(pty.readUntil("\r\n"), QByteArray("_08012E7\r\n"));
}

void TestComSerial::closeAlwaysReportsTrue()
{
    ThreadSpy spy(com, &ComSerial::closePortRes);
    // With nothing open, the close still reports true. Below, the "ignored" path still closes the
    // port that is open.
    emit drv->closePorts(QString()); // nothing open
    QVERIFY(spy.waitFor(1));
    QCOMPARE(spy.at(0).at(0).toBool(), true);

    TestPty pty;
    QVERIFY(open(pty.slavePath()));
    emit drv->closePorts(QStringLiteral("ignored"));
    // The second reply sits at index 1, since the spy keeps every signal from the first onward.
    QVERIFY(spy.waitFor(2));
    QCOMPARE(spy.at(1).at(0).toBool(), true);
    QVERIFY(pty.slaveClosed());
}

void TestComSerial::vanishedPeerClosesPort()
{
    ThreadSpy spy(com, &ComSerial::closePortRes);
    ThreadSpy lost(com, &ComSerial::portLost);
    QString path;
    {
        TestPty pty;
        path = pty.slavePath();
        QVERIFY(open(path));
    } // master closed: the device is gone
    // Losing the peer may take a while to notice, so up to 5000 ms is allowed. The worker then
    // reports one close with true and one portLost carrying the path it had opened.
    QVERIFY(spy.waitFor(1, 5000));
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QCOMPARE(lost.count(), 1);
    QCOMPARE(lost.at(0).at(0).toString(), path);
}

void TestComSerial::portListAddsVirtualPorts()
{
    TestPty pty;
    // The link goes into the real per-user folder, created private first.
    QVERIFY(makePrivatePortDir(virtualPortDir()));
    // The pid in the name keeps concurrent test runs from sharing a link.
    const QString link = QDir(virtualPortDir()).filePath(QStringLiteral("tst-comserial-%1").arg(getpid()));
    QFile::remove(link);
    QVERIFY(QFile::link(pty.slavePath(), link));
    const QString stale = link + QStringLiteral("-stale");
    QFile::remove(stale);
    // A link to a missing target must not be listed.
    QVERIFY(QFile::link(QStringLiteral("/nonexistent/pts"), stale));
    // Left behind, the link would list a later pseudo-terminal of that name.
    const auto removeLinks = qScopeGuard([&] {
        QFile::remove(link);
        QFile::remove(stale);
    });

    ThreadSpy spy(com, &ComSerial::portList);
    emit drv->getPorts();
    QVERIFY(spy.waitFor(1));
    const QStringList names = spy.at(0).at(0).toStringList();
    // Checks the direct folder listing as well as the worker's list.
    QVERIFY(listVirtualPorts().contains(link));
    QVERIFY(!names.contains(stale));
    // Virtual ports come after the system's ports, by full path. Other
    // tests' simulators may come and go in the folder meanwhile, so only
    // the order is compared.
    const int linkAt = names.indexOf(link);
    QVERIFY(linkAt >= 0);
    const auto systemPorts = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : systemPorts)
        QVERIFY(names.indexOf(info.portName()) < linkAt);

    // The listed path opens through the same code path as a real adapter.
    QVERIFY(open(link));
    emit drv->sendCmd(QStringLiteral("_08012E7\r\n"));
    QCOMPARE(pty.readUntil("\r\n"), QByteArray("_08012E7\r\n"));
}

// Another user's simulator (or a fake tester) must never show in this
// user's port list: a folder that is not the user's private one is ignored.
void TestComSerial::portFolderIsTheUsersOwn_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<QString>("why");
    // why is text the refusal message must contain; the empty string matches any message for the
    // accepted folder.
    QTest::newRow("private") << "private" << true << "";
    QTest::newRow("writable by all") << "open" << false << "writable by other users";
    QTest::newRow("writable by the group") << "group" << false << "writable by other users";
    QTest::newRow("link to a folder") << "link" << false << "not a folder";
    QTest::newRow("another user's") << "foreign" << false << "owned by another user";
}

void TestComSerial::portFolderIsTheUsersOwn()
{
    QFETCH(QString, kind);
    QFETCH(bool, listed);
    QFETCH(QString, why);
    // Per user: under the runtime folder, or named after the user id.
    const QString own = virtualPortDir();
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QVERIFY2((!runtime.isEmpty() && own == QDir(runtime).filePath(QStringLiteral("voltaryx-ports")))
                 || own.endsWith(QStringLiteral("voltaryx-ports-%1").arg(getuid())),
             qPrintable(own));

    TestPty pty;
    QTemporaryDir tmp;
    QString dir = tmp.filePath(QStringLiteral("ports"));
    QVERIFY(makePrivatePortDir(dir));
    // A newly made folder carries no group or other write bit.
    QCOMPARE(QFileInfo(dir).permissions() & (QFile::WriteGroup | QFile::WriteOther), QFile::Permissions());
    // The tester link is made while the folder is still private, so only the folder's own state
    // decides the later listing.
    QVERIFY(QFile::link(pty.slavePath(), dir + QStringLiteral("/tester")));
    if (kind == QLatin1String("open"))
        QVERIFY(QFile::setPermissions(dir, QFile::Permissions(0x7777)));
    if (kind == QLatin1String("group"))
        QVERIFY(QFile::setPermissions(dir, QFile::Permissions(0x7770)));
    if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(dir, tmp.filePath(QStringLiteral("alias"))));
        // dir now names a symbolic link to the private folder.
        dir = tmp.filePath(QStringLiteral("alias"));
    }
    if (kind == QLatin1String("foreign")) {
        // Root hands its folder to "nobody"; anyone else takes root's /etc.
        if (getuid() == 0)
            QCOMPARE(::chown(QFile::encodeName(dir).constData(), 65534, 65534), 0);
        else
            dir = QStringLiteral("/etc");
    }
    // A refused folder lists nothing; the private one lists exactly its tester link.
    QCOMPARE(listVirtualPorts(dir).isEmpty(), !listed);
    if (listed)
        QCOMPARE(listVirtualPorts(dir), QStringList{dir + QStringLiteral("/tester")});
    QString error;
    // On an existing folder, makePrivatePortDir succeeds only where the listing would, and
    // otherwise writes the reason into error.
    QCOMPARE(makePrivatePortDir(dir, &error), listed);
    QVERIFY2(error.contains(why), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestComSerial)
#include "tst_comserial.moc"
