/*
 * Restores and stores the size and place of the program's own windows from one event filter.
 * isKept decides which widgets qualify, and keyOf names each one by its class. eventFilter acts
 * only on Show, Hide and Close. On the first Show it marks the window with a dynamic property and
 * restores whatever Preferences holds under its key. Later Hide or Close events store the current
 * geometry, but only for marked windows, so a window that was never shown is never written. The
 * filter never consumes an event.
 */
#include "windowgeometry.h"

#include "preferences.h"

#include <QEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QWidget>

namespace {
// Dynamic property set on a window once its first Show has been handled; saving also checks it.
const char kRestored[] = "voltaryxGeometryRestored";
}

WindowGeometryKeeper::WindowGeometryKeeper(QObject *parent)
    : QObject(parent)
{
}

bool WindowGeometryKeeper::isKept(const QWidget *w)
{
    if (!w || !w->isWindow())
        return false;
    const Qt::WindowType type = w->windowType();
    // Only plain top-level windows and dialogs pass; popups, tool tips and other window types are
    // left alone.
    if (type != Qt::Window && type != Qt::Dialog)
        return false;
    if (qobject_cast<const QMessageBox *>(w) || qobject_cast<const QFileDialog *>(w)
        || qobject_cast<const QInputDialog *>(w) || qobject_cast<const QProgressDialog *>(w))
        return false;
    // Qt's own helper windows have no class of ours.
    return !QByteArray(w->metaObject()->className()).startsWith("QWidget");
}

QString WindowGeometryKeeper::keyOf(const QWidget *w)
{
    // The class name is the key, so every instance of one window class shares a single stored
    // geometry.
    return QString::fromLatin1(w->metaObject()->className());
}

bool WindowGeometryKeeper::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type t = event->type();
    if (t != QEvent::Show && t != QEvent::Hide && t != QEvent::Close)
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || !isKept(w))
        return false;
    if (t == QEvent::Show) {
        // Restore only on the first Show; later shows keep wherever the window was moved in this
        // session.
        if (!w->property(kRestored).toBool()) {
            w->setProperty(kRestored, true);
            const QByteArray g = Preferences().windowGeometry(keyOf(w));
            // A damaged value leaves the window as its form made it.
            if (!g.isEmpty())
                w->restoreGeometry(g);
        }
    } else if (w->property(kRestored).toBool()) {
        // Runs on both Hide and Close, so the last of them leaves its geometry in Preferences.
        Preferences().setWindowGeometry(keyOf(w), w->saveGeometry());
    }
    // Always false, so the window still receives every event it watches.
    return false;
}
