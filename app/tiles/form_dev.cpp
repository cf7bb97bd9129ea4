#include "form_dev.h"

#include "applog.h"
#include "ui_form_dev.h"

#include <QDateTime>
#include <QDebug>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

const char *const kOnlineStyle = "QLabel{background-color: rgb(85,170,0)}";
const char *const kOfflineStyle = "QLabel{background-color: rgb(255,255,0)}";
const char *const kNoDataStyle = "QLabel{background-color: rgb(255,255,255); color: rgb(0,0,0)}";

// Kept pictures, in KiB: channel numbers in two colours and a few widths,
// states, marks (a few KiB each), a backdrop per tile size (about 110 KiB);
// resizing the window leaves backdrops of sizes no longer shown.
const int kPictureCacheKib = 16 * 1024;

// Styling held tiles later: after the window is up, four tiles (about two
// milliseconds) per event.
const int kPolishLaterMs = 1000;
const int kTilesPerPolish = 4;

int liveTiles = 0;

} // namespace

QString tileFunctionName(int func)
{
    switch (func) {
    case 1: return QStringLiteral("charge");
    case 2: return QStringLiteral("discharge");
    case 3: return QStringLiteral("cycle");
    case 4: return QStringLiteral("DIY1");
    case 5: return QStringLiteral("DIY2");
    case 6: return QStringLiteral("DIY3");
    case 10: return QStringLiteral("balance");
    default: return QString();
    }
}

Form_Dev::Form_Dev(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::Form_Dev)
{
    ++liveTiles;
    ui->setupUi(this);
    ui->frame_cell->setStyleSheet(QStringLiteral("QFrame{border:2px solid rgb(0,0,0);border-radius:5px;}"));
    const QList<QLabel *> plain = {
        ui->label_3, ui->label_vol, ui->label_5, ui->label_8, ui->label_cur, ui->label_7,
        ui->label_9, ui->label_time, ui->label_11, ui->label_cap, ui->label_12,
        ui->label_13, ui->label_cap_dis, ui->label_16, ui->label_14, ui->label_res, ui->label_15,
        ui->label_17, ui->label_func, ui->label_startTime,
    };
    for (QLabel *l : plain)
        l->setStyleSheet(QStringLiteral("border:0px"));
    // A tile shows names typed by the operator (DIY names): never as markup.
    for (QLabel *l : findChildren<QLabel *>())
        l->setTextFormat(Qt::PlainText);
    ui->pushButton_select->setEnabled(false);

    // The values change on every tick: labels of a fixed size never make the
    // tile, and with it the grid of 99 tiles, lay itself out again.
    const struct {
        QLabel *label;
        const char *widest;
    } widest[] = {{ui->label_vol, "000.000"}, {ui->label_cur, "-000.00"}, {ui->label_time, "9999h59min"},
                  {ui->label_cap, "0000.00"}, {ui->label_cap_dis, "0000.00"}, {ui->label_res, "0000.00"}};
    for (const auto &v : widest) {
        const QFontMetrics fm(v.label->font());
        v.label->setFixedSize(fm.horizontalAdvance(QLatin1String(v.widest)) + 4, fm.height());
        ui->gridLayout_cell->setAlignment(v.label, Qt::AlignRight | Qt::AlignVCenter);
    }

    // The form's widgets never paint themselves: the tile paints them, so a
    // new value costs one text, not a style sheet pass over its label.
    values = {ui->label_vol, ui->label_cur, ui->label_time, ui->label_cap, ui->label_cap_dis,
              ui->label_res, ui->label_func, ui->label_startTime};
    looks = {ui->label_channel, ui->label_state, ui->pushButton_select};
    // These stay off while the backdrop is drawn.
    for (QLabel *l : qAsConst(values))
        l->setUpdatesEnabled(false);
    for (QWidget *w : qAsConst(looks))
        w->setUpdatesEnabled(false);
    ui->frame_2->setUpdatesEnabled(false);
    // The tile watches its widgets: their moves and sizes (the tile's own
    // size, a longer state text), and their styling while it is hidden.
    ui->frame_2->installEventFilter(this);
    for (QWidget *w : ui->frame_2->findChildren<QWidget *>())
        w->installEventFilter(this);
}

