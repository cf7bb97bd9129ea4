#ifndef VOLTARYX_WINDOWGEOMETRY_H
#define VOLTARYX_WINDOWGEOMETRY_H

#include <QObject>

class QWidget;

// Remembers where each of the program's windows was and how large, by
// class name: restored when the window is first shown, stored when it is
// hidden or closed. Installed once on the application.
class WindowGeometryKeeper : public QObject
{
    Q_OBJECT
public:
    explicit WindowGeometryKeeper(QObject *parent = nullptr);

    // The windows kept: top-level windows and dialogs of the program, not
    // message boxes, file dialogs, menus or tool tips.
    static bool isKept(const QWidget *w);
    static QString keyOf(const QWidget *w);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

#endif
