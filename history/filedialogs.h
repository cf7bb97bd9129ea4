#ifndef VOLTARYX_FILEDIALOGS_H
#define VOLTARYX_FILEDIALOGS_H

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <functional>

// Every file dialog of the program goes through here, so a test can answer
// it without a native dialog: set a hook, and the dialog is not shown.
namespace FileDialogs {

using OpenFilesHook = std::function<QStringList(const QString &caption, const QString &dir, const QString &filter)>;
using SaveFileHook = std::function<QString(const QString &caption, const QString &dir, const QString &filter)>;

inline OpenFilesHook &openFilesHook()
{
    static OpenFilesHook hook;
    return hook;
}

inline SaveFileHook &saveFileHook()
{
    static SaveFileHook hook;
    return hook;
}

inline QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    if (openFilesHook())
        return openFilesHook()(caption, dir, filter);
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
}

inline QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    if (saveFileHook())
        return saveFileHook()(caption, dir, filter);
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

} // namespace FileDialogs

#endif
