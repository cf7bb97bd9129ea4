// A second station for the publishing tests: the real main window in its
// own process and working folder, joined to a simulator's port, starting
// the runs it is told to.
//
//   publishstation --workdir <dir> --port <sim port> --run <ch>:<func> ... <MQTT options>
#include "labpublisher.h"
#include "mainfunchandler.h"
#include "mainwindow.h"
#include "mqttsettings.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <unistd.h>

static int quitPipe[2];

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QCommandLineParser p;
    p.addOptions({{"workdir", "working folder", "dir"}, {"port", "simulator port", "path"}, {"run", "<ch>:<func>", "run"}});
    addMqttOptions(p);
    p.process(app);
    QDir::setCurrent(p.value("workdir"));
    MqttSettings s = MqttSettings::load();
    QString error;
    if (!readMqttOptions(p, s, &error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    MqttSettings::setStartup(s);

    // SIGTERM closes the window as an operator would: the station says it goes.
    if (pipe(quitPipe) == 0)
        signal(SIGTERM, [](int) { (void)!write(quitPipe[1], "q", 1); });
    QTimer quitCheck;
    QObject::connect(&quitCheck, &QTimer::timeout, [&] {
        fd_set r;
        FD_ZERO(&r);
        FD_SET(quitPipe[0], &r);
        timeval tv{0, 0};
        if (select(quitPipe[0] + 1, &r, nullptr, nullptr, &tv) > 0)
            app.quit();
    });
    quitCheck.start(50);

    auto *win = new MainWindow;
    auto *combo = win->findChild<QComboBox *>(QStringLiteral("comboBox_serialNum"));
    const QString port = p.value("port");
    QTimer join;
    QObject::connect(&join, &QTimer::timeout, [&] {
        if (combo->findText(port) < 0) {
            win->findChild<QPushButton *>(QStringLiteral("pushButton_refresh"))->click();
            return;
        }
        join.stop();
        combo->setCurrentIndex(combo->findText(port));
        win->findChild<QPushButton *>(QStringLiteral("pushButton_connect"))->click();
    });
    join.start(200);

    // The runs start together once the DIY read-back is over and their
    // parameters are echoed, as START does for the selected channels.
    const QStringList runs = p.values("run");
    int step = runs.isEmpty() ? 2 : 0;
    QTimer starter;
    QObject::connect(&starter, &QTimer::timeout, [&] {
        if (!win->isPortOpen() || step == 2)
            return;
        CmdInfo *set = win->sendRecords();
        for (const QString &r : runs)
            if (set[r.section(':', 0, 0).toInt()].cmd != 2)
                return;
        for (const QString &r : runs) {
            CmdInfo &c = set[r.section(':', 0, 0).toInt()];
            if (step == 0) {
                c.chargingVol = 8.4;
                c.chargingCur = 1.5;
                c.endChargingCur = 0.2;
                c.dischargingVol = 5.4;
                c.dischargingCur = 5.0;
                c.func = r.section(':', 1, 1).toInt();
                c.selected = true;
                c.cmd = 0;
            }
        }
        if (step == 1) {
            win->engine()->startSelectedChannels(set, win->replyRecords(), win->channelCount());
            printf("started\n");
            fflush(stdout);
        }
        ++step;
    });
    starter.start(100);

    const int rc = app.exec();
    delete win;
    return rc;
}
