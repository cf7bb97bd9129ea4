/*
 * Parses the program's arguments into an action plus a working folder, debug categories and a
 * language, and writes the help and version texts. parse() builds a new QCommandLineParser on each
 * call. It adds the fixed options and any given earlier through addOptions(), and clears every
 * result before reading, so a repeated parse() keeps nothing from the last one. It stops at the
 * first problem and keeps a message for errorText(). loggingRules() turns the accepted categories
 * into Qt logging rules, and the category and language lists used for checking also fill the help
 * text.
 */
#include "commandline.h"

#include "preferences.h"

#include <QCommandLineParser>

// Short names only: parse() strips a "voltaryx." prefix before looking a name up here, and
// loggingRules() adds it back.
QStringList CommandLine::knownCategories()
{
    return {QStringLiteral("app"), QStringLiteral("link"), QStringLiteral("engine"), QStringLiteral("history"),
            QStringLiteral("reports"), QStringLiteral("service")};
}

CommandLine::Action CommandLine::parse(const QStringList &arguments)
{
    // A new parser per call, held so that parser() returns the one used by the latest parse(); the
    // options of other layers are read from it afterwards.
    last = std::make_shared<QCommandLineParser>();
    QCommandLineParser &p = *last;
    // In this mode "-debug link" is read as the long option --debug, not as the letters d, e, b, u
    // and g.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The descriptions stay empty because helpText() writes the program's own options by hand and
    // never asks the parser for help text.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    const QCommandLineOption dir({QStringLiteral("w"), QStringLiteral("workdir")}, QString(), QStringLiteral("folder"));
    const QCommandLineOption dbg({QStringLiteral("d"), QStringLiteral("debug")}, QString(), QStringLiteral("categories"));
    const QCommandLineOption language({QStringLiteral("l"), QStringLiteral("language")}, QString(), QStringLiteral("language"));
    p.addOptions({help, version, dir, dbg, language});
    p.addOptions(extra);

    // Every result is cleared first, so values from an earlier parse() cannot carry over into this
    // one.
    act = Run;
    error.clear();
    folder.clear();
    debug.clear();
    lang.clear();
    if (!p.parse(arguments)) {
        error = p.errorText();
        return act = Error;
    }
    // A positional word is checked before help and version, so "voltaryx -h extra" ends in Error,
    // not ShowHelp.
    if (!p.positionalArguments().isEmpty()) {
        error = QStringLiteral("Unexpected argument '%1'.").arg(p.positionalArguments().first());
        return act = Error;
    }
    // Help is checked before version, and both come before the checks below, so "-h -l xx" shows
    // help and does not report the language.
    if (p.isSet(help))
        return act = ShowHelp;
    if (p.isSet(version))
        return act = ShowVersion;
    if (p.isSet(dir)) {
        folder = p.value(dir);
        // "-w ''" is refused here. Leaving the option out keeps folder empty, which means the
        // current folder.
        if (folder.isEmpty()) {
            error = QStringLiteral("The working folder must not be empty.");
            return act = Error;
        }
    }
    // Each -d may be repeated and may carry a comma list. "-d link,,voltaryx.engine -d all" yields
    // link, engine and all, with the empty item skipped. Duplicates are kept as given.
    for (const QString &v : p.values(dbg)) {
        for (QString c : v.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            c = c.trimmed();
            // "voltaryx." has nine characters, so "voltaryx.engine" becomes "engine".
            if (c.startsWith(QLatin1String("voltaryx.")))
                c = c.mid(9);
            // "all" is accepted although knownCategories() does not list it; loggingRules() turns
            // it into a wildcard.
            if (c != QLatin1String("all") && !knownCategories().contains(c)) {
                error = QStringLiteral("Unknown logging category '%1'.").arg(c);
                return act = Error;
            }
            debug << c;
        }
    }
    if (p.isSet(language)) {
        lang = p.value(language);
        // Only the names in Preferences::languages() pass, and the error message lists them.
        if (!Preferences::languages().contains(lang)) {
            error = QStringLiteral("Unknown language '%1' (%2).").arg(lang, Preferences::languages().join(QStringLiteral(", ")));
            return act = Error;
        }
    }
    return act;
}

QString CommandLine::loggingRules(const QStringList &categories)
{
    // ["link", "all"] gives "voltaryx.link.debug=true\nvoltaryx.*.debug=true", and an empty list
    // gives an empty string.
    QStringList rules;
    for (const QString &c : categories) {
        if (c == QLatin1String("all"))
            rules << QStringLiteral("voltaryx.*.debug=true");
        else
            rules << QStringLiteral("voltaryx.%1.debug=true").arg(c);
    }
    return rules.join(QLatin1Char('\n'));
}

QString CommandLine::helpText() const
{
    // The other layers' options, in the same columns.
    QString more;
    // The leading newline puts a blank line between the fixed options and those of other layers.
    if (!extra.isEmpty())
        more = QStringLiteral("\n");
    for (const QCommandLineOption &o : extra) {
        QString names = QStringLiteral("  --") + o.names().join(QStringLiteral(", --"));
        if (!o.valueName().isEmpty())
            names += QStringLiteral(" <%1>").arg(o.valueName());
        // Descriptions start at column 29: 27 for the names plus two spaces. Names longer than 27
        // move their description to the next line, padded to the same column. leftJustified does
        // not cut the longer names because it does not truncate by default.
        if (names.size() > 27)
            names += QLatin1Char('\n') + QString(27, QLatin1Char(' '));
        more += names.leftJustified(27) + QStringLiteral("  ");
        more += o.description() + QLatin1Char('\n');
    }
    // %4 takes the extra options; arg() fills %1 to %4 in order from the four arguments below.
    return QStringLiteral(
               "Usage: voltaryx [options]\n"
               "Control program of the QB-RN47KT2W90 battery-cell tester.\n"
               "\n"
               "Options:\n"
               "  -w, --workdir <folder>     keep the configuration, set-ups, runs, history\n"
               "                             and logs in <folder> (created when missing);\n"
               "                             default: the current folder\n"
               "  -d, --debug <categories>   print the debug lines of these logging\n"
               "                             categories, separated by commas:\n"
               "                             %1 or all\n"
               "  -l, --language <language>  show the interface in this language for this\n"
               "                             run: %2\n"
               "  -h, --help                 print this text and exit\n"
               "  -v, --version              print the version and exit\n"
               "%4"
               "\n"
               "Environment:\n"
               "  VOLTARYX_DEBUG             categories as for --debug\n"
               "  QT_LOGGING_RULES           Qt's logging rules, e.g. voltaryx.link.debug=true\n"
               "\n"
               "Warnings and errors always reach the terminal; debug lines are off unless\n"
               "asked for. Settings (window sizes, last port, language) are remembered in\n"
               "%3.\n")
        .arg(knownCategories().join(QStringLiteral(", ")), Preferences::languages().join(QStringLiteral(", ")),
             QStringLiteral("~/.config/voltaryx/voltaryx.ini"), more);
}

QString CommandLine::versionText() const
{
    return QStringLiteral("voltaryx %1\n").arg(QLatin1String(VOLTARYX_VERSION));
}
