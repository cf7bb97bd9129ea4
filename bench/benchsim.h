#ifndef VOLTARYX_BENCHSIM_H
#define VOLTARYX_BENCHSIM_H

// What the window benchmarks share: waiting on a condition, and joining the
// simulator's port as the operator does.
#include "mainwindow.h"
#include "virtualports.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTextStream>

#include <functional>

inline bool waitFor(const std::function<bool()> &cond, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < ms)
        QTest::qWait(20);
    return cond();
}

// False, said on out, when the port is not listed.
inline bool joinSimulator(MainWindow &w, const QString &portName, QTextStream &out)
{
    auto *combo = w.findChild<QComboBox *>(QStringLiteral("comboBox_serialNum"));
    const QString port = QDir(virtualPortDir()).filePath(portName);
    w.findChild<QPushButton *>(QStringLiteral("pushButton_refresh"))->click();
    if (!waitFor([&] { return combo->findText(port) >= 0; }, 5000)) {
        out << "simulator port not listed\n";
        return false;
    }
    combo->setCurrentIndex(combo->findText(port));
    w.findChild<QPushButton *>(QStringLiteral("pushButton_connect"))->click();
    waitFor([&] { return w.isPortOpen(); }, 5000);
    return true;
}

#endif
