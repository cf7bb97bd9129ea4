/*
 * Gives a test class a simulator in a fresh temporary working folder. openSim makes that folder
 * current, starts a manually clocked TesterSim that publishes its port under ports/, prepares the
 * reply records and opens the port. closeSim tears these down in reverse.
 */
#ifndef VOLTARYX_TEST_SIMFIXTURE_H
#define VOLTARYX_TEST_SIMFIXTURE_H

#include "simport.h"
#include "testersim.h"

#include <QDir>
#include <QObject>
#include <QScopedPointer>
#include <QTemporaryDir>

#include <vector>

// A manually clocked simulator in a fresh working folder, publishing its
// port there, with the program's end of the line open.
class SimFixture : public QObject
{
protected:
    bool openSim(SimConfig cfg, QString *why)
    {
        dir.reset(new QTemporaryDir);
        if (!dir->isValid() || !QDir::setCurrent(dir->path())) {
            *why = QStringLiteral("no working folder");
            return false;
        }
        cfg.manualClock = true;
        cfg.portDir = dir->filePath(QStringLiteral("ports"));
        sim.reset(new TesterSim(cfg));
        if (!sim->start(why))
            return false;
        // Records are rebuilt on every open, so each simulator starts with a fresh array of
        // kRecordCount entries.
        recs = replyRecords();
        if (!port.open(sim->portPath())) {
            *why = QStringLiteral("cannot open %1").arg(sim->portPath());
            return false;
        }
        return true;
    }

    void closeSim()
    {
        // Teardown runs in the reverse of openSim: the port first, then the simulator, then the
        // folder it worked in.
        port.close();
        sim.reset();
        dir.reset();
    }

    QScopedPointer<QTemporaryDir> dir;
    QScopedPointer<TesterSim> sim;
    SimPort port;
    std::vector<CmdInfo> recs;
};

#endif
