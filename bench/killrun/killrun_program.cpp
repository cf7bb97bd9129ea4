// The program as the kill test runs it: the real main window, engine and
// writer thread, joined to the simulator's port, with an operator who keeps
// every idle channel busy. "run" starts runs until it is killed; "drain"
// starts none and ends (0) once every run the tester finished is stored.
#include "fileoperate.h"
#include "mainfunchandler.h"
#include "mainwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\nqt.*=false"));
    const QStringList args = app.arguments();
    if (args.size() != 4 || (args.at(3) != QLatin1String("run") && args.at(3) != QLatin1String("drain"))) {
        std::fprintf(stderr, "usage: killrun_program <workdir> <port> run|drain\n");
        return 2;
    }
    QDir::setCurrent(args.at(1));
    const QString port = args.at(2);
    const bool drain = args.at(3) == QLatin1String("drain");

    MainWindow w;
    w.show();
    auto *combo = w.findChild<QComboBox *>(QStringLiteral("comboBox_serialNum"));
    w.findChild<QPushButton *>(QStringLiteral("pushButton_refresh"))->click();
    QElapsedTimer listing;
    listing.start();
    while (combo->findText(port) < 0 && listing.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (combo->findText(port) < 0) {
        std::fprintf(stderr, "port not listed: %s\n", qPrintable(port));
        return 3;
    }
    combo->setCurrentIndex(combo->findText(port));
    w.findChild<QPushButton *>(QStringLiteral("pushButton_connect"))->click();

    const int count = w.channelCount();
    CmdInfo *set = w.sendRecords();
    CmdInfo *dev = w.replyRecords();
    MainFuncHandler *engine = w.engine();
    int starting = 0; // the channel whose set-up is under way
    QElapsedTimer clock;
    clock.start();

    auto idle = [&](int ch) {
        return set[ch].cmd == 2 && dev[ch].state == 0 && dev[ch].connectCnt != 0 && !engine->isDownloadOwed(ch)
            && !engine->isRunOpen(ch);
    };
    QTimer operatorTick;
    QObject::connect(&operatorTick, &QTimer::timeout, [&] {
        if (!w.isPortOpen())
            return;
        for (int ch = 1; ch <= count; ++ch)
            if (set[ch].cmd == 7)
                return; // read-back after the connection
        if (drain) {
            bool done = clock.elapsed() > 3000;
            for (int ch = 1; ch <= count && done; ++ch)
                done = idle(ch);
            if (done) {
                FileOperate::settle();
                app.exit(0);
            }
            return;
        }
        if (starting) {
            CmdInfo &s = set[starting];
            if (s.cmd != 2)
                return; // the set-up is still being echoed
            for (int ch = 1; ch <= count; ++ch)
                set[ch].selected = ch == starting;
            engine->startSelectedChannels(set, dev, count);
            set[starting].selected = false;
            starting = 0;
            return;
        }
        for (int ch = 1; ch <= count; ++ch) {
            if (!idle(ch))
                continue;
            CmdInfo &s = set[ch];
            s.chargingVol = 8.4;
            s.chargingCur = 1.5;
            s.endChargingCur = 0.2;
            s.dischargingVol = 5.4;
            s.dischargingCur = 1.5;
            // A full cell is discharged and an empty one charged, so that no
            // run ends as soon as it starts.
            s.func = quint8(dev[ch].vol > 7.0 ? 2 : 1);
            s.cmd = 0;
            starting = ch;
            return;
        }
    });
    operatorTick.start(50);
    QTimer::singleShot(drain ? 300000 : 3600000, &app, [&] { app.exit(4); });
    return app.exec();
}
