#include "form_dev.h"

#include "applog.h"
#include "ui_form_dev.h"

#include <QDateTime>
#include <QDebug>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>

namespace {

const char *const kOnlineStyle = "QLabel{background-color: rgb(85,170,0)}";
const char *const kOfflineStyle = "QLabel{background-color: rgb(255,255,0)}";
const char *const kNoDataStyle = "QLabel{background-color: rgb(255,255,255); color: rgb(0,0,0)}";

// Only reformat a label when its text really changes: the tick refreshes up
// to 99 tiles twice a second.
void setText(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

void applyStyle(QWidget *w, const QString &style)
{
    if (w->styleSheet() != style)
        w->setStyleSheet(style);
}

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
    } values[] = {{ui->label_vol, "000.000"}, {ui->label_cur, "-000.00"}, {ui->label_time, "9999h59min"},
                  {ui->label_cap, "0000.00"}, {ui->label_cap_dis, "0000.00"}, {ui->label_res, "0000.00"}};
    for (const auto &v : values) {
        const QFontMetrics fm(v.label->font());
        v.label->setFixedSize(fm.horizontalAdvance(QLatin1String(v.widest)) + 4, fm.height());
        ui->gridLayout_cell->setAlignment(v.label, Qt::AlignRight | Qt::AlignVCenter);
    }
}

Form_Dev::~Form_Dev()
{
    delete ui;
}

void Form_Dev::setChannel(quint8 ch)
{
    channel = ch;
    ui->label_channel->setText(QStringLiteral("%1").arg(ch, ch >= 10 ? 2 : 1, 10, QLatin1Char(' ')));
}

void Form_Dev::setTileVisible(bool on)
{
    if (ui->frame_2->isVisibleTo(this) != on)
        ui->frame_2->setVisible(on);
    if (ui->frame_cell->isVisibleTo(this) != on)
        ui->frame_cell->setVisible(on);
}

void Form_Dev::setDisplayEnabled(bool on)
{
    displayEnabled = on;
}

void Form_Dev::setSelected(bool on)
{
    selected = on;
    if (on) {
        ui->pushButton_select->setStyleSheet(QStringLiteral("QPushButton{background-color: rgb(255,0,0);}"));
        emit clickedCheckBox(channel);
    } else {
        ui->pushButton_select->setStyleSheet(QStringLiteral("QPushButton{background-color: rgb(255,255,255);}"));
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
    ui->label_channel->setStyleSheet(QLatin1String(kOfflineStyle));
    ui->label_state->setText(QStringLiteral("state"));
    ui->label_state->setStyleSheet(QLatin1String(kNoDataStyle));
    for (QLabel *l : {ui->label_vol, ui->label_cur, ui->label_time, ui->label_cap, ui->label_cap_dis,
                      ui->label_res, ui->label_func, ui->label_startTime})
        l->clear();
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

    setText(ui->label_channel, QString::number(channel));
    if (!displayEnabled)
        return;

    applyStyle(ui->label_channel, QLatin1String(info.connectCnt != 0 ? kOnlineStyle : kOfflineStyle));

    if (info.state == 0) {
        setText(ui->label_state, QStringLiteral("stop"));
        applyStyle(ui->label_state, QStringLiteral("QLabel{background-color: rgb(0,0,255);color: rgb(255,255,0)}"));
    } else if (info.state == 1) {
        if (info.phase == 1) {
            setText(ui->label_state, QStringLiteral("charge"));
            applyStyle(ui->label_state, QStringLiteral("QLabel{background-color: rgb(255,0,0)}"));
        } else if (info.phase == 2) {
            setText(ui->label_state, QStringLiteral("discharge"));
            applyStyle(ui->label_state, QStringLiteral("QLabel{background-color: rgb(0,170,0)}"));
        } else if (info.phase == 3) {
            setText(ui->label_state, QStringLiteral("wait"));
            applyStyle(ui->label_state, QStringLiteral("QLabel{background-color: rgb(255,170,255)}"));
        }
    } else if (info.state == 2) {
        setText(ui->label_state, QStringLiteral("PAUSE"));
    } else if (info.state >= 3) {
        setText(ui->label_state, QStringLiteral("state"));
        applyStyle(ui->label_state, QLatin1String(kNoDataStyle));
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

    setText(ui->label_cur, QString::number(info.cur, 'f', 2));
    setText(ui->label_func, funcName);
    setText(ui->label_vol, QString::number(info.vol, 'f', info.vol < 10.0 ? 3 : 2));
    setText(ui->label_time, QStringLiteral("%1h%2min").arg(info.hour, 3, 10, QLatin1Char(' ')).arg(info.minute, 2, 10, QLatin1Char('0')));
    setText(ui->label_cap, QString::number(chargeCap, 'f', 2));
    setText(ui->label_cap_dis, QString::number(dischargeCap, 'f', 2));
    setText(ui->label_res, QString::number(info.res, 'f', 2));
    if (info.startTime == 0)
        setText(ui->label_startTime, QString());
    else
        setText(ui->label_startTime, QStringLiteral("start:")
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
