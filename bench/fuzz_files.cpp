// libFuzzer target for the work-file readers: the configuration, the run
// directory, a channel data file, the DIY and professional files and the DIY
// names. The first byte picks the file, the rest is its content; the
// engine then reads it (and, where the program would, writes after it).
//
// Runs in a working directory on tmpfs when there is one: every rewrite
// syncs, and a sync there costs nothing.
#include "mainfunchandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTextCodec>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

const char *const kFiles[] = {"./zqconfig.txt",          "./w_data/zqdata000.txt", "./w_data/zqdata005.txt",
                              "./w_work/zqdiy05.txt",    "./w_work/zqprofession005.txt",
                              "./w_work/zqdiyNames.txt"};

MainFuncHandler *engine = nullptr;
QString freshDirectory;

void check(bool ok)
{
    if (!ok)
        abort();
}

void writeBytes(const char *path, const uint8_t *data, size_t size)
{
    QFile f(QString::fromLatin1(path));
    check(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(reinterpret_cast<const char *>(data), qint64(size));
}

void reset()
{
    // Files set aside by the previous input, and its data files.
    for (const char *folder : {".", "w_data"}) {
        QDir dir(QString::fromLatin1(folder));
        for (const QString &name : dir.entryList({QStringLiteral("*.txt.*")}, QDir::Files))
            dir.remove(name);
    }
    QFile::remove(QStringLiteral("./w_data/zqdata005.txt"));
    QFile f(QStringLiteral("./w_data/zqdata000.txt"));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(freshDirectory.toLatin1());
}

CmdInfo record(int func)
{
    CmdInfo r;
    r.ch = 5;
    r.func = func;
    r.chargingVol = 8.4;
    r.chargingCur = 1.5;
    r.dischargingVol = 5.4;
    r.dischargingCur = 1.5;
    r.diySteps[0].chargingVol = 8.4;
    return r;
}

void saveRun(int records)
{
    for (int i = 1; i <= records; ++i) {
        CmdInfo r = record(FuncCharge);
        r.recNo = quint16(i);
        r.recMainFunc = 1;
        r.recSubFunc = 1;
        r.recCap = 1.25;
        r.recLast = i == records;
        r.startTime = 1700000000;
        r.workTime = 60;
        WorkData w;
        engine->makeWorkData(r, w);
        engine->saveWorkData(5, w);
    }
}

void checkHistory()
{
    for (const HistoryRecord &h : engine->loadHistory(5)) {
        check(h.runNo >= 0);
        for (const DevWorkData &d : h.devWorkData)
            check(d.recMinute <= 65535);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    const QString shm = QStringLiteral("/dev/shm");
    static QTemporaryDir dir(QDir(shm).exists() ? shm + QStringLiteral("/fuzz_files-XXXXXX")
                                                : QDir::tempPath() + QStringLiteral("/fuzz_files-XXXXXX"));
    QDir::setCurrent(dir.path());
    engine = new MainFuncHandler;
    for (int ch = 1; ch <= kMaxChannel; ++ch)
        freshDirectory += QStringLiteral("+CH%1").arg(ch, 3, 10, QLatin1Char('0'));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int kind = data[0] % 6;
    reset();
    writeBytes(kFiles[kind], data + 1, size - 1);
    engine->takeNotices();

    switch (kind) {
    case 0: {
        engine->initFiles();
        // A start leaves a configuration that reads back.
        const int count = engine->getMaxChannel();
        check(count >= 0 && count <= kMaxChannel);
        engine->getSerialSpeed();
        engine->setSerialSpeed(60);
        check(engine->getSerialSpeed() == 60);
        break;
    }
    case 1: {
        engine->initFiles();
        for (int ch : {1, 5, 42, kMaxChannel})
            engine->isRunOpen(ch);
        CmdInfo set[kRecordCount];
        CmdInfo dev[kRecordCount];
        for (int ch = 0; ch < kRecordCount; ++ch)
            dev[ch].state = 0;
        engine->checkRunEnd(kMaxChannel, set, dev);
        // A run opened on whatever the directory holds closes again.
        if (engine->openRunHeader(5, record(FuncCycle))) {
            check(engine->isRunOpen(5));
            saveRun(2);
            check(!engine->isRunOpen(5));
        }
        break;
    }
    case 2: {
        checkHistory();
        engine->lastRecordIndex(5);
        if (!QFile::exists(QStringLiteral("./w_data/zqdata005.txt")))
            writeBytes(kFiles[2], data + 1, size - 1);
        // A new run on top of whatever the file holds reads back first.
        check(engine->openRunHeader(5, record(FuncCharge)));
        saveRun(1 + int(size % 3));
        const QList<HistoryRecord> h = engine->loadHistory(5);
        check(!h.isEmpty() && h.first().startTimeText.size() == 19);
        break;
    }
    case 3: {
        CmdInfo recs[kRecordCount];
        for (int fn = 4; fn <= 6; ++fn) {
            DiyStepInfo b;
            engine->readDiyFunction(5, fn, b);
        }
        engine->loadDiyFunctions(5, recs);
        // What is saved reads back equal.
        CmdInfo r = record(FuncDiy2);
        r.diySteps[0].diyFunc = 5;
        r.diySteps[0].cycleTimes = 3;
        engine->diySaveEnabled = true;
        if (engine->saveDiyData(r, 5)) {
            DiyStepInfo back;
            check(engine->readDiyFunction(5, 5, back));
            check(MainFuncHandler::diyStepEqual(back, r.diySteps[0]));
        }
        break;
    }
    case 4: {
        CmdInfo recs[kRecordCount];
        engine->loadProfessionData(5, recs);
        break;
    }
    case 5: {
        QString names[3];
        engine->loadDiyNames(names);
        for (const QString &n : names) {
            check(n.size() <= MainFuncHandler::kDiyNameLimit);
            for (const QChar c : n)
                check(c.unicode() >= 0x20);
        }
        // Run headers built with those names still read back.
        check(engine->openRunHeader(5, record(FuncDiy1 + int(size % 3))));
        saveRun(1);
        checkHistory();
        break;
    }
    }
    return 0;
}
