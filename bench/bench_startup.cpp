// Start-up to the first painted main window with 99 channels configured,
// the way main() starts the program. Each start is a fresh process (cold
// fonts, styles and plug-ins, as the operator meets them); the parent
// starts it several times and also times each from process start to the
// painted window.
//   bench_startup [starts]          (default 7)
// Under a real display: QT_QPA_PLATFORM=xcb xvfb-run -a bench_startup
#include "mainwindow.h"
#include "preferences.h"
#include "windowgeometry.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>
#include <QTextStream>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The GUI thread's own time: what the start costs, apart from what the
// machine's other work adds to the wall time.
double threadCpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

class PaintSeen : public QObject
{
public:
    bool seen = false;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            seen = true;
        return false;
    }
};

int startOnce(int argc, char **argv, const QString &dir)
{
    QDir::setCurrent(dir);
    QElapsedTimer clock;
    clock.start();
    const double cpu0 = threadCpuMs();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf-8"));
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    Preferences::installTranslation();
    WindowGeometryKeeper geometry;
    app.installEventFilter(&geometry);
    const double appMs = clock.nsecsElapsed() / 1e6;
    MainWindow w;
    const double builtMs = clock.nsecsElapsed() / 1e6;
    PaintSeen paint;
    w.installEventFilter(&paint);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w, 10000))
        return 1;
    const double exposedMs = clock.nsecsElapsed() / 1e6;
    // The first paint of the whole window, children included.
    while (!paint.seen && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double paintedMs = clock.nsecsElapsed() / 1e6;
    std::printf("painted %.1f app %.1f window %.1f exposed %.1f cpu %.1f tiles %d\n", paintedMs, appMs,
                builtMs - appMs, exposedMs, threadCpuMs() - cpu0, int(w.channelCount()));
    std::fflush(stdout);
    return paint.seen ? 0 : 1;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && qstrcmp(argv[1], "--once") == 0)
        return startOnce(argc, argv, QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    const int starts = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 7;
    QTemporaryDir dir;
    {
        QFile f(dir.filePath(QStringLiteral("zqconfig.txt")));
        f.open(QIODevice::WriteOnly);
        f.write("MAX_CHANNEL-099;SPEED-00050");
    }
    QTextStream out(stdout);
    std::vector<double> inProcess, fromExec, windowMs, cpuMs;
    for (int i = 0; i < starts; ++i) {
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--once"), dir.path()});
        if (!p.waitForReadyRead(20000)) {
            out << "start " << i + 1 << ": no window (" << p.readAllStandardError() << ")\n";
            return 1;
        }
        const double execMs = t.nsecsElapsed() / 1e6;
        const QByteArray line = p.readLine().trimmed();
        p.waitForFinished(20000);
        const QList<QByteArray> f = line.split(' ');
        if (f.size() < 12 || f.at(0) != "painted") {
            out << "start " << i + 1 << ": " << line << "\n";
            return 1;
        }
        inProcess.push_back(f.at(1).toDouble());
        windowMs.push_back(f.at(5).toDouble());
        cpuMs.push_back(f.at(9).toDouble());
        fromExec.push_back(execMs);
        out << "start " << i + 1 << ": " << line << " ms; from process start " << QString::number(execMs, 'f', 1)
            << " ms\n";
    }
    out << "99 channels, " << qgetenv("QT_QPA_PLATFORM") << ": median to the painted window "
        << QString::number(median(inProcess), 'f', 1) << " ms in the process (building the window "
        << QString::number(median(windowMs), 'f', 1) << " ms; GUI thread CPU "
        << QString::number(median(cpuMs), 'f', 1) << " ms), " << QString::number(median(fromExec), 'f', 1)
        << " ms from process start\n";
    return 0;
}