Form_Dev::~Form_Dev()
{
    delete ui;
    // The kept pictures go with the last tile, not after the application.
    if (--liveTiles == 0)
        lookPictures().clear();
}

// Values change on every tick: only their own rectangles are repainted.
void Form_Dev::setValue(QLabel *label, const QString &text)
{
    if (label->text() == text)
        return;
    label->setText(text);
    const int i = values.indexOf(label);
    if (!rectsStale && i >= 0)
        update(valueRects.at(i));
    else
        update();
}

void Form_Dev::setLookText(QLabel *label, const QString &text)
{
    if (label->text() == text)
        return;
    label->setText(text);
    update(QRect(label->mapTo(this, QPoint()), label->size()));
}

void Form_Dev::setLookStyle(QWidget *w, const QString &style)
{
    if (w->styleSheet() == style)
        return;
    w->setStyleSheet(style);
    update(QRect(w->mapTo(this, QPoint()), w->size()));
}

bool Form_Dev::drawnOver(const QWidget *w) const
{
    return looks.contains(const_cast<QWidget *>(w))
           || std::any_of(values.cbegin(), values.cend(), [w](const QLabel *l) { return l == w; });
}

void Form_Dev::redrawAll()
{
    backdropStale = true;
    rectsStale = true;
    update();
}

void Form_Dev::setChannel(quint8 ch)
{
    channel = ch;
    setLookText(ui->label_channel, QStringLiteral("%1").arg(ch, ch >= 10 ? 2 : 1, 10, QLatin1Char(' ')));
}

void Form_Dev::setTileVisible(bool on)
{
    if (ui->frame_2->isVisibleTo(this) == on && ui->frame_cell->isVisibleTo(this) == on)
        return;
    if (on)
        releasePolish();
    ui->frame_2->setVisible(on);
    ui->frame_cell->setVisible(on);
    redrawAll();
}

void Form_Dev::setDisplayEnabled(bool on)
{
    displayEnabled = on;
}

void Form_Dev::setSelected(bool on)
{
    selected = on;
    if (on) {
        setLookStyle(ui->pushButton_select, QStringLiteral("QPushButton{background-color: rgb(255,0,0);}"));
        emit clickedCheckBox(channel);
    } else {
        setLookStyle(ui->pushButton_select, QStringLiteral("QPushButton{background-color: rgb(255,255,255);}"));
        emit cancelCheckBox(channel);
    }
}

double Form_Dev::voltage() const
{
    bool ok = false;
    const double v = ui->label_vol->text().toDouble(&ok);
    return ok ? v : 0.0;
}

void Form_Dev::clearData()
{
    setLookStyle(ui->label_channel, QLatin1String(kOfflineStyle));
    setLookText(ui->label_state, QStringLiteral("state"));
    setLookStyle(ui->label_state, QLatin1String(kNoDataStyle));
    for (QLabel *l : qAsConst(values))
        setValue(l, QString());
    setSelected(false);
}

void Form_Dev::refreshDataHandler(CmdInfo &info)
{
    refreshData(info);
}

