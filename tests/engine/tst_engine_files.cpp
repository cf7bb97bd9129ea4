/*
 * Checks the files MainFuncHandler keeps in its working directory: what building an engine
 * creates, keeps, repairs or sets aside, and what the configuration, DIY entry, professional
 * set-up and DIY name calls read and write. Each test makes a WorkDir before its engine, because
 * the constructor writes its files relative to the current directory. Problems the engine meets
 * are gathered as notices, and the tests drain them with takeNotices and compare level and wording
 * word for word. The later tests cover oversized and binary inputs, leftover temporaries and
 * symbolic links in place of files.
 */
#include "mainfunchandler.h"
#include "enginetest.h"

namespace {

// Three comma-led entries, DIY01 to DIY03, each holding twelve bracketed fields in the order
// sampleBlock fills them: function, cycle flag, cycle count, sleep time, replenish flag, replenish
// voltage, cycle order, then charge voltage, charge current, end current, discharge voltage and
// discharge current. The first field is 4, 5 or 6, the function numbers readDiyFunction accepts.
const QString kDefaultDiy = QStringLiteral(
    ",DIY01[4][1][    1][    1][0][ 0.000][12][ 8.400][ 1.50][ 0.20][ 5.400][ 1.50]"
    ",DIY02[5][1][    1][    1][0][ 0.000][12][11.200][ 1.50][ 0.20][ 7.200][ 1.50]"
    ",DIY03[6][1][    1][    1][0][ 0.000][12][16.800][ 1.50][ 0.20][10.800][ 1.50]");
// The field order, shown by professionRoundTrip, is function, balance voltage, charge voltage,
// charge current, discharge voltage, discharge current and end current, zero-padded to fixed
// widths.
const QString kDefaultProfession = QStringLiteral(",01,00.000,08.400,01.50,05.400,01.50,00.20");
// sampleBlock as saveDiyData writes it under function 5: counts are right-aligned in five places,
// voltages have three decimals and currents two.
const QString kEntry2 = QStringLiteral("DIY02[5][1][12345][   30][1][ 3.700][21][ 4.200][ 2.50][ 0.10][ 2.750][ 3.00]");

// Every field differs from the default DIY02 entry, so a round trip that compares equal shows each
// field was both written and read.
DiyStepInfo sampleBlock()
{
    DiyStepInfo d;
    d.diyFunc = 5;
    d.cycleEnable = true;
    d.cycleTimes = 12345;
    d.sleepTime = 30;
    d.replenishEnable = true;
    d.replenishVol = 3.7;
    d.cycleOrder = 21;
    d.chargingVol = 4.2;
    d.chargingCur = 2.5;
    d.endChargingCur = 0.1;
    d.dischargingVol = 2.75;
    d.dischargingCur = 3.0;
    return d;
}

} // namespace

class TestEngineFiles : public QObject
{
    Q_OBJECT
private slots:
    void defaultFiles_data();
    void defaultFiles();
    void existingFilesKept();
    void runDirectoryRebuilt_data();
    void runDirectoryRebuilt();

    void configRead_data();
    void configRead();
    void configWrite();

    void diySaveIntoMissingFile();
    void diySaveRoundTrip();
    void diySaveRefused_data();
    void diySaveRefused();
    void diyReadMalformed_data();
    void diyReadMalformed();
    void diySaveIntoGarbledFile_data();
    void diySaveIntoGarbledFile();

    void professionRoundTrip();
    void professionMissingOrGarbled();

    void diyNamesDefaultAndSave();
    void diyNamesRefused_data();
    void diyNamesRefused();
    void diyNamesShortFile();

    void configRepaired_data();
    void configRepaired();
    void staleTemporariesRemoved_data();
    void staleTemporariesRemoved();
    void oversizedInputsRefused();
    void longAndBinaryDiyNames();
    void neverWrittenThroughLinks_data();
    void neverWrittenThroughLinks();
};

namespace {

// Unlike readText this keeps the raw bytes, so binary or NUL content compares exactly.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

// The defaults are 32 channels and a 50 ms period; DIY files are numbered 00 to 99 and
// professional files 000 to 099, so number 100 is never made.
void TestEngineFiles::defaultFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("config") << "./zqconfig.txt" << "MAX_CHANNEL-032;SPEED-00050";
    QTest::newRow("diy 00") << "./w_work/zqdiy00.txt" << kDefaultDiy;
    QTest::newRow("diy 07") << "./w_work/zqdiy07.txt" << kDefaultDiy;
    QTest::newRow("diy 99") << "./w_work/zqdiy99.txt" << kDefaultDiy;
    QTest::newRow("profession 000") << "./w_work/zqprofession000.txt" << kDefaultProfession;
    QTest::newRow("profession 099") << "./w_work/zqprofession099.txt" << kDefaultProfession;
    QTest::newRow("no diy 100") << "./w_work/zqdiy100.txt" << "<missing>";
    QTest::newRow("no profession 100") << "./w_work/zqprofession100.txt" << "<missing>";
    QTest::newRow("no names yet") << "./w_work/zqdiyNames.txt" << "<missing>";
}

