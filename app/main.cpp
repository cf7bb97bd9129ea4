#include "mainwindow.h"
#include "mqttsettings.h"
#include "platform.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTextCodec>

#include <cstdio>

int main(int argc, char *argv[])
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf-8"));
    keepSystemAwake();
    QApplication a(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    addMqttOptions(parser);
    parser.process(a);
    if (mqttOptionsGiven(parser)) {
        MqttSettings s = MqttSettings::load();
        QString error;
        if (!readMqttOptions(parser, s, &error)) {
            fprintf(stderr, "voltaryx: %s\n", qPrintable(error));
            return 2;
        }
        MqttSettings::setStartup(s);
    }
    MainWindow w;
    w.show();
    return a.exec();
}