void Form_Dev::refreshData(CmdInfo &info)
{
    channel = static_cast<quint8>(info.ch);

    if (info.state == 1) {
        if (info.phase == 1)
            chargeCap = info.cap;
        else if (info.phase == 2)
            dischargeCap = info.cap;
        if (capResetPending) {
            capResetPending = false;
            chargeCap = 0.0;
            dischargeCap = 0.0;
        }
    } else if (info.state == 0) {
        capResetPending = true;
    }

    setLookText(ui->label_channel, QString::number(channel));
    if (!displayEnabled)
        return;

    setLookStyle(ui->label_channel, QLatin1String(info.connectCnt != 0 ? kOnlineStyle : kOfflineStyle));

    if (info.state == 0) {
        setLookText(ui->label_state, QStringLiteral("stop"));
        setLookStyle(ui->label_state, QStringLiteral("QLabel{background-color: rgb(0,0,255);color: rgb(255,255,0)}"));
    } else if (info.state == 1) {
        if (info.phase == 1) {
            setLookText(ui->label_state, QStringLiteral("charge"));
            setLookStyle(ui->label_state, QStringLiteral("QLabel{background-color: rgb(255,0,0)}"));
        } else if (info.phase == 2) {
            setLookText(ui->label_state, QStringLiteral("discharge"));
            setLookStyle(ui->label_state, QStringLiteral("QLabel{background-color: rgb(0,170,0)}"));
        } else if (info.phase == 3) {
            setLookText(ui->label_state, QStringLiteral("wait"));
            setLookStyle(ui->label_state, QStringLiteral("QLabel{background-color: rgb(255,170,255)}"));
        }
    } else if (info.state == 2) {
        setLookText(ui->label_state, QStringLiteral("PAUSE"));
    } else if (info.state >= 3) {
        setLookText(ui->label_state, QStringLiteral("state"));
        setLookStyle(ui->label_state, QLatin1String(kNoDataStyle));
    }

    const QString funcName = tileFunctionName(info.func);

    // A DIY step's current within 0.3 A of its set value shows as the set value.
    if (info.func >= 4 && info.func <= 6) {
        double setCur = -1.0;
        if (ui->label_state->text() == QLatin1String("charge"))
            setCur = info.diySteps[0].chargingCur;
        else if (ui->label_state->text() == QLatin1String("discharge"))
            setCur = info.diySteps[0].dischargingCur;
        if (setCur >= 0.0 && info.cur > setCur - 0.3 && info.cur < setCur + 0.3)
            info.cur = setCur;
    }

    setValue(ui->label_cur, QString::number(info.cur, 'f', 2));
    setValue(ui->label_func, funcName);
    setValue(ui->label_vol, QString::number(info.vol, 'f', info.vol < 10.0 ? 3 : 2));
    setValue(ui->label_time, QStringLiteral("%1h%2min").arg(info.hour, 3, 10, QLatin1Char(' ')).arg(info.minute, 2, 10, QLatin1Char('0')));
    setValue(ui->label_cap, QString::number(chargeCap, 'f', 2));
    setValue(ui->label_cap_dis, QString::number(dischargeCap, 'f', 2));
    setValue(ui->label_res, QString::number(info.res, 'f', 2));
    if (info.startTime == 0)
        setValue(ui->label_startTime, QString());
    else
        setValue(ui->label_startTime, QStringLiteral("start:")
                + QDateTime::fromSecsSinceEpoch(info.startTime).toString(QStringLiteral("MM-dd hh:mm:ss")));
}

void Form_Dev::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !clickEnabled)
        return;
    if (voltage() == 0.0)
        return;
    setSelected(!selected);
    qCDebug(lcApp) << ui->label_channel->text() << " 被点击... ";
}