void TestEngineFiles::defaultFiles()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    // The engine is built inside the temporary directory, so every default file lands there.
    WorkDir wd;
    MainFuncHandler engine;
    QCOMPARE(readText(path), expected);

    for (const char *folder : {"w_data", "w_log", "w_work"})
        QVERIFY(QFileInfo(QString::fromLatin1(folder)).isDir());
    const QString dir = readText(QStringLiteral("./w_data/zqdata000.txt"));
    // The run directory holds the tag +CHnnn for channels 1 to 99, six characters each, so 99 × 6
    // = 594 characters in all.
    QCOMPARE(dir.size(), 99 * 6);
    QVERIFY(dir.startsWith(QStringLiteral("+CH001+CH002+CH003+")));
    QVERIFY(dir.endsWith(QStringLiteral("+CH098+CH099")));
    QVERIFY(dir.contains(QStringLiteral("+CH056+CH057+CH058+")));
    // Index 0 of dataFileNames is the run directory itself; the data and log names share one
    // three-digit pattern in different folders.
    QCOMPARE(engine.dataFileNames[0], QStringLiteral("./w_data/zqdata000.txt"));
    QCOMPARE(engine.dataFileNames[7], QStringLiteral("./w_data/zqdata007.txt"));
    QCOMPARE(engine.diyFileNames[7], QStringLiteral("./w_work/zqdiy07.txt"));
    QCOMPARE(engine.professionFileNames[99], QStringLiteral("./w_work/zqprofession099.txt"));
    QCOMPARE(engine.logFileNames[12], QStringLiteral("./w_log/zqdata012.txt"));
    // The names file is only named here; defaultFiles expects it absent until loadDiyNames is
    // called.
    QCOMPARE(engine.diyNamesFileName, QStringLiteral("./w_work/zqdiyNames.txt"));
    QVERIFY(!engine.logEnabled);
    QVERIFY(!engine.diySaveEnabled);
}

// Files that are already valid are left byte for byte, and a run header found in the directory
// reopens that channel's run.
void TestEngineFiles::existingFilesKept()
{
    WorkDir wd;
    QDir().mkpath(QStringLiteral("w_work"));
    QDir().mkpath(QStringLiteral("w_data"));
    writeText(QStringLiteral("./zqconfig.txt"), QStringLiteral("MAX_CHANNEL-010;SPEED-00100"));
    writeText(QStringLiteral("./w_work/zqdiy03.txt"), QStringLiteral(",x"));
    writeText(QStringLiteral("./w_work/zqprofession003.txt"), QStringLiteral(",y"));
    QString dir;
    // Channel 5's tag is followed by header fields, which marks its run as open; every other
    // channel has the bare tag.
    for (int ch = 1; ch <= 99; ++ch)
        dir += ch == 5 ? QStringLiteral("+CH005,MAX100CUR002,04.200,01.50,02.750,02.00,充电,2024-03-09 14:05:30")
                       : QStringLiteral("+CH%1").arg(ch, 3, 10, QLatin1Char('0'));
    writeText(QStringLiteral("./w_data/zqdata000.txt"), dir);

    MainFuncHandler engine;
    QCOMPARE(readText(QStringLiteral("./zqconfig.txt")), QStringLiteral("MAX_CHANNEL-010;SPEED-00100"));
    QCOMPARE(readText(QStringLiteral("./w_work/zqdiy03.txt")), QStringLiteral(",x"));
    QCOMPARE(readText(QStringLiteral("./w_work/zqprofession003.txt")), QStringLiteral(",y"));
    QCOMPARE(readText(QStringLiteral("./w_data/zqdata000.txt")), dir);
    QVERIFY(engine.isRunOpen(5));
    QVERIFY(!engine.isRunOpen(6));
}

void TestEngineFiles::runDirectoryRebuilt_data()
{
    QTest::addColumn<int>("missing");
    QTest::newRow("first") << 1;
    QTest::newRow("57") << 57;
    QTest::newRow("last") << 99;
}

// One channel's tag is left out, which makes the directory invalid even though the remaining tags
// are in order.
void TestEngineFiles::runDirectoryRebuilt()
{
    QFETCH(int, missing);
    WorkDir wd;
    QDir().mkpath(QStringLiteral("w_data"));
    QString dir;
    for (int ch = 1; ch <= 99; ++ch) {
        if (ch == missing)
            continue;
        dir += ch == 5 ? QStringLiteral("+CH005,MAX100CUR002,04.200,01.50,02.750,02.00,充电,2024-03-09 14:05:30")
                       : QStringLiteral("+CH%1").arg(ch, 3, 10, QLatin1Char('0'));
    }
    writeText(QStringLiteral("./w_data/zqdata000.txt"), dir);

    // The constructor writes a fresh directory, renames the old one with a .damaged- suffix and
    // raises a single warning notice that names the kept copy.
    MainFuncHandler engine;
    QString fresh;
    for (int ch = 1; ch <= 99; ++ch)
        fresh += QStringLiteral("+CH%1").arg(ch, 3, 10, QLatin1Char('0'));
    QCOMPARE(readText(QStringLiteral("./w_data/zqdata000.txt")), fresh);
    // The header on channel 5 is gone with the old directory, so its run no longer counts as open.
    QVERIFY(!engine.isRunOpen(5));
    // The old file, with its open run headers, is kept beside it.
    const QStringList kept = QDir(QStringLiteral("w_data")).entryList({QStringLiteral("zqdata000.txt.damaged-*")});
    QCOMPARE(kept.size(), 1);
    QCOMPARE(readText(QStringLiteral("w_data/") + kept.first()), dir);
    const QList<MainFuncHandler::Notice> notices = engine.takeNotices();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().level, QStringLiteral("warning"));
    QCOMPARE(notices.first().message, QStringLiteral("run directory ./w_data/zqdata000.txt was damaged and has been "
                                                     "rebuilt; the old one is kept as ./w_data/") + kept.first());
}

// Counts above 99 read as 99, while the period is not clamped and keeps its low 16 bits: 99999 −
// 65536 = 34463. A missing key, text that does not convert or a negative value reads as 0.
void TestEngineFiles::configRead_data()
{
    QTest::addColumn<QString>("content"); // "<none>": no file
    QTest::addColumn<int>("maxChannel");
    QTest::addColumn<int>("speed");
    QTest::newRow("default") << "MAX_CHANNEL-032;SPEED-00050" << 32 << 50;
    QTest::newRow("150 clamps") << "MAX_CHANNEL-150;SPEED-00050" << 99 << 50;
    QTest::newRow("300 clamps") << "MAX_CHANNEL-300;SPEED-00200" << 99 << 200;
    QTest::newRow("period not clamped") << "MAX_CHANNEL-001;SPEED-00010" << 1 << 10;
    QTest::newRow("period keeps its low 16 bits") << "MAX_CHANNEL-005;SPEED-99999" << 5 << 34463;
    QTest::newRow("no period key") << "MAX_CHANNEL-012" << 12 << 0;
    QTest::newRow("not numbers") << "MAX_CHANNEL-abc;SPEED-x1234" << 0 << 0;
    QTest::newRow("negative") << "MAX_CHANNEL--12;SPEED--0050" << 0 << 0;
    QTest::newRow("garbage") << "hello" << 0 << 0;
    QTest::newRow("empty") << "" << 0 << 0;
    QTest::newRow("missing") << "<none>" << 0 << 0;
}

