#ifndef VOLTARYX_SIMCONFIG_H
#define VOLTARYX_SIMCONFIG_H

#include <QString>
#include <QStringList>
#include <QVector>

// Faults of the line, each drawn per accepted command with its own rate.
enum class SimFault { Drop, Corrupt, Split, Garbage, Delay, Silence, Unplug };
constexpr int kSimFaultCount = 7;

struct SimFaultRates
{
    double drop = 0.0;
    double corrupt = 0.0;
    double split = 0.0;
    double garbage = 0.0;
    double delay = 0.0;
    double silence = 0.0;
    double unplug = 0.0;
};

struct SimConfig
{
    int channels = 32;
    QVector<int> cells;      // channels holding a cell
    bool allCells = true;    // cells is ignored while this is set
    double speed = 1.0;      // simulated seconds per real second
    quint32 seed = 1;
    QString portDir;         // empty: the folder the program lists
    QString portName = QStringLiteral("voltaryx-sim");
    bool manualClock = false; // time moves only by TesterSim::advance()
    double byteTimeMs = 10.0 * 1000.0 / 57600.0; // 8N1 at 57600 baud
    SimFaultRates rates;
    int delayMs = 500;
    double silenceSeconds = 5.0;
    double unplugSeconds = 3.0;
    int splitGapMs = 5;
    bool verbose = false;
    bool clockEchoFaults = false; // drop and split hit the clock echo too
    int holdChannel = 0;          // download requests of this channel go unanswered
    int holdRecord = 0;           // that record (0: every record)

    bool hasCell(int channel) const { return allCells || cells.contains(channel); }
};

// Reads the command line of voltaryx-sim into cfg. False with a message
// in error for a bad option or value; helpText is set when --help or
// --version was asked for (the caller prints it and exits).
bool parseSimOptions(const QStringList &arguments, SimConfig &cfg, QString &error, QString &helpText);

// "1-8,12,20-22" or "all" or "none" into a list of channel numbers 1..max.
bool parseChannelList(const QString &text, int max, QVector<int> &out, bool &all);

#endif