bool Form_Dev::eventFilter(QObject *watched, QEvent *event)
{
    // A hidden tile's widgets take their style when the tile first shows:
    // the window with 99 hidden tiles comes up without styling 2,600 widgets.
    if (event->type() == QEvent::Polish && !releasingPolish && ui->frame_2->isHidden()) {
        holdPolish(static_cast<QWidget *>(watched));
        return true;
    }
    // Drawing the backdrop sends each widget its geometry again, unchanged:
    // only a real change counts, with the places it left and took.
    QRect before;
    if (event->type() == QEvent::Move) {
        const auto *e = static_cast<QMoveEvent *>(event);
        if (e->oldPos() != e->pos())
            before = QRect(e->oldPos(), static_cast<QWidget *>(watched)->size());
    } else if (event->type() == QEvent::Resize) {
        const auto *e = static_cast<QResizeEvent *>(event);
        if (e->oldSize().isValid() && e->oldSize() != e->size())
            before = QRect(static_cast<QWidget *>(watched)->pos(), e->oldSize());
    }
    if (before.isNull())
        return QWidget::eventFilter(watched, event);
    auto *w = static_cast<QWidget *>(watched);
    if (w == ui->frame_2 || w == ui->frame_cell) {
        redrawAll();
        return QWidget::eventFilter(watched, event);
    }
    const QPoint parentInFrame = w->parentWidget()->mapTo(ui->frame_2, QPoint());
    const QRect after(w->pos() + parentInFrame, w->size());
    before.translate(parentInFrame);
    // Values and looks are drawn where they are at the next paint; the
    // other widgets are part of the backdrop.
    if (drawnOver(w))
        rectsStale = true;
    else
        backdropDirty += QRegion(before) + after;
    update(before.translated(ui->frame_2->pos()));
    update(after.translated(ui->frame_2->pos()));
    return QWidget::eventFilter(watched, event);
}

// Held tiles are styled a few at a time once the window is up, so that
// showing all of them later (a service window, the first tick after
// joining) does not style them all in one go.
void Form_Dev::holdPolish(QWidget *w)
{
    if (unpolished.isEmpty()) {
        if (heldTiles().isEmpty())
            QTimer::singleShot(kPolishLaterMs, &Form_Dev::releaseSomeHeld);
        heldTiles() << this;
    }
    unpolished << w;
}

QList<QPointer<Form_Dev>> &Form_Dev::heldTiles()
{
    static QList<QPointer<Form_Dev>> tiles;
    return tiles;
}

void Form_Dev::releaseSomeHeld()
{
    QList<QPointer<Form_Dev>> &tiles = heldTiles();
    for (int n = 0; n < kTilesPerPolish && !tiles.isEmpty(); ++n) {
        const QPointer<Form_Dev> t = tiles.takeFirst();
        if (t)
            t->releasePolish();
    }
    if (!tiles.isEmpty())
        QTimer::singleShot(0, &Form_Dev::releaseSomeHeld);
}

void Form_Dev::releasePolish()
{
    const QVector<QWidget *> held = std::exchange(unpolished, {});
    releasingPolish = true;
    for (QWidget *w : held) {
        QEvent polish(QEvent::Polish);
        QCoreApplication::sendEvent(w, &polish);
    }
    releasingPolish = false;
}

// Geometry set while hidden reaches the widgets only now.
void Form_Dev::showEvent(QShowEvent *event)
{
    redrawAll();
    QWidget::showEvent(event);
}

void Form_Dev::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
    case QEvent::LayoutDirectionChange:
        lookPictures().clear();
        redrawAll();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

// The form's widgets draw the backdrop themselves into a picture, all of it
// or the changed part; the value labels stay out of it.
void Form_Dev::drawBackdrop()
{
    releasePolish();
    const qreal dpr = devicePixelRatioF();
    QRegion part = backdropDirty;
    QString key;
    if (backdropStale || backdrop.size() != ui->frame_2->size() * dpr) {
        // Tiles of one size have the same backdrop: frame and captions.
        key = QStringLiteral("backdrop %1x%2@%3").arg(ui->frame_2->width()).arg(ui->frame_2->height()).arg(dpr);
        for (QWidget *w : ui->frame_2->findChildren<QWidget *>()) {
            if (drawnOver(w))
                continue;
            const QRect g = w->geometry();
            const auto *label = qobject_cast<const QLabel *>(w);
            key += QStringLiteral("\x1f%1 %2,%3 %4x%5 %6 %7")
                       .arg(w->objectName())
                       .arg(g.x())
                       .arg(g.y())
                       .arg(g.width())
                       .arg(g.height())
                       .arg(w->isVisibleTo(ui->frame_2))
                       .arg(label ? label->text() : QString());
        }
        if (const QPixmap *kept = lookPictures().object(key)) {
            backdrop = *kept;
            backdropStale = false;
            backdropDirty = QRegion();
            return;
        }
        backdrop = QPixmap(ui->frame_2->size() * dpr);
        backdrop.setDevicePixelRatio(dpr);
        backdrop.fill(Qt::transparent);
        part = QRect(QPoint(), ui->frame_2->size());
    } else {
        QPainter p(&backdrop);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect &r : part)
            p.fillRect(r, Qt::transparent);
    }
    ui->frame_2->setUpdatesEnabled(true);
    ui->frame_2->render(&backdrop, part.boundingRect().topLeft(), part, QWidget::DrawChildren);
    ui->frame_2->setUpdatesEnabled(false);
    backdropStale = false;
    backdropDirty = QRegion();
    if (!key.isEmpty())
        keepPicture(key, backdrop);
}