// The file is written after the engine is built, so the getters report what the file holds at the
// time of the call, not what the constructor saw.
void TestEngineFiles::configRead()
{
    QFETCH(QString, content);
    QFETCH(int, maxChannel);
    QFETCH(int, speed);
    WorkDir wd;
    MainFuncHandler engine;
    if (content == QLatin1String("<none>"))
        QVERIFY(QFile::remove(QStringLiteral("./zqconfig.txt")));
    else
        writeText(QStringLiteral("./zqconfig.txt"), content);
    QCOMPARE(int(engine.getMaxChannel()), maxChannel);
    QCOMPARE(int(engine.getSerialSpeed()), speed);
    // Reading a missing configuration does not write a new one.
    if (content == QLatin1String("<none>"))
        QVERIFY(!QFile::exists(QStringLiteral("./zqconfig.txt")));
}

// Each setter rewrites both keys, taking the other value from what the file holds at that moment.
void TestEngineFiles::configWrite()
{
    WorkDir wd;
    MainFuncHandler engine;
    const QString path = QStringLiteral("./zqconfig.txt");
    // The count is written zero-padded to three digits and the period to five.
    QVERIFY(engine.setMaxChannel(7));
    QCOMPARE(readText(path), QStringLiteral("MAX_CHANNEL-007;SPEED-00050"));
    QVERIFY(engine.setSerialSpeed(250));
    QCOMPARE(readText(path), QStringLiteral("MAX_CHANNEL-007;SPEED-00250"));
    QVERIFY(engine.setSerialSpeed(65000));
    QCOMPARE(engine.getSerialSpeed(), quint16(65000));

    // The count is carried over as stored, without the read clamp.
    writeText(path, QStringLiteral("MAX_CHANNEL-150;SPEED-00050"));
    QVERIFY(engine.setSerialSpeed(60));
    QCOMPARE(readText(path), QStringLiteral("MAX_CHANNEL-150;SPEED-00060"));
    // Values kept are taken as their field types hold them.
    writeText(path, QStringLiteral("MAX_CHANNEL-999;SPEED-00050"));
    QVERIFY(engine.setSerialSpeed(40));
    QCOMPARE(readText(path), QStringLiteral("MAX_CHANNEL-231;SPEED-00040"));
    writeText(path, QStringLiteral("MAX_CHANNEL-005;SPEED-99999"));
    QVERIFY(engine.setMaxChannel(16));
    QCOMPARE(readText(path), QStringLiteral("MAX_CHANNEL-016;SPEED-34463"));

    // With an empty file both setters refuse and write nothing, so no defaults appear.
    writeText(path, QString());
    QVERIFY(!engine.setMaxChannel(3));
    QVERIFY(!engine.setSerialSpeed(80));
    QCOMPARE(readText(path), QString());
}

// Saving into a missing file builds one with bare DIY01 and DIY03 tags around the new entry.
void TestEngineFiles::diySaveIntoMissingFile()
{
    WorkDir wd;
    MainFuncHandler engine;
    const QString path = QStringLiteral("./w_work/zqdiy12.txt");
    QVERIFY(QFile::remove(path));
    CmdInfo rec;
    rec.ch = 12;
    rec.diySteps[0] = sampleBlock();
    engine.diySaveEnabled = true;
    // The second argument chooses the slot: function 5 is DIY02. The block comes from diySteps[0].
    QVERIFY(engine.saveDiyData(rec, 5));
    QCOMPARE(readText(path), QStringLiteral(",DIY01,") + kEntry2 + QStringLiteral(",DIY03"));
    // A successful save clears diySaveEnabled, so each save needs the flag set again.
    QVERIFY(!engine.diySaveEnabled);

    DiyStepInfo block;
    // The bare tags have no fields, so functions 4 and 6 do not read.
    QVERIFY(!engine.readDiyFunction(12, 4, block));
    QVERIFY(!engine.readDiyFunction(12, 6, block));
    QVERIFY(engine.readDiyFunction(12, 5, block));
    QVERIFY(MainFuncHandler::diyStepEqual(block, sampleBlock()));
}

void TestEngineFiles::diySaveRoundTrip()
{
    WorkDir wd;
    MainFuncHandler engine;
    CmdInfo rec;
    // Channel 0 saves into zqdiy00.txt; only DIY02 is replaced, and DIY01 and DIY03 stay exactly
    // as written by default.
    rec.ch = 0; // the template of the "all" selection
    rec.diySteps[0] = sampleBlock();
    engine.diySaveEnabled = true;
    QVERIFY(engine.saveDiyData(rec, 5));
    const QStringList parts = kDefaultDiy.split(QLatin1Char(','));
    QCOMPARE(readText(QStringLiteral("./w_work/zqdiy00.txt")),
             QStringLiteral(",") + parts.at(1) + QStringLiteral(",") + kEntry2 + QStringLiteral(",") + parts.at(3));

    // The default entries read back as written.
    DiyStepInfo d;
    QVERIFY(engine.readDiyFunction(0, 6, d));
    QCOMPARE(int(d.diyFunc), 6);
    QVERIFY(d.cycleEnable);
    QCOMPARE(int(d.cycleTimes), 1);
    QCOMPARE(int(d.sleepTime), 1);
    QVERIFY(!d.replenishEnable);
    QCOMPARE(int(d.cycleOrder), 12);
    QCOMPARE(d.chargingVol, 16.8);
    QCOMPARE(d.chargingCur, 1.5);
    QCOMPARE(d.endChargingCur, 0.2);
    QCOMPARE(d.dischargingVol, 10.8);
    QCOMPARE(d.dischargingCur, 1.5);

    // The stored tag follows the function the entry is filed under.
    rec.diySteps[0].diyFunc = 4;
    engine.diySaveEnabled = true;
    QVERIFY(engine.saveDiyData(rec, 6));
    QVERIFY(engine.readDiyFunction(0, 6, d));
    QCOMPARE(int(d.diyFunc), 6);
    QVERIFY(readText(QStringLiteral("./w_work/zqdiy00.txt")).endsWith(QStringLiteral(",DIY03[6]") + kEntry2.mid(8)));
}

