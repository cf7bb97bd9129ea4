#ifndef VOLTARYX_COMMANDLINE_H
#define VOLTARYX_COMMANDLINE_H

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <memory>

// The program's command line. Parsed before the application object exists,
// so that --help and --version need neither a display nor a working folder.
class CommandLine
{
public:
    enum Action { Run, ShowHelp, ShowVersion, Error };

    // Exit codes of the actions that end the program at once.
    static constexpr int kExitOk = 0;
    static constexpr int kExitUsage = 2;

    // Options of other layers (the MQTT publisher) join the parser here,
    // before parse(); their help follows the program's own.
    void addOptions(const QList<QCommandLineOption> &options) { extra += options; }
    // The parser of the last parse(), for reading those options.
    const QCommandLineParser &parser() const { return *last; }

    Action parse(const QStringList &arguments);

    Action action() const { return act; }
    QString errorText() const { return error; }
    QString helpText() const;
    QString versionText() const;

    // Folder the program keeps its files in; empty for the current one.
    QString workDir() const { return folder; }
    // Logging categories asked for on the command line, short or full
    // names ("link", "voltaryx.engine", "all").
    QStringList debugCategories() const { return debug; }
    // Language asked for on the command line; empty for the remembered one.
    QString language() const { return lang; }

    // Logging rules that turn on the debug output of the given categories;
    // empty when none are given.
    static QString loggingRules(const QStringList &categories);
    static QStringList knownCategories();

private:
    Action act = Run;
    QList<QCommandLineOption> extra;
    std::shared_ptr<QCommandLineParser> last = std::make_shared<QCommandLineParser>();
    QString error;
    QString folder;
    QStringList debug;
    QString lang;
};

#endif
