#ifndef VOLTARYX_FORM_DEV_H
#define VOLTARYX_FORM_DEV_H

#include "cmdinfo.h"

#include <QCache>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QVector>
#include <QWidget>

class QLabel;

namespace Ui {
class Form_Dev;
}

// One channel's tile: state, live values and the selection mark.
//
// The tile draws itself: its form's widgets keep their texts, styles and
// places, but never paint. The frame and captions are drawn once into a
// picture; channel, state and selection mark are pictures kept per look
// and shared by all tiles; the values, which change on every tick, are
// drawn as text over them, and only what changed is repainted.
class Form_Dev : public QWidget
{
    Q_OBJECT
public:
    explicit Form_Dev(QWidget *parent = nullptr);
    ~Form_Dev() override;

    void setChannel(quint8 ch);
    void setTileVisible(bool on);
    void setDisplayEnabled(bool on);
    bool isDisplayEnabled() const { return displayEnabled; }
    void setSelected(bool on);
    bool isSelected() const { return selected; }
    void setClickEnabled(bool on) { clickEnabled = on; }
    double voltage() const;
    void clearData();
    void refreshData(CmdInfo &info);

    double chargeCapacity() const { return chargeCap; }
    double dischargeCapacity() const { return dischargeCap; }

signals:
    void clickedCheckBox(quint8 channel);
    void cancelCheckBox(quint8 channel);

public slots:
    void refreshDataHandler(CmdInfo &info);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setValue(QLabel *label, const QString &text);
    void setLookText(QLabel *label, const QString &text);
    void setLookStyle(QWidget *w, const QString &style);
    bool drawnOver(const QWidget *w) const; // a value or a look
    void redrawAll();
    void drawBackdrop();
    QPixmap lookPicture(QWidget *w);
    static QCache<QString, QPixmap> &lookPictures();
    static void keepPicture(const QString &key, const QPixmap &picture);
    void holdPolish(QWidget *w);
    void releasePolish();
    static QList<QPointer<Form_Dev>> &heldTiles();
    static void releaseSomeHeld();

    Ui::Form_Dev *ui;
    QVector<QLabel *> values;        // drawn as text over the backdrop
    QVector<QWidget *> looks;        // drawn as kept pictures over it
    QVector<QRect> valueRects;       // their places in the tile
    QVector<QRect> lookRects;
    bool rectsStale = true;
    QPixmap backdrop;                // everything else, as the widgets draw it
    bool backdropStale = true;       // all of it to draw again
    QRegion backdropDirty;           // parts to draw again, in frame_2
    QVector<QWidget *> unpolished;   // while the tile was hidden
    bool releasingPolish = false;
    quint8 channel = 0;
    bool selected = false;
    bool displayEnabled = false;
    double chargeCap = 0.0;
    double dischargeCap = 0.0;
    bool capResetPending = true;
    bool clickEnabled = true;
};

// Tile text of a function code.
QString tileFunctionName(int func);

#endif