// Functions outside 4 to 6, channel 100, a cleared flag and an empty file are each refused. The
// flag stays as it was on refusal, since only a successful save clears it.
void TestEngineFiles::diySaveRefused_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("which");
    QTest::addColumn<int>("ch");
    QTest::addColumn<QString>("content"); // "<keep>": default file
    QTest::addColumn<bool>("stillEnabled");
    QTest::newRow("not enabled") << false << 5 << 3 << "<keep>" << false;
    QTest::newRow("function 3") << true << 3 << 3 << "<keep>" << true;
    QTest::newRow("function 7") << true << 7 << 3 << "<keep>" << true;
    QTest::newRow("channel 100") << true << 5 << 100 << "<keep>" << true;
    QTest::newRow("empty file") << true << 5 << 3 << "" << true;
}

void TestEngineFiles::diySaveRefused()
{
    QFETCH(bool, enabled);
    QFETCH(int, which);
    QFETCH(int, ch);
    QFETCH(QString, content);
    QFETCH(bool, stillEnabled);
    WorkDir wd;
    MainFuncHandler engine;
    const QString path = QStringLiteral("./w_work/zqdiy03.txt");
    if (content != QLatin1String("<keep>"))
        writeText(path, content);
    CmdInfo rec;
    rec.ch = static_cast<quint16>(ch);
    rec.diySteps[0] = sampleBlock();
    engine.diySaveEnabled = enabled;
    QVERIFY(!engine.saveDiyData(rec, which));
    QCOMPARE(engine.diySaveEnabled, stillEnabled);
    if (content == QLatin1String("<keep>"))
        QCOMPARE(readText(path), kDefaultDiy);
    else
        QVERIFY(!QFile::exists(path)); // an empty DIY file is dropped
    // A refused save for channel 100 creates no file.
    QVERIFY(!QFile::exists(QStringLiteral("./w_work/zqdiy100.txt")));
}

// The reader accepts spaces inside brackets and unpadded numbers, but each entry must carry all
// twelve fields within itself. In the next-entry row the first DIY02 has two fields and the read
// fails instead of going on to the complete entry after it. A count of 70000 exceeds 16 bits and
// -1 is negative, so both are refused.
void TestEngineFiles::diyReadMalformed_data()
{
    QTest::addColumn<QString>("content"); // "<none>": no file
    QTest::addColumn<int>("fn");
    QTest::addColumn<bool>("ok");
    const QString good = QStringLiteral(",DIY01,") + kEntry2 + QStringLiteral(",DIY03");
    QTest::newRow("well formed") << good << 5 << true;
    QTest::newRow("extra spaces") << QStringLiteral("DIY02[ 5 ][1][12345][30][1][3.7][21][4.2][2.5][0.1][2.75][3]")
                                  << 5 << true;
    QTest::newRow("bare tag") << good << 4 << false;
    QTest::newRow("function 7") << good << 7 << false;
    QTest::newRow("function 3") << good << 3 << false;
    QTest::newRow("truncated") << QStringLiteral(",DIY01,DIY02[5][1][12345][   30][1]") << 5 << false;
    QTest::newRow("truncated in bracket") << QStringLiteral(",DIY02[5][1][123") << 5 << false;
    QTest::newRow("next entry not borrowed")
        << QStringLiteral(",DIY02[5][1],") + kEntry2 << 5 << false;
    QTest::newRow("not a number") << QString(kEntry2).replace(QStringLiteral("[ 4.200]"), QStringLiteral("[ 4.2x0]"))
                                  << 5 << false;
    QTest::newRow("count out of range")
        << QString(kEntry2).replace(QStringLiteral("[12345]"), QStringLiteral("[70000]")) << 5 << false;
    QTest::newRow("negative count") << QString(kEntry2).replace(QStringLiteral("[12345]"), QStringLiteral("[   -1]"))
                                    << 5 << false;
    QTest::newRow("empty brackets") << QStringLiteral("DIY02[][][][][][][][][][][][]") << 5 << false;
    QTest::newRow("empty file") << QString() << 5 << false;
    QTest::newRow("missing file") << QStringLiteral("<none>") << 5 << false;
}

void TestEngineFiles::diyReadMalformed()
{
    QFETCH(QString, content);
    QFETCH(int, fn);
    QFETCH(bool, ok);
    WorkDir wd;
    MainFuncHandler engine;
    const QString path = QStringLiteral("./w_work/zqdiy09.txt");
    if (content == QLatin1String("<none>"))
        QVERIFY(QFile::remove(path));
    else
        writeText(path, content);
    // The name and a field are preset to show what a read leaves alone.
    DiyStepInfo block;
    block.diyName = QStringLiteral("keep");
    block.chargingVol = 1.25;
    const DiyStepInfo before = block;
    QCOMPARE(engine.readDiyFunction(9, fn, block), ok);
    // The name is not touched even by a successful read, and a failed read leaves every field as
    // it was.
    QCOMPARE(block.diyName, QStringLiteral("keep"));
    if (ok)
        QVERIFY(MainFuncHandler::diyStepEqual(block, sampleBlock()));
    else
        QVERIFY(MainFuncHandler::diyStepEqual(block, before));
}

