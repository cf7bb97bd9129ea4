/*
 * Turns the simulator's command line into a SimConfig. parseSimOptions registers every option with
 * QCommandLineParser, including one rate option per kRates entry. It then checks the values in
 * turn and stops at the first bad one, leaving a message in error. It fills a copy and assigns it
 * to cfg only at the end, so a failed parse leaves cfg untouched. A help request returns true with
 * helpText set and cfg likewise unchanged. parseChannelList reads the --cells list against the
 * channel count.
 */
#include "simconfig.h"

#include "virtualports.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace {

// Ties a fault option's name and help text to the SimFaultRates field it fills, through a pointer
// to member. One loop can then both declare all the rate options and read them.
struct RateOption
{
    const char *name;
    const char *what;
    double SimFaultRates::*field;
};

// Order matters: parseSimOptions pairs rateOptions[i] with kRates[i] by index.
const RateOption kRates[] = {
    {"drop", "drop the reply", &SimFaultRates::drop},
    {"corrupt", "change one byte of the reply", &SimFaultRates::corrupt},
    {"split", "write the reply in two pieces, 5 ms apart", &SimFaultRates::split},
    {"garbage", "send a line of random characters before the reply", &SimFaultRates::garbage},
    {"delay", "send the reply late (see --delay-ms)", &SimFaultRates::delay},
    {"silence", "go silent, answering nothing (see --silence-s)", &SimFaultRates::silence},
    {"unplug", "close the port and come back later (see --unplug-s)", &SimFaultRates::unplug},
};

// The range checks are written as negations, so a NaN, which fails every comparison, is refused.
// loOpen excludes lo itself, as for --speed, where 0 is refused. out is written only on success.
bool readDouble(const QString &text, double lo, double hi, bool loOpen, double &out)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !(v <= hi) || (loOpen ? !(v > lo) : !(v >= lo)))
        return false;
    out = v;
    return true;
}

} // namespace

// Accepts all, none, or comma-separated numbers and ranges of one or two digits, ignoring case and
// spaces. "1-3, 2,5" gives 1,2,3,5: duplicates are dropped and the first order is kept. A reversed
// range such as 3-1 fails, as do 0, a number above max and an empty item. out may then hold the
// items read before the bad one.
bool parseChannelList(const QString &text, int max, QVector<int> &out, bool &all)
{
    const QString t = text.trimmed().toLower();
    out.clear();
    all = false;
    if (t == QLatin1String("all")) {
        all = true;
        return true;
    }
    if (t == QLatin1String("none"))
        return true;
    // The pattern is anchored, so 100 or 1-2-3 fails to match.
    const QRegularExpression item(QStringLiteral("^(\\d{1,2})(?:-(\\d{1,2}))?$"));
    const QStringList parts = t.split(QLatin1Char(','));
    for (const QString &part : parts) {
        const QRegularExpressionMatch m = item.match(part.trimmed());
        if (!m.hasMatch())
            return false;
        const int a = m.captured(1).toInt();
        const int b = m.captured(2).isEmpty() ? a : m.captured(2).toInt();
        if (a < 1 || b < a || b > max)
            return false;
        for (int i = a; i <= b; ++i) {
            if (!out.contains(i))
                out << i;
        }
    }
    return true;
}

