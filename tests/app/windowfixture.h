#ifndef VOLTARYX_TEST_WINDOWFIXTURE_H
#define VOLTARYX_TEST_WINDOWFIXTURE_H

#include "mainwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QtTest>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

// Each window test runs in a fresh working directory: the program's files
// are relative to it.
struct WorkDir
{
    QTemporaryDir dir;
    QString old = QDir::currentPath();
    WorkDir()
    {
        QDir::setCurrent(dir.path());
        // Remembered settings stay with the test, never in the user's.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath(QStringLiteral("settings")));
    }
    ~WorkDir() { QDir::setCurrent(old); }
    void writeConfig(int channels, int period)
    {
        QFile f(QStringLiteral("zqconfig.txt"));
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("MAX_CHANNEL-%1;SPEED-%2").arg(channels, 3, 10, QLatin1Char('0')).arg(period, 5, 10, QLatin1Char('0')).toLatin1());
    }
};

// Answers the next modal message box with `button` and records its text.
class BoxAnswerer : public QObject
{
public:
    explicit BoxAnswerer(QMessageBox::StandardButton button)
        : answer(button)
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            title = box->windowTitle();
            text = box->text();
            informative = box->informativeText();
            ++seen;
            if (QAbstractButton *b = box->button(answer))
                b->click();
            else
                box->reject();
        });
        timer.start();
    }
    QMessageBox::StandardButton answer;
    QTimer timer;
    QString title;
    QString text;
    QString informative;
    int seen = 0;
};

// Chooses a port in the list and connects, as the operator does. On a
// failure the current test has failed; callers check QTest::currentTestFailed().
inline void connectToPort(MainWindow *win, const QString &port, int timeoutMs = 60000)
{
    auto *combo = win->findChild<QComboBox *>(QStringLiteral("comboBox_serialNum"));
    QTest::mouseClick(win->findChild<QPushButton *>(QStringLiteral("pushButton_refresh")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(combo->findText(port) >= 0, timeoutMs);
    combo->setCurrentIndex(combo->findText(port));
    QTest::mouseClick(win->findChild<QPushButton *>(QStringLiteral("pushButton_connect")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(win->isPortOpen(), timeoutMs);
}

#endif
