// Records a fixed set of runs through the real main window against the
// tester simulator and leaves every file the program wrote in the folder
// given on the command line. Simulated time moves only when every channel
// has been answered since the last step, so two builds that behave alike
// write the same files. The wall clock is expected to be frozen (faketime).
#include "filedialogs.h"
#include "formmakepdf.h"
#include "mainfunchandler.h"
#include "mainwindow.h"
#include "testersim.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTest>
#include <QTextStream>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int kChannels = 4;

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

bool waitFor(const std::function<bool()> &cond, int timeoutMs = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}

bool fail(const QString &what)
{
    err() << "record_runs: " << what << Qt::endl;
    return false;
}

class Recorder
{
public:
    bool run();

private:
    bool connectPort();
    bool startRun(int ch, int func);
    bool stepUntilIdle();
    bool makeReport();
    void click(QWidget *w, const char *name)
    {
        QTest::mouseClick(w->findChild<QPushButton *>(QLatin1String(name)), Qt::LeftButton);
    }

    std::unique_ptr<TesterSim> sim;
    std::unique_ptr<MainWindow> win;
    QHash<int, int> answers;
};

bool Recorder::connectPort()
{
    auto *combo = win->findChild<QComboBox *>(QStringLiteral("comboBox_serialNum"));
    click(win.get(), "pushButton_refresh");
    if (!waitFor([&] { return combo->findText(sim->portPath()) >= 0; }))
        return fail(QStringLiteral("the simulator's port is not listed"));
    combo->setCurrentIndex(combo->findText(sim->portPath()));
    click(win.get(), "pushButton_connect");
    return waitFor([&] { return win->isPortOpen(); }) || fail(QStringLiteral("port not opened"));
}

// The set-up and START of the console, written into the send record.
bool Recorder::startRun(int ch, int func)
{
    CmdInfo &s = win->sendRecords()[ch];
    if (!waitFor([&] { return s.cmd == 2; }))
        return fail(QStringLiteral("channel %1 never idle").arg(ch));
    s.chargingVol = 8.4;
    s.chargingCur = 1.5;
    s.endChargingCur = 0.2;
    s.dischargingVol = 5.4;
    s.dischargingCur = 1.5;
    s.func = func;
    s.selected = true;
    s.cmd = 0;
    if (!waitFor([&] { return s.cmd == 2; }))
        return fail(QStringLiteral("channel %1 parameters not echoed").arg(ch));
    win->engine()->startSelectedChannels(win->sendRecords(), win->replyRecords(), win->channelCount());
    if (!waitFor([&] { return win->engine()->isRunOpen(ch) && win->replyRecords()[ch].state == 1; }))
        return fail(QStringLiteral("channel %1 did not start").arg(ch));
    return true;
}

// Moves simulated time on only after every channel has answered twice, so
// each build sees the same states; ends when every run is stored.
bool Recorder::stepUntilIdle()
{
    auto allAnswered = [&] {
        for (int ch = 1; ch <= kChannels; ++ch)
            if (answers.value(ch) < 2)
                return false;
        return true;
    };
    auto running = [&] {
        for (int ch = 1; ch <= kChannels; ++ch)
            if (sim->device().slot(ch)->state() == 1)
                return true;
        return false;
    };
    for (int i = 0; i < 2000 && running(); ++i) {
        answers.clear();
        if (!waitFor(allAnswered))
            return fail(QStringLiteral("channels stopped answering"));
        win->sysTimeHandler();
        sim->advance(30);
    }
    if (running())
        return fail(QStringLiteral("runs did not end"));
    return waitFor([&] {
        for (int ch = 1; ch <= kChannels; ++ch)
            if (win->engine()->isRunOpen(ch) || win->sendRecords()[ch].cmd != 2)
                return false;
        return true;
    }) || fail(QStringLiteral("downloads did not finish"));
}

bool Recorder::makeReport()
{
    click(win.get(), "pushButton_dataOutput");
    auto *report = win->findChild<FormMakePDF *>();
    if (!report)
        return fail(QStringLiteral("no report window"));
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("zq_pdf/report"));
    FileDialogs::saveFileHook() = [path](const QString &, const QString &, const QString &) { return path; };
    click(report, "pushButton_outputPdf");
    FileDialogs::saveFileHook() = nullptr;
    click(report, "pushButton_cancel");
    return QFileInfo::exists(path + QStringLiteral(".pdf")) || fail(QStringLiteral("no PDF written"));
}

bool Recorder::run()
{
    QFile cfg(QStringLiteral("zqconfig.txt"));
    if (!cfg.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write zqconfig.txt"));
    cfg.write(QStringLiteral("MAX_CHANNEL-%1;SPEED-00030").arg(kChannels, 3, 10, QLatin1Char('0')).toLatin1());
    cfg.close();

    SimConfig c;
    c.channels = kChannels;
    c.manualClock = true;
    c.seed = 7;
    c.portName = QStringLiteral("record-runs-%1").arg(QCoreApplication::applicationPid());
    sim.reset(new TesterSim(c));
    QString error;
    if (!sim->start(&error))
        return fail(error);
    QObject::connect(sim.get(), &TesterSim::commandAnswered, [this](int ch, int) { ++answers[ch]; });
    // Charge, discharge, cycle and balance side by side. The cells are set
    // before the first poll, so every reply before a start is the same.
    const struct { int ch, func; double soc; } runs[] = {{1, 1, 0.8}, {2, 2, 0.3}, {3, 3, 0.9}, {4, 10, 0.5}};
    for (const auto &r : runs)
        sim->device().slot(r.ch)->setSoc(r.soc);

    win.reset(new MainWindow);
    win->show();
    if (!connectPort())
        return false;
    win->engine()->logStart();

    for (const auto &r : runs)
        if (!startRun(r.ch, r.func))
            return false;
    if (!stepUntilIdle() || !makeReport())
        return false;
    win->engine()->logStop();
    click(win.get(), "pushButton_disconnect");
    waitFor([&] { return !win->isPortOpen(); });
    win.reset();
    sim->shutdown();
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Qt 5's offscreen platform picks a 12 pt font where Qt 6's and every
    // desktop's pick Sans Serif 9 pt; the report's text follows it.
    QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
    if (argc != 2) {
        err() << "usage: record_runs <empty folder>" << Qt::endl;
        return 2;
    }
    if (!QDir().mkpath(QString::fromLocal8Bit(argv[1])) || !QDir::setCurrent(QString::fromLocal8Bit(argv[1])))
        return fail(QStringLiteral("cannot use the folder")), 1;
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    return Recorder().run() ? 0 : 1;
}