// Whatever the file held, the entry saved is the entry read back.
void TestEngineFiles::diySaveIntoGarbledFile_data()
{
    QTest::addColumn<QByteArray>("content");
    // Found by fuzz_files: the leading comma lost, so positions and tags disagree.
    QTest::newRow("fuzz d0dce945") << QByteArray::fromBase64("AQAAADAxWzRdWzFdWyAgICAxXVsgICAgMV1bMF1bIDAuMDAwXVsxMl1bIDguNDAwXVsgMS41MF1bIDAuMjBdWyA1LjQwMF1bIDEuNTBdLERJWTAyWzVdWzFdWyAgICAxXVsgGyAgMV1bN11bIDAuMDAwXVsxMl1bMTEuMjAwXVsgMS41MF1bIDAAODBdWyA3LjIwMF1bIDEuNTBdLERJWTAzWzZdWzFdWyAgICAxXVsgICAgMV1bMF1bIDAuMDAwXVsxMl1bMTYuODAwXVsgMS41MF1bIDAuMjBdWzEwLjgwMF1bIDEuNTBd");
    // Without the leading comma the first tag does not begin with a separator.
    QTest::newRow("no leading comma") << kDefaultDiy.mid(1).toUtf8();
    // Two DIY02 entries: an old full one first, then the default one.
    QTest::newRow("stale entry first") << (QStringLiteral(",") + kEntry2 + kDefaultDiy).toUtf8();
    // A complete DIY02 entry sits inside DIY01's text, with no comma before it.
    QTest::newRow("tag inside garbage") << QByteArray(",DIY01[4]xDIY02[5][1][1][1][0][1][12][1][1][1][1][1],DIY02,DIY03");
    QTest::newRow("only separators") << QByteArray(",,,,,,");
}

// However the file is laid out, the save succeeds, the read returns the saved block and the new
// entry is followed by the third slot's tag.
void TestEngineFiles::diySaveIntoGarbledFile()
{
    QFETCH(QByteArray, content);
    WorkDir wd;
    MainFuncHandler engine;
    writeBytes(QStringLiteral("./w_work/zqdiy05.txt"), content);
    CmdInfo r;
    r.ch = 5;
    r.diySteps[0] = sampleBlock();
    engine.diySaveEnabled = true;
    QVERIFY(engine.saveDiyData(r, 5));
    DiyStepInfo back;
    QVERIFY(engine.readDiyFunction(5, 5, back));
    QVERIFY(MainFuncHandler::diyStepEqual(back, sampleBlock()));
    QVERIFY(readText(QStringLiteral("./w_work/zqdiy05.txt")).contains(QStringLiteral(",") + kEntry2 + QStringLiteral(",DIY03")));
}

void TestEngineFiles::professionRoundTrip()
{
    WorkDir wd;
    MainFuncHandler engine;
    CmdInfo rec;
    rec.func = 10;
    rec.balanceVol = 3.65;
    rec.chargingVol = 4.2;
    rec.chargingCur = 2.5;
    rec.dischargingVol = 12.75;
    rec.dischargingCur = 0.05;
    rec.endChargingCur = 0.1;
    // 12.75 is written as 12.750 and 0.05 as 00.05; number 4 writes zqprofession004.txt.
    QVERIFY(engine.saveProfessionData(rec, 4));
    QCOMPARE(readText(QStringLiteral("./w_work/zqprofession004.txt")),
             QStringLiteral(",10,03.650,04.200,02.50,12.750,00.05,00.10"));

    auto records = makeRecords();
    // The values go into records[n] for number n; the other records are not touched.
    engine.loadProfessionData(4, records.get());
    const CmdInfo &r = records[4];
    QCOMPARE(r.func, 10);
    QCOMPARE(r.balanceVol, 3.65);
    QCOMPARE(r.chargingVol, 4.2);
    QCOMPARE(r.chargingCur, 2.5);
    QCOMPARE(r.dischargingVol, 12.75);
    QCOMPARE(r.dischargingCur, 0.05);
    QCOMPARE(r.endChargingCur, 0.1);

    // The default file reads as its values.
    engine.loadProfessionData(0, records.get());
    QCOMPARE(records[0].func, 1);
    QCOMPARE(records[0].chargingVol, 8.4);
    QCOMPARE(records[0].endChargingCur, 0.2);

    // Number 100 is refused and no file is made for it.
    QVERIFY(!engine.saveProfessionData(rec, 100));
    QVERIFY(!QFile::exists(QStringLiteral("./w_work/zqprofession100.txt")));
}

void TestEngineFiles::professionMissingOrGarbled()
{
    WorkDir wd;
    MainFuncHandler engine;
    auto records = makeRecords();
    QVERIFY(QFile::remove(QStringLiteral("./w_work/zqprofession006.txt")));
    records[6].func = 3;
    records[6].chargingVol = 9.0;
    records[6].balanceVol = 9.0;
    // With no file the record is reset rather than kept: function 1 and zero voltages.
    engine.loadProfessionData(6, records.get());
    QCOMPARE(records[6].func, 1);
    QCOMPARE(records[6].chargingVol, 0.0);
    QCOMPARE(records[6].balanceVol, 0.0);

    // Fields that do not convert keep their value; missing fields are no harm.
    writeText(QStringLiteral("./w_work/zqprofession007.txt"), QStringLiteral(",xx,03.000,abc"));
    records[7].func = 2;
    records[7].chargingVol = 5.5;
    records[7].dischargingCur = 1.0;
    engine.loadProfessionData(7, records.get());
    // xx does not convert, so the function stays 2; 03.000 converts, so the balance voltage
    // becomes 3.0; abc leaves the charge voltage at 5.5, and the missing discharge current stays
    // 1.0.
    QCOMPARE(records[7].func, 2);
    QCOMPARE(records[7].balanceVol, 3.0);
    QCOMPARE(records[7].chargingVol, 5.5);
    QCOMPARE(records[7].dischargingCur, 1.0);

    // Numbers outside 0 to 99 are ignored and the records keep their values.
    engine.loadProfessionData(100, records.get()); // ignored, no crash
    engine.loadProfessionData(-1, records.get());
}

