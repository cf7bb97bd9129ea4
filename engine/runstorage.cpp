// Room for runs in the work files, runs shown from files over their limit,
// and entries left by downloads that never finished.
#include "mainfunchandler.h"

#include <algorithm>

namespace {

QString intText(int v, int width)
{
    return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0'));
}

QString fixText(double v)
{
    return QStringLiteral("%1").arg(std::clamp(v, -99.99, 999.99), 6, 'f', 2, QLatin1Char('0'));
}

} // namespace

static_assert(MainFuncHandler::kDataFileLimit > MainFuncHandler::kLargestDataFile,
              "a data file the program writes must stay readable");
static_assert(MainFuncHandler::kRunDirectoryLimit > MainFuncHandler::kLargestRunDirectory,
              "the run directory the program writes must stay readable");

// One procedure entry, each field within its width: a value the width
// cannot hold is stored as the nearest one it can.
QString MainFuncHandler::entryText(const DevWorkData &d)
{
    return QStringLiteral("/%1,%2,%3%4,%5,%6,")
        .arg(intText(std::min<int>(d.mainfuncNum, 99), 2), intText(std::min<int>(d.recSubFunc, 9), 1),
             intText(std::min<int>(d.recHour, 999), 3), intText(std::min<int>(d.recMinute, 99), 2),
             fixText(d.recRes), fixText(d.recCap));
}

// True the first time a file of this size is spoken of.
bool MainFuncHandler::firstNoticeOf(const QString &path, qint64 size)
{
    const QString key = path + QLatin1Char('#') + QString::number(size);
    if (refusedFiles.contains(key))
        return false;
    refusedFiles.insert(key);
    return true;
}

// Reads the data file, or of a file over its limit (never written by the
// program) the newest runs that fit in the limit, so that nothing of it
// is hidden that can be shown.
bool MainFuncHandler::readDataHead(int ch, QString &content)
{
    const QString &path = dataFileNames[ch];
    if (FileOperate::size(path) <= kDataFileLimit)
        return fileOperate.readAll(content, path, kDataFileLimit);
    QString head;
    if (!FileOperate::readHead(head, path, kDataFileLimit))
        return false;
    const int last = head.lastIndexOf(QLatin1Char('+'));
    content = last > 0 ? head.left(last) : QString();
    return true;
}

// Moves the entries on top of channel ch's data file, which no header owns,
// into a file of their own beside it and takes them out of content.
bool MainFuncHandler::keepLeftovers(int ch, QString &content)
{
    const int plus = content.indexOf(QLatin1Char('+'));
    const QString leftovers = content.left(plus < 0 ? content.size() : plus);
    if (leftovers.isEmpty())
        return true;
    const QString &path = dataFileNames[ch];
    const QString aside = FileOperate::asidePath(path, QStringLiteral("leftover"));
    if (!fileOperate.queueWrite(leftovers, aside, ch)) {
        addNotice(QStringLiteral("error"),
                  QStringLiteral("%1 begins with entries of an unfinished download that cannot be kept aside").arg(path));
        return false;
    }
    content.remove(0, leftovers.size());
    addNotice(QStringLiteral("warning"),
              QStringLiteral("%1 began with %2 entries of a run whose download was never finished; "
                             "they are kept in %3")
                  .arg(path)
                  .arg(leftovers.count(QLatin1Char('/')))
                  .arg(aside));
    return true;
}

bool MainFuncHandler::hasRoomForRun(int ch, QString *why)
{
    if (ch < 1 || ch > kMaxChannel)
        return false;
    const QString &dir = dataFileNames[0];
    const QString &data = dataFileNames[ch];
    QString reason;
    if (FileOperate::size(dir) + kLargestHeader > kRunDirectoryLimit)
        reason = QStringLiteral("%1 is full (%2 bytes)").arg(dir).arg(FileOperate::size(dir));
    else if (FileOperate::size(data) + kLargestRun > kDataFileLimit)
        reason = QStringLiteral("%1 is full (%2 bytes), move it elsewhere first").arg(data).arg(FileOperate::size(data));
    if (why)
        *why = reason;
    return reason.isEmpty();
}

