#include "mainfunchandler.h"
#include "enginetest.h"

namespace {

const QString kDefaultDiy = QStringLiteral(
    ",DIY01[4][1][    1][    1][0][ 0.000][12][ 8.400][ 1.50][ 0.20][ 5.400][ 1.50]"
    ",DIY02[5][1][    1][    1][0][ 0.000][12][11.200][ 1.50][ 0.20][ 7.200][ 1.50]"
    ",DIY03[6][1][    1][    1][0][ 0.000][12][16.800][ 1.50][ 0.20][10.800][ 1.50]");
const QString kDefaultProfession = QStringLiteral(",01,00.000,08.400,01.50,05.400,01.50,00.20");
const QString kEntry2 = QStringLiteral("DIY02[5][1][12345][   30][1][ 3.700][21][ 4.200][ 2.50][ 0.10][ 2.750][ 3.00]");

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

    void professionRoundTrip();
    void professionMissingOrGarbled();

    void diyNamesDefaultAndSave();
    void diyNamesRefused_data();
    void diyNamesRefused();
    void diyNamesShortFile();
};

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
    WorkDir wd;
    MainFuncHandler engine;
    QCOMPARE(readText(path), expected);

    for (const char *folder : {"w_data", "w_log", "w_work"})
        QVERIFY(QFileInfo(QString::fromLatin1(folder)).isDir());
    const QString dir = readText(QStringLiteral("./w_data/zqdata000.txt"));
    QCOMPARE(dir.size(), 99 * 6);
    QVERIFY(dir.startsWith(QStringLiteral("+CH001+CH002+CH003+")));
    QVERIFY(dir.endsWith(QStringLiteral("+CH098+CH099")));
    QVERIFY(dir.contains(QStringLiteral("+CH056+CH057+CH058+")));
    QCOMPARE(engine.dataFileNames[0], QStringLiteral("./w_data/zqdata000.txt"));
    QCOMPARE(engine.dataFileNames[7], QStringLiteral("./w_data/zqdata007.txt"));
    QCOMPARE(engine.diyFileNames[7], QStringLiteral("./w_work/zqdiy07.txt"));
    QCOMPARE(engine.professionFileNames[99], QStringLiteral("./w_work/zqprofession099.txt"));
    QCOMPARE(engine.logFileNames[12], QStringLiteral("./w_log/zqdata012.txt"));
    QCOMPARE(engine.diyNamesFileName, QStringLiteral("./w_work/zqdiyNames.txt"));
    QVERIFY(!engine.logEnabled);
    QVERIFY(!engine.diySaveEnabled);
}

void TestEngineFiles::existingFilesKept()
{
    WorkDir wd;
    QDir().mkpath(QStringLiteral("w_work"));
    QDir().mkpath(QStringLiteral("w_data"));
    writeText(QStringLiteral("./zqconfig.txt"), QStringLiteral("MAX_CHANNEL-010;SPEED-00100"));
    writeText(QStringLiteral("./w_work/zqdiy03.txt"), QStringLiteral(",x"));
    writeText(QStringLiteral("./w_work/zqprofession003.txt"), QStringLiteral(",y"));
    QString dir;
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

    MainFuncHandler engine;
    QString fresh;
    for (int ch = 1; ch <= 99; ++ch)
        fresh += QStringLiteral("+CH%1").arg(ch, 3, 10, QLatin1Char('0'));
    QCOMPARE(readText(QStringLiteral("./w_data/zqdata000.txt")), fresh);
    QVERIFY(!engine.isRunOpen(5));
}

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
    if (content == QLatin1String("<none>"))
        QVERIFY(!QFile::exists(QStringLiteral("./zqconfig.txt")));
}

void TestEngineFiles::configWrite()
{
    WorkDir wd;
    MainFuncHandler engine;
    const QString path = QStringLiteral("./zqconfig.txt");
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

    writeText(path, QString());
    QVERIFY(!engine.setMaxChannel(3));
    QVERIFY(!engine.setSerialSpeed(80));
    QCOMPARE(readText(path), QString());
}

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
    QVERIFY(engine.saveDiyData(rec, 5));
    QCOMPARE(readText(path), QStringLiteral(",DIY01,") + kEntry2 + QStringLiteral(",DIY03"));
    QVERIFY(!engine.diySaveEnabled);

    DiyStepInfo block;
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
    QVERIFY(!QFile::exists(QStringLiteral("./w_work/zqdiy100.txt")));
}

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
    DiyStepInfo block;
    block.diyName = QStringLiteral("keep");
    block.chargingVol = 1.25;
    const DiyStepInfo before = block;
    QCOMPARE(engine.readDiyFunction(9, fn, block), ok);
    QCOMPARE(block.diyName, QStringLiteral("keep"));
    if (ok)
        QVERIFY(MainFuncHandler::diyStepEqual(block, sampleBlock()));
    else
        QVERIFY(MainFuncHandler::diyStepEqual(block, before));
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
    QVERIFY(engine.saveProfessionData(rec, 4));
    QCOMPARE(readText(QStringLiteral("./w_work/zqprofession004.txt")),
             QStringLiteral(",10,03.650,04.200,02.50,12.750,00.05,00.10"));

    auto records = makeRecords();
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
    QCOMPARE(records[7].func, 2);
    QCOMPARE(records[7].balanceVol, 3.0);
    QCOMPARE(records[7].chargingVol, 5.5);
    QCOMPARE(records[7].dischargingCur, 1.0);

    engine.loadProfessionData(100, records.get()); // ignored, no crash
    engine.loadProfessionData(-1, records.get());
}

void TestEngineFiles::diyNamesDefaultAndSave()
{
    WorkDir wd;
    MainFuncHandler engine;
    const QString path = QStringLiteral("./w_work/zqdiyNames.txt");
    QString names[3];
    engine.loadDiyNames(names);
    QCOMPARE(readText(path), QStringLiteral("^自定义 06^自定义 08^自定义 012"));
    QCOMPARE(names[0], QStringLiteral("自定义 06"));
    QCOMPARE(names[1], QStringLiteral("自定义 08"));
    QCOMPARE(names[2], QStringLiteral("自定义 012"));

    const QString fresh[3] = {QString(), QStringLiteral("慢充 %1"), QStringLiteral("Fast[2]")};
    QVERIFY(engine.saveDiyNames(fresh));
    QCOMPARE(readText(path), QStringLiteral("^^慢充 %1^Fast[2]"));
    QCOMPARE(engine.diyNames[1], fresh[1]);

    MainFuncHandler other;
    QString back[3];
    other.loadDiyNames(back);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(back[i], fresh[i]);
        QCOMPARE(other.diyNames[i], fresh[i]);
    }
}

void TestEngineFiles::diyNamesRefused_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::newRow("caret") << 0 << "a^b";
    QTest::newRow("comma") << 1 << "fast,slow";
    QTest::newRow("plus") << 2 << "+10%";
    QTest::newRow("slash") << 0 << "1/2";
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
    engine.loadDiyNames(names);
    QCOMPARE(names[0], QStringLiteral("only one"));
    QCOMPARE(names[1], QStringLiteral("自定义 08"));
    QCOMPARE(names[2], QStringLiteral("自定义 012"));
}

QTEST_GUILESS_MAIN(TestEngineFiles)
#include "tst_engine_files.moc"