void TestEngineFiles::diyNamesDefaultAndSave()
{
    WorkDir wd;
    MainFuncHandler engine;
    const QString path = QStringLiteral("./w_work/zqdiyNames.txt");
    QString names[3];
    // Loading with no file writes the three default names, each led by a caret, and fills the
    // array.
    engine.loadDiyNames(names);
    QCOMPARE(readText(path), QStringLiteral("^自定义 06^自定义 08^自定义 012"));
    QCOMPARE(names[0], QStringLiteral("自定义 06"));
    QCOMPARE(names[1], QStringLiteral("自定义 08"));
    QCOMPARE(names[2], QStringLiteral("自定义 012"));

    // An empty name is stored as nothing between carets; %1 and brackets are kept literally.
    const QString fresh[3] = {QString(), QStringLiteral("慢充 %1"), QStringLiteral("Fast[2]")};
    QVERIFY(engine.saveDiyNames(fresh));
    QCOMPARE(readText(path), QStringLiteral("^^慢充 %1^Fast[2]"));
    // A successful save also updates the engine's own diyNames.
    QCOMPARE(engine.diyNames[1], fresh[1]);

    // A second engine reading the same file gets the same three names back.
    MainFuncHandler other;
    QString back[3];
    other.loadDiyNames(back);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(back[i], fresh[i]);
        QCOMPARE(other.diyNames[i], fresh[i]);
    }
}

// Caret, comma, plus, slash and line ends are refused, as is any name over 40 characters.
void TestEngineFiles::diyNamesRefused_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::newRow("caret") << 0 << "a^b";
    QTest::newRow("comma") << 1 << "fast,slow";
    QTest::newRow("plus") << 2 << "+10%";
    QTest::newRow("slash") << 0 << "1/2";
    QTest::newRow("line end") << 2 << "a\nb";
    QTest::newRow("too long") << 1 << QString(41, QLatin1Char('x'));
}

void TestEngineFiles::diyNamesRefused()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    WorkDir wd;
    MainFuncHandler engine;
    QString names[3];
    engine.loadDiyNames(names);
    const QString before = readText(QStringLiteral("./w_work/zqdiyNames.txt"));
    QVERIFY(!MainFuncHandler::isValidDiyName(name));
    QString fresh[3] = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    fresh[index] = name;
    // Names are checked before anything is written, so one bad name leaves the file and diyNames
    // unchanged.
    QVERIFY(!engine.saveDiyNames(fresh));
    QCOMPARE(readText(QStringLiteral("./w_work/zqdiyNames.txt")), before);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(engine.diyNames[i], names[i]);
}

void TestEngineFiles::diyNamesShortFile()
{
    WorkDir wd;
    MainFuncHandler engine;
    writeText(QStringLiteral("./w_work/zqdiyNames.txt"), QStringLiteral("^only one"));
    QString names[3];
    // Names the file lacks keep the defaults for their places.
    engine.loadDiyNames(names);
    QCOMPARE(names[0], QStringLiteral("only one"));
    QCOMPARE(names[1], QStringLiteral("自定义 08"));
    QCOMPARE(names[2], QStringLiteral("自定义 012"));
}

// Empty content is rewritten but not kept, since there is nothing to keep. A count of 150 still
// counts as valid because the clamp applies only on read. Content over kSmallFileLimit is refused,
// rewritten and kept.
void TestEngineFiles::configRepaired_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("repaired");
    QTest::addColumn<bool>("kept"); // the old file set aside
    QTest::newRow("valid") << QByteArray("MAX_CHANNEL-010;SPEED-00100") << false << false;
    QTest::newRow("count above 99 is still valid") << QByteArray("MAX_CHANNEL-150;SPEED-00100") << false << false;
    QTest::newRow("empty") << QByteArray() << true << false;
    QTest::newRow("zero bytes") << QByteArray(27, '\0') << true << true;
    QTest::newRow("garbage") << QByteArray("hello") << true << true;
    QTest::newRow("not numbers") << QByteArray("MAX_CHANNEL-abc;SPEED-x1234") << true << true;
    QTest::newRow("no period") << QByteArray("MAX_CHANNEL-012") << true << true;
    QTest::newRow("binary") << QByteArray("\xff\xfe\x01MAX_CHANNEL-\x02") << true << true;
    QTest::newRow("oversized") << QByteArray("MAX_CHANNEL-010;SPEED-00100") + QByteArray(100000, ' ') << true << true;
}

void TestEngineFiles::configRepaired()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, repaired);
    QFETCH(bool, kept);
    WorkDir wd;
    writeBytes(QStringLiteral("./zqconfig.txt"), content);
    MainFuncHandler engine;
    QCOMPARE(fileBytes(QStringLiteral("./zqconfig.txt")), repaired ? QByteArray("MAX_CHANNEL-032;SPEED-00050") : content);
    const QStringList aside = QDir().entryList({QStringLiteral("zqconfig.txt.damaged-*")});
    QCOMPARE(aside.size(), kept ? 1 : 0);
    if (kept)
        QCOMPARE(fileBytes(aside.first()), content);
    QList<MainFuncHandler::Notice> notices = engine.takeNotices();
    // An oversized file produces its too-large notice before the repair notice.
    if (content.size() > MainFuncHandler::kSmallFileLimit)
        notices.removeFirst(); // the refusal to read it
    QCOMPARE(notices.size(), repaired ? 1 : 0);
    if (repaired) {
        QCOMPARE(notices.first().level, QStringLiteral("warning"));
        QString message = QStringLiteral("configuration file ./zqconfig.txt was empty or damaged and has been rewritten "
                                         "with the defaults (32 channels, 50 ms)");
        if (kept)
            message += QStringLiteral("; the old one is kept as ./") + aside.first();
        QCOMPARE(notices.first().message, message);
        QCOMPARE(int(engine.getMaxChannel()), 32);
        QCOMPARE(int(engine.getSerialSpeed()), 50);
    }
}