bool parseSimOptions(const QStringList &arguments, SimConfig &cfg, QString &error, QString &helpText)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Simulated QB-RN47KT2W90 battery-cell tester on a pseudo-terminal.\n"
        "The port is published as a symlink that the Voltaryx port list shows.\n"
        "Each fault rate is the chance, 0 to 1, per answered command."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    p.addOption(help);
    const QCommandLineOption channels({QStringLiteral("c"), QStringLiteral("channels")},
                                      QStringLiteral("Number of channels, 1 to 99 (default 32)."),
                                      QStringLiteral("n"), QStringLiteral("32"));
    const QCommandLineOption cells(QStringLiteral("cells"),
                                   QStringLiteral("Channels holding a cell: all, none or a list such as "
                                                  "1-8,12 (default all). An empty channel reports 0 V."),
                                   QStringLiteral("list"), QStringLiteral("all"));
    const QCommandLineOption speed({QStringLiteral("s"), QStringLiteral("speed")},
                                   QStringLiteral("Simulated seconds per real second, above 0 up to 10000 "
                                                  "(default 1)."),
                                   QStringLiteral("factor"), QStringLiteral("1"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Seed for the cells (capacity, resistance, charge) and for "
                                                 "the faults (default 1)."),
                                  QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption portDir(QStringLiteral("port-dir"),
                                     QStringLiteral("Folder to publish the port in (default %1).")
                                         .arg(virtualPortDir()),
                                     QStringLiteral("dir"));
    const QCommandLineOption portName(QStringLiteral("port-name"),
                                      QStringLiteral("Name of the published port (default voltaryx-sim)."),
                                      QStringLiteral("name"), QStringLiteral("voltaryx-sim"));
    p.addOptions({channels, cells, speed, seed, portDir, portName});
    QList<QCommandLineOption> rateOptions;
    for (const RateOption &r : kRates) {
        // Each rate defaults to 0, so a fault stays off unless it is asked for.
        rateOptions << QCommandLineOption(QString::fromLatin1(r.name),
                                          QStringLiteral("Fault: %1, at this rate (default 0).")
                                              .arg(QString::fromLatin1(r.what)),
                                          QStringLiteral("rate"), QStringLiteral("0"));
        p.addOption(rateOptions.last());
    }
    const QCommandLineOption delayMs(QStringLiteral("delay-ms"),
                                     QStringLiteral("Extra wait of a delayed reply, ms (default 500)."),
                                     QStringLiteral("ms"), QStringLiteral("500"));
    const QCommandLineOption silenceS(QStringLiteral("silence-s"),
                                      QStringLiteral("Length of a silence, seconds (default 5)."),
                                      QStringLiteral("s"), QStringLiteral("5"));
    const QCommandLineOption unplugS(QStringLiteral("unplug-s"),
                                     QStringLiteral("Time unplugged before the port comes back, seconds "
                                                    "(default 3)."),
                                     QStringLiteral("s"), QStringLiteral("3"));
    const QCommandLineOption verbose({QStringLiteral("v"), QStringLiteral("verbose")},
                                     QStringLiteral("Write every refused line and fault to the debug output."));
    const QCommandLineOption clockFaults(QStringLiteral("clock-faults"),
                                         QStringLiteral("Let the drop and split faults hit the clock echo too."));
    const QCommandLineOption hold(QStringLiteral("hold-record"),
                                  QStringLiteral("Take download requests for record NO of channel CH but never "
                                                 "answer them (NO 0: every record), to stop a download midway."),
                                  QStringLiteral("CH:NO"));
    p.addOptions({delayMs, silenceS, unplugS, verbose, clockFaults, hold});

    helpText.clear();
    // The parse fails on an unknown option or a missing value.
    if (!p.parse(arguments)) {
        error = p.errorText();
        return false;
    }
    if (p.isSet(help)) {
        helpText = p.helpText();
        return true;
    }
    // The simulator takes no positional arguments.
    if (!p.positionalArguments().isEmpty()) {
        error = QStringLiteral("unexpected argument \"%1\"").arg(p.positionalArguments().first());
        return false;
    }

    SimConfig c = cfg;
    bool ok = false;
    // toInt refuses text such as 3.5, so ok is false for it.
    c.channels = p.value(channels).toInt(&ok);
    if (!ok || c.channels < 1 || c.channels > 99) {
        error = QStringLiteral("--channels wants a number from 1 to 99, not \"%1\"").arg(p.value(channels));
        return false;
    }
    if (!parseChannelList(p.value(cells), c.channels, c.cells, c.allCells)) {
        error = QStringLiteral("--cells wants all, none or channels 1 to %1 such as 1-8,12, not \"%2\"")
                    .arg(c.channels)
                    .arg(p.value(cells));
        return false;
    }
    if (!readDouble(p.value(speed), 0.0, 10000.0, true, c.speed)) {
        error = QStringLiteral("--speed wants a factor above 0 up to 10000, not \"%1\"").arg(p.value(speed));
        return false;
    }
    // toUInt covers the full unsigned 32-bit range and refuses a negative number.
    c.seed = p.value(seed).toUInt(&ok);
    if (!ok) {
        error = QStringLiteral("--seed wants a whole number from 0 to 4294967295, not \"%1\"").arg(p.value(seed));
        return false;
    }
    // Without --port-dir, the value already in cfg stays.
    if (p.isSet(portDir))
        c.portDir = p.value(portDir);
    c.portName = p.value(portName);
    // The name must have no slash, so the link stays inside the port folder, and no leading dot.
    if (c.portName.isEmpty() || c.portName.contains(QLatin1Char('/')) || c.portName.startsWith(QLatin1Char('.'))) {
        error = QStringLiteral("--port-name wants a plain file name, not \"%1\"").arg(c.portName);
        return false;
    }
    // Each rate is read straight into its field through the pointer to member; both 0 and 1 are
    // allowed.
    for (int i = 0; i < rateOptions.size(); ++i) {
        const QString v = p.value(rateOptions.at(i));
        if (!readDouble(v, 0.0, 1.0, false, c.rates.*(kRates[i].field))) {
            error = QStringLiteral("--%1 wants a rate from 0 to 1, not \"%2\"")
                        .arg(QString::fromLatin1(kRates[i].name), v);
            return false;
        }
    }
    c.delayMs = p.value(delayMs).toInt(&ok);
    if (!ok || c.delayMs < 0 || c.delayMs > 600000) {
        error = QStringLiteral("--delay-ms wants 0 to 600000, not \"%1\"").arg(p.value(delayMs));
        return false;
    }
    if (!readDouble(p.value(silenceS), 0.0, 3600.0, false, c.silenceSeconds)) {
        error = QStringLiteral("--silence-s wants 0 to 3600 seconds, not \"%1\"").arg(p.value(silenceS));
        return false;
    }
    if (!readDouble(p.value(unplugS), 0.0, 3600.0, false, c.unplugSeconds)) {
        error = QStringLiteral("--unplug-s wants 0 to 3600 seconds, not \"%1\"").arg(p.value(unplugS));
        return false;
    }
    // The value is CH:NO, with one or two digits for CH and one to four for NO. An unmatched value
    // gives channel 0, which the range check refuses, so a bad record number gets the same
    // message. NO is then stored as it stands, anywhere from 0 to 9999.
    if (p.isSet(hold)) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^(\\d{1,2}):(\\d{1,4})$")).match(p.value(hold));
        const int holdCh = m.hasMatch() ? m.captured(1).toInt() : 0;
        if (holdCh < 1 || holdCh > c.channels) {
            error = QStringLiteral("--hold-record wants CH:NO with a channel 1 to %1 and a record 0 to 9999, not \"%2\"")
                        .arg(c.channels)
                        .arg(p.value(hold));
            return false;
        }
        c.holdChannel = holdCh;
        c.holdRecord = m.captured(2).toInt();
    }
    c.verbose = p.isSet(verbose);
    c.clockEchoFaults = p.isSet(clockFaults);
    cfg = c;
    return true;
}