// Channel, state and selection mark come in few looks, the same in every
// tile: each look is drawn by its widget once and kept, as are backdrops.
QCache<QString, QPixmap> &Form_Dev::lookPictures()
{
    static QCache<QString, QPixmap> pictures(kPictureCacheKib);
    return pictures;
}

QPixmap Form_Dev::lookPicture(QWidget *w)
{
    const qreal dpr = devicePixelRatioF();
    const auto *label = qobject_cast<const QLabel *>(w);
    const QString key = QStringLiteral("%1\x1f%2\x1f%3\x1f%4\x1f%5x%6@%7\x1f%8")
                            .arg(w->objectName(), label ? label->text() : QString(), w->styleSheet(), w->font().key())
                            .arg(w->width())
                            .arg(w->height())
                            .arg(dpr)
                            .arg(w->isEnabled());
    if (const QPixmap *kept = lookPictures().object(key))
        return *kept;
    releasePolish();
    QPixmap picture(w->size() * dpr);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    ui->frame_2->setUpdatesEnabled(true);
    w->setUpdatesEnabled(true);
    w->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    w->setUpdatesEnabled(false);
    ui->frame_2->setUpdatesEnabled(false);
    keepPicture(key, picture);
    return picture;
}

void Form_Dev::keepPicture(const QString &key, const QPixmap &picture)
{
    const qint64 bytes = qint64(picture.width()) * picture.height() * 4;
    lookPictures().insert(key, new QPixmap(picture), int(bytes / 1024) + 1);
}

void Form_Dev::paintEvent(QPaintEvent *event)
{
    if (ui->frame_2->isHidden() || ui->frame_cell->isHidden())
        return;
    if (backdropStale || !backdropDirty.isEmpty() || backdrop.size() != ui->frame_2->size() * devicePixelRatioF())
        drawBackdrop();
    if (rectsStale) {
        valueRects.clear();
        for (QLabel *l : qAsConst(values))
            valueRects << l->contentsRect().translated(l->mapTo(this, QPoint()));
        lookRects.clear();
        for (QWidget *w : qAsConst(looks))
            lookRects << QRect(w->mapTo(this, QPoint()), w->size());
        rectsStale = false;
    }
    QPainter p(this);
    p.drawPixmap(ui->frame_2->pos(), backdrop);
    for (int i = 0; i < looks.size(); ++i) {
        if (event->region().intersects(lookRects.at(i)))
            p.drawPixmap(lookRects.at(i).topLeft(), lookPicture(looks.at(i)));
    }
    // As each label draws its plain text.
    for (int i = 0; i < values.size(); ++i) {
        const QLabel *l = values.at(i);
        const QRect &r = valueRects.at(i);
        if (l->text().isEmpty() || !event->region().intersects(r))
            continue;
        const Qt::LayoutDirection dir = l->text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
        const int flags = QStyle::visualAlignment(dir, l->alignment())
                          | (dir == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
        p.setFont(l->font());
        l->style()->drawItemText(&p, r, flags, l->palette(), l->isEnabled(), l->text(), l->foregroundRole());
    }
}