// A kill during a rewrite leaves "<file>~voltaryx-tmp-XXXXXX" beside the
// file; the next start removes it and nothing else, least of all the
// operator's own copies.
void TestEngineFiles::staleTemporariesRemoved_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("removed");
    // Only names ending in the temporary mark followed by six more characters, and built from one
    // of the engine's own file names in its own folder, are removed.
    QTest::newRow("own temporary of a data file") << "w_data/zqdata005.txt~voltaryx-tmp-x1Y2z3" << true;
    QTest::newRow("own temporary of the directory") << "w_data/zqdata000.txt~voltaryx-tmp-qwerty" << true;
    QTest::newRow("own temporary of the configuration") << "zqconfig.txt~voltaryx-tmp-AbC123" << true;
    QTest::newRow("own temporary of a DIY file") << "w_work/zqdiy07.txt~voltaryx-tmp-QWErty" << true;
    QTest::newRow("own temporary of a professional file") << "w_work/zqprofession012.txt~voltaryx-tmp-aaaaaa" << true;
    QTest::newRow("own temporary of the names file") << "w_work/zqdiyNames.txt~voltaryx-tmp-Zz9Zz9" << true;
    QTest::newRow(".backup") << "w_data/zqdata005.txt.backup" << false;
    QTest::newRow(".Backup") << "w_data/zqdata005.txt.Backup" << false;
    QTest::newRow(".orig01") << "zqconfig.txt.orig01" << false;
    QTest::newRow("six letters after a dot") << "w_work/zqdiy07.txt.QWErty" << false;
    // A further suffix after the mark keeps the file.
    QTest::newRow("copy of an own temporary") << "w_data/zqdata005.txt~voltaryx-tmp-abcdef.backup" << false;
    QTest::newRow("own mark, short tail") << "w_data/zqdata005.txt~voltaryx-tmp-abc" << false;
    QTest::newRow("own mark, other file") << "w_data/other.txt~voltaryx-tmp-abcdef" << false;
    QTest::newRow("own mark, near name") << "w_data/zqdata5.txt~voltaryx-tmp-abcdef" << false;
    // The same name in w_log is not covered.
    QTest::newRow("own mark, log folder") << "w_log/zqdata005.txt~voltaryx-tmp-abcdef" << false;
    QTest::newRow("set aside") << "w_data/zqdata005.txt.unreadable-20261212-212530" << false;
    QTest::newRow("leftovers kept") << "w_data/zqdata005.txt.leftover-20261212-212530" << false;
    QTest::newRow("other file") << "notes.txt" << false;
}

