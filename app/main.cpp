/*
 * Starts the program and parses the command line before any Qt application exists, so help,
 * version and usage errors print and exit with CommandLine's exit codes without needing a display.
 * Debug categories come from --debug and from VOLTARYX_DEBUG, which is parsed as if it followed
 * --debug, and are merged into logging filter rules. The program then enters the working folder
 * and merges the MQTT options into the stored settings. Only after that does it create the
 * application, translation, geometry keeper and main window.
 */
#include "commandline.h"
#include "mainwindow.h"
#include "mqttsettings.h"
#include "platform.h"
#include "preferences.h"
#include "windowgeometry.h"

#include <QApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QTextCodec>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Arguments are decoded with the local 8-bit codec, because the locale codec is switched to
    // UTF-8 only later.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // Before the application: --help needs no display and makes no folder.
    CommandLine cli;
    cli.addOptions(mqttOptions());
    switch (cli.parse(args)) {
    case CommandLine::ShowHelp:
        QTextStream(stdout) << cli.helpText();
        return CommandLine::kExitOk;
    case CommandLine::ShowVersion:
        QTextStream(stdout) << cli.versionText();
        return CommandLine::kExitOk;
    case CommandLine::Error:
        QTextStream(stderr) << "voltaryx: " << cli.errorText() << "\nTry voltaryx --help.\n";
        return CommandLine::kExitUsage;
    case CommandLine::Run:
        break;
    }

    QStringList debug = cli.debugCategories();
    const QString fromEnv = qEnvironmentVariable("VOLTARYX_DEBUG");
    if (!fromEnv.isEmpty()) {
        // A second parser reuses the program name, so a bad variable value only prints a warning
        // and the start goes on.
        CommandLine envCli;
        if (envCli.parse({args.first(), QStringLiteral("--debug"), fromEnv}) == CommandLine::Run)
            debug << envCli.debugCategories();
        else
            QTextStream(stderr) << "voltaryx: VOLTARYX_DEBUG: " << envCli.errorText() << "\n";
    }
    if (!debug.isEmpty())
        QLoggingCategory::setFilterRules(CommandLine::loggingRules(debug));

    if (!cli.workDir().isEmpty()) {
        // The folder is created if it is missing. A failure to create it or to enter it exits with
        // status 1, not the usage code.
        if (!QDir().mkpath(cli.workDir()) || !QDir::setCurrent(cli.workDir())) {
            QTextStream(stderr) << "voltaryx: cannot use the working folder " << cli.workDir() << "\n";
            return 1;
        }
    }

    // The publisher's settings file is below the working folder.
    if (mqttOptionsGiven(cli.parser())) {
        MqttSettings s = MqttSettings::load();
        QString error;
        if (!readMqttOptions(cli.parser(), s, &error)) {
            QTextStream(stderr) << "voltaryx: " << error << "\n";
            return CommandLine::kExitUsage;
        }
        MqttSettings::setStartup(s);
    }

    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf-8"));
    keepSystemAwake();
    QApplication a(argc, argv);
    Preferences::installTranslation(cli.language());
    WindowGeometryKeeper geometry;
    a.installEventFilter(&geometry);
    MainWindow w;
    w.show();
    return a.exec();
}
