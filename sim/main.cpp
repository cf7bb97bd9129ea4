/*
 * Starts the simulated tester as a console program. It parses the options and prints either help
 * or an error. It then routes SIGINT, SIGTERM and SIGHUP through a socket pair into the Qt event
 * loop, so a signal quits the loop in the normal way. The loop runs only after TesterSim has
 * started, and shutdown follows the loop so the sim is torn down before the process exits.
 */
#include "simconfig.h"
#include "testersim.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler writes to end 1 and the notifier reads end 0; both stay -1 until socketpair succeeds
// in main.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    // Only async-signal-safe work here; the loop does the rest.
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &c, 1);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("voltaryx-sim"));

    SimConfig cfg;
    QString error;
    QString help;
    // Exit code 2 marks bad options, and code 1 marks a failure to set up signals or the sim.
    if (!parseSimOptions(QCoreApplication::arguments(), cfg, error, help)) {
        QTextStream(stderr) << "voltaryx-sim: " << error << "\nTry voltaryx-sim --help.\n";
        return 2;
    }
    if (!help.isEmpty()) {
        QTextStream(stdout) << help;
        return 0;
    }
    QLoggingCategory::setFilterRules(cfg.verbose ? QStringLiteral("voltaryx.sim.debug=true")
                                                 : QStringLiteral("voltaryx.sim.debug=false"));

    // SIGINT and SIGTERM end the event loop, so the port link is removed.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        QTextStream(stderr) << "voltaryx-sim: cannot set up signal handling\n";
        return 1;
    }
    // Made only after socketpair succeeds, because it watches the read end. Reading the byte
    // empties the pipe so the notifier does not fire again.
    QSocketNotifier signalNote(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNote, &QSocketNotifier::activated, &app, [] {
        char c = 0;
        [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &c, 1);
        QCoreApplication::quit();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);

    TesterSim sim(cfg);
    if (!sim.start(&error)) {
        QTextStream(stderr) << "voltaryx-sim: " << error << '\n';
        return 1;
    }
    QTextStream(stdout) << "voltaryx-sim: " << cfg.channels << " channels on " << sim.portPath() << " ("
                        << sim.slavePath() << "), speed " << cfg.speed << ", seed " << cfg.seed << '\n';

    const int rc = app.exec();
    // Runs after the loop has quit for any reason, so a signal still tears the sim down before the
    // process exits.
    sim.shutdown();
    return rc;
}