void TestEngineFiles::staleTemporariesRemoved()
{
    QFETCH(QString, name);
    QFETCH(bool, removed);
    WorkDir wd;
    QDir().mkpath(QStringLiteral("w_data"));
    QDir().mkpath(QStringLiteral("w_work"));
    QDir().mkpath(QStringLiteral("w_log"));
    // The window's engine came first; its rewrite of a file may be under way
    // when a window starts an engine of its own.
    static const bool first = [] { MainFuncHandler e; return true; }();
    Q_UNUSED(first);
    // The default set-up files exist already: each row starts one engine
    // without writing two hundred files.
    for (int i = 0; i < 100; ++i) {
        writeText(QStringLiteral("w_work/zqdiy%1.txt").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral(",DIY01"));
        writeText(QStringLiteral("w_work/zqprofession%1.txt").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral(",01"));
    }
    // This temporary is left one second in the future and must survive, while the row's file is an
    // hour old.
    const QString fresh = QStringLiteral("w_data/zqdata006.txt~voltaryx-tmp-Fresh1");
    for (const QString &p : {name, fresh}) {
        writeText(p, QStringLiteral("x"));
        QFile f(p);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QDateTime when = QDateTime::currentDateTime().addSecs(p == fresh ? 1 : -3600);
        QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    // The stale file must be gone and the fresh one kept.
    MainFuncHandler engine;
    QCOMPARE(QFile::exists(name), !removed);
    QVERIFY(QFile::exists(fresh));

    // A rewrite leaves nothing of its own behind.
    QVERIFY(engine.fileOperate.writeAll(QStringLiteral("+CH001"), QStringLiteral("w_data/zqdata007.txt")));
    QVERIFY(QDir(QStringLiteral("w_data")).entryList({QStringLiteral("zqdata007.txt*")}, QDir::Files)
            == QStringList{QStringLiteral("zqdata007.txt")});
}

void TestEngineFiles::oversizedInputsRefused()
{
    WorkDir wd;
    QDir().mkpath(QStringLiteral("w_data"));
    QDir().mkpath(QStringLiteral("w_work"));
    // The small files are one byte over kSmallFileLimit; the directory is kRunDirectoryLimit plus
    // signs followed by one tag, so it too is over its limit.
    const QByteArray big(int(MainFuncHandler::kSmallFileLimit) + 1, '^');
    const QByteArray dir = QByteArray(int(MainFuncHandler::kRunDirectoryLimit), '+') + "+CH001";
    writeBytes(QStringLiteral("./w_work/zqdiyNames.txt"), big);
    writeBytes(QStringLiteral("./w_work/zqdiy03.txt"), big);
    writeBytes(QStringLiteral("./w_work/zqprofession003.txt"), big);
    writeBytes(QStringLiteral("./w_data/zqdata000.txt"), dir);
    MainFuncHandler engine;

    // The run directory is rebuilt, the old one set aside whole.
    QVERIFY(fileBytes(QStringLiteral("./w_data/zqdata000.txt")).startsWith("+CH001+CH002+"));
    const QStringList aside = QDir(QStringLiteral("w_data")).entryList({QStringLiteral("zqdata000.txt.damaged-*")});
    QCOMPARE(aside.size(), 1);
    QCOMPARE(fileBytes(QStringLiteral("w_data/") + aside.first()), dir);

    QString names[3];
    engine.loadDiyNames(names);
    // A names file that is too large gives the defaults and is not rewritten.
    QCOMPARE(names[0], QStringLiteral("自定义 06"));
    QCOMPARE(names[2], QStringLiteral("自定义 012"));
    DiyStepInfo block;
    QVERIFY(!engine.readDiyFunction(3, 4, block));
    auto records = makeRecords();
    records[3].func = 7;
    engine.loadProfessionData(3, records.get());
    // A profession file that is too large loads as a missing one would, with function 1.
    QCOMPARE(records[3].func, 1);
    engine.diySaveEnabled = true;
    records[3].diySteps[0] = block;
    // The save is refused too, and it adds no second notice for zqdiy03.txt.
    QVERIFY(!engine.saveDiyData(records[3], 4));

    // Every refused file is left as it was, and named once on the information line.
    for (const char *p : {"./w_work/zqdiyNames.txt", "./w_work/zqdiy03.txt", "./w_work/zqprofession003.txt"})
        QCOMPARE(fileBytes(QString::fromLatin1(p)), big);
    QStringList messages;
    for (const MainFuncHandler::Notice &n : engine.takeNotices())
        messages << n.level + QLatin1Char(' ') + n.message;
    const QString tooLarge = QStringLiteral("error %1 is too large (%2 bytes) and was not read; the file is left as it is");
    QCOMPARE(messages, QStringList({QStringLiteral("warning run directory ./w_data/zqdata000.txt was damaged and has "
                                                   "been rebuilt; the old one is kept as ./w_data/")
                                        + aside.first(),
                                    tooLarge.arg(QStringLiteral("./w_work/zqdiyNames.txt")).arg(big.size()),
                                    tooLarge.arg(QStringLiteral("./w_work/zqdiy03.txt")).arg(big.size()),
                                    tooLarge.arg(QStringLiteral("./w_work/zqprofession003.txt")).arg(big.size())}));
}

void TestEngineFiles::longAndBinaryDiyNames()
{
    WorkDir wd;
    MainFuncHandler engine;
    // Fifty copies of one non-Latin character, to check that the bound counts characters, not
    // bytes.
    const QString long50 = QString(50, QChar(0x81EA));
    writeText(QStringLiteral("./w_work/zqdiyNames.txt"),
              QStringLiteral("^") + long50 + QStringLiteral("^a\r\nb\tc^") + QString(40, QLatin1Char('z')));
    const QByteArray before = fileBytes(QStringLiteral("./w_work/zqdiyNames.txt"));
    QString names[3];
    engine.loadDiyNames(names);
    // The first name is cut to 40 characters; CR, LF and tab are dropped from the second, giving
    // abc; exactly 40 characters pass unchanged.
    QCOMPARE(names[0], long50.left(40));
    QCOMPARE(names[1], QStringLiteral("abc"));
    QCOMPARE(names[2], QString(40, QLatin1Char('z')));
    QCOMPARE(engine.diyNames[0], names[0]);
    // Loading does not rewrite the file, and only the shortening raises a notice, not the dropped
    // control characters.
    QCOMPARE(fileBytes(QStringLiteral("./w_work/zqdiyNames.txt")), before);
    const QList<MainFuncHandler::Notice> notices = engine.takeNotices();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().message, QStringLiteral("a DIY name in ./w_work/zqdiyNames.txt is longer than 40 "
                                                     "characters and is used shortened"));
    // Names are stored only within the bound.
    QString fresh[3] = {QString(41, QLatin1Char('n')), QStringLiteral("b"), QStringLiteral("c")};
    // 41 characters are refused on save; 40 are accepted.
    QVERIFY(!engine.saveDiyNames(fresh));
    fresh[0].chop(1);
    QVERIFY(engine.saveDiyNames(fresh));
}

// A work file or log replaced by a symbolic link (existing or dangling)
// is refused: its target, wherever it is, stays as it was or unmade.
void TestEngineFiles::neverWrittenThroughLinks_data()
{
    QTest::addColumn<bool>("dangling");
    QTest::addColumn<bool>("append");
    QTest::newRow("rewrite, link to a file") << false << false;
    QTest::newRow("rewrite, dangling link") << true << false;
    QTest::newRow("append, link to a file") << false << true;
    QTest::newRow("append, dangling link") << true << true;
}

void TestEngineFiles::neverWrittenThroughLinks()
{
    QFETCH(bool, dangling);
    QFETCH(bool, append);
    WorkDir wd;
    QDir().mkpath(QStringLiteral("w_work"));
    QDir().mkpath(QStringLiteral("outside"));
    writeBytes(QStringLiteral("outside/victim.txt"), "precious");
    // In the dangling case the link points to a path that does not exist yet.
    const QString to = QDir::current().absoluteFilePath(dangling ? QStringLiteral("outside/made.txt") : QStringLiteral("outside/victim.txt"));
    const QString path = QStringLiteral("./w_work/zqprofession005.txt");
    QVERIFY(QFile::link(to, path));
    // A FileOperate is used on its own, without an engine.
    FileOperate files;
    // Both a full rewrite and an append are refused while the path is a link.
    QVERIFY(!(append ? files.appendText(QStringLiteral("x"), path) : files.writeAll(QStringLiteral("x"), path)));
    // The link itself is left in place, the file it points to keeps its bytes, and a dangling
    // link's target is not created.
    QVERIFY(QFileInfo(path).isSymLink());
    QCOMPARE(fileBytes(QStringLiteral("outside/victim.txt")), QByteArray("precious"));
    QVERIFY(!QFileInfo::exists(QStringLiteral("outside/made.txt")));
}

// Runs the tests under a QCoreApplication; the moc include is needed because the Q_OBJECT class is
// defined in this file.
QTEST_GUILESS_MAIN(TestEngineFiles)
#include "tst_engine_files.moc"
