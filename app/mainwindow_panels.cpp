// The function set-up panels, channel selection, start and stop.
#include "mainwindow.h"

#include "applog.h"
#include "form_dev.h"
#include "mainfunchandler.h"
#include "ui_mainwindow.h"

#include <QDebug>

namespace {

// The SET button's text doubles as state: kSetText means the set-up is being edited, kSetOkText
// that it has been stored. Several methods compare the button text with these constants, so they
// must match what is written.
const QString kSetText = QStringLiteral("S\nE\nT");
const QString kSetOkText = QStringLiteral("Set\nOk");

// A set-up is stored as the wire carries it (3 decimals below 10 V, 2 from
// 10 V up; currents 2 decimals), so that echoes and DIY read-backs compare
// equal with the send record and the DIY file.
double wireVol(double v)
{
    // The decimal count depends on the unrounded value: 3.6504 gives "3.650", i.e. 3.65; 12.3456
    // gives "12.35"; 9.9996 is still below 10, so it becomes "10.000", i.e. 10.0.
    return QString::number(v, 'f', v < 10.0 ? 3 : 2).toDouble();
}

double wireCur(double v)
{
    return QString::number(v, 'f', 2).toDouble();
}

// Same format as wireVol, for the text fields.
QString volText(double v)
{
    return QString::number(v, 'f', v < 10.0 ? 3 : 2);
}

QString selectStyle(const QString &name, bool active)
{
    // Active: red with yellow text; otherwise grey with black text. Each rule is scoped by object
    // name, so it touches only that button.
    if (active)
        return QStringLiteral("#%1{background-color: rgb(255, 0, 0);color: rgb(255,255,0);border-radius:3px;}"
                              "#%1:hover{background-color:#b0d9ff;}#%1:pressed{background-color:#00ff00;}")
            .arg(name);
    return QStringLiteral("#%1{background-color: rgb(153, 153, 153);color: rgb(0,0,0);border-radius:3px;}"
                          "#%1:hover{background-color:#b0d9ff;}#%1:pressed{background-color:#00ff00;}")
        .arg(name);
}

// On a failed parse out keeps its old value; empty or non-numeric text fails.
bool toNumber(const QLineEdit *e, double &out)
{
    bool ok = false;
    const double v = e->text().toDouble(&ok);
    if (ok)
        out = v;
    return ok;
}

bool toCount(const QLineEdit *e, uint &out)
{
    bool ok = false;
    // Signs and fractions fail toUInt, so "-1" or "2.5" is rejected rather than wrapped.
    const uint v = e->text().toUInt(&ok);
    if (ok)
        out = v;
    return ok;
}

// A selected channel whose parameters (command 0) or DIY data (command 5)
// the tester has not echoed yet. A start request would replace that command
// before it went out, and the channel would run its previous set-up.
bool setupPending(const CmdInfo *setInfoList, int count)
{
    // The second bound also keeps the index inside the record arrays.
    for (int ch = 1; ch <= count && ch < kRecordCount; ++ch)
        if (setInfoList[ch].selected && (setInfoList[ch].cmd == 0 || setInfoList[ch].cmd == 5))
            return true;
    return false;
}

// Rewrites a voltage field only when storing changed the typed value.
void showStored(QLineEdit *e, double stored)
{
    // Example: typed "3.6504" is stored as 3.65 and the field becomes "3.650"; typed "3.65" equals
    // the stored value and stays as typed. Unparsable text is always rewritten.
    bool ok = false;
    const double typed = e->text().toDouble(&ok);
    if (!ok || typed != stored)
        e->setText(volText(stored));
}

} // namespace

// ---------------------------------------------------------------- groups

QList<QWidget *> MainWindow::intelligentGroup() const
{
    // setGroupVisible also hides the first widget's parent, so the first entry of each group must
    // sit inside that panel's container.
    return {ui->pushButton_selectIntelligentFunc, ui->pushButton_allSelectIntelligent,
            ui->pushButton_multipleSelectIntelligent, ui->lineEdit_balanceVolOfIntelligent, ui->label_39, ui->label_40};
}

QList<QWidget *> MainWindow::professionGroup() const
{
    return {ui->pushButton_selectProfessionFunc, ui->pushButton_allSelectProfession,
            ui->pushButton_multipleSelectProfession, ui->comboBox_funcList, ui->lineEdit_balanceVol,
            ui->label_15, ui->label_20, ui->label_38};
}

QList<QWidget *> MainWindow::diyGroup() const
{
    return {ui->pushButton_selectDIYFunc, ui->pushButton_allSelect, ui->pushButton_multipleSelect,
            ui->comboBox_diyList, ui->pushButton_diyChangeNames, ui->comboBox_diyFuncList, ui->label_9};
}

QList<QWidget *> MainWindow::parameterPanel() const
{
    QList<QWidget *> w = {ui->pushButton_setBatteryData, ui->lineEdit_cycleNum, ui->lineEdit_sleepTime,
                          ui->lineEdit_chargingVol, ui->lineEdit_chargingCur, ui->lineEdit_dischargingVol,
                          ui->lineEdit_dischargingCur, ui->lineEdit_endChargingVol, ui->lineEdit_endChargingCur};
    // Labels 22 to 37 are found by object name; a name with no widget is skipped.
    for (int i = 22; i <= 37; ++i)
        if (QWidget *l = findChild<QWidget *>(QStringLiteral("label_%1").arg(i)))
            w << l;
    return w;
}

void MainWindow::setGroupVisible(const QList<QWidget *> &group, bool on)
{
    for (QWidget *w : group)
        w->setVisible(on);
    // An emptied panel folds away instead of leaving a blank box.
    if (!group.isEmpty() && group.first()->parentWidget())
        group.first()->parentWidget()->setVisible(on);
}

void MainWindow::setIntelligentInputsEnabled(bool on)
{
    for (QWidget *w : {static_cast<QWidget *>(ui->pushButton_allSelectIntelligent),
                       static_cast<QWidget *>(ui->pushButton_multipleSelectIntelligent),
                       static_cast<QWidget *>(ui->comboBox_batteryType),
                       static_cast<QWidget *>(ui->comboBox_funcListOfIntelligent),
                       static_cast<QWidget *>(ui->lineEdit_batteryCap),
                       static_cast<QWidget *>(ui->lineEdit_balanceVolOfIntelligent)})
        w->setEnabled(on);
}

void MainWindow::setProfessionInputsEnabled(bool on)
{
    for (QWidget *w : {static_cast<QWidget *>(ui->pushButton_allSelectProfession),
                       static_cast<QWidget *>(ui->pushButton_multipleSelectProfession),
                       static_cast<QWidget *>(ui->comboBox_funcList), static_cast<QWidget *>(ui->lineEdit_balanceVol)})
        w->setEnabled(on);
}

void MainWindow::setDiyInputsEnabled(bool on)
{
    for (QWidget *w : {static_cast<QWidget *>(ui->comboBox_diyList), static_cast<QWidget *>(ui->pushButton_diyChangeNames),
                       static_cast<QWidget *>(ui->pushButton_allSelect), static_cast<QWidget *>(ui->pushButton_multipleSelect),
                       static_cast<QWidget *>(ui->comboBox_diyFuncList)})
        w->setEnabled(on);
}

void MainWindow::deselectAll()
{
    // The channel record and its tile are both cleared so they stay in step.
    for (int ch = 1; ch <= maxChannel; ++ch) {
        setInfoList[ch].selected = false;
        devices[ch]->setSelected(false);
    }
}

// ---------------------------------------------------------------- panels

void MainWindow::on_pushButton_selectIntelligentFunc_clicked()
{
    // workMode -1 means no panel is chosen; 0, 2 and 3 are the intelligent, professional and DIY
    // panels. The first click hides the other panels and the parameter panel; any later click,
    // while a mode is set, restores them and drops every selection.
    if (workMode == -1) {
        setGroupVisible(professionGroup(), false);
        setGroupVisible(diyGroup(), false);
        setGroupVisible(parameterPanel(), false);
        setIntelligentInputsEnabled(true);
        workMode = 0;
        qCDebug(lcApp) << "全部选中 。。。";
    } else {
        setGroupVisible(professionGroup(), true);
        setGroupVisible(diyGroup(), true);
        setGroupVisible(parameterPanel(), true);
        setIntelligentInputsEnabled(false);
        workMode = -1;
        deselectAll();
        qCDebug(lcApp) << "全部取消 。。。";
    }
}

void MainWindow::on_pushButton_selectProfessionFunc_clicked()
{
    if (workMode == -1) {
        setGroupVisible(intelligentGroup(), false);
        setGroupVisible(diyGroup(), false);
        setProfessionInputsEnabled(true);
        // Cycle count, sleep time and replenish voltage are only read in DIY mode.
        ui->lineEdit_cycleNum->setEnabled(false);
        ui->lineEdit_sleepTime->setEnabled(false);
        ui->lineEdit_endChargingVol->setEnabled(false);
        workMode = 2;
        // The balance field is editable only while the function is balance.
        ui->lineEdit_balanceVol->setEnabled(ui->comboBox_funcList->currentText() == QLatin1String("balance"));
        ui->pushButton_setBatteryData->setText(kSetText);
    } else if (workMode == 2) {
        setGroupVisible(intelligentGroup(), true);
        setGroupVisible(diyGroup(), true);
        setProfessionInputsEnabled(false);
        workMode = -1;
        deselectAll();
        qCDebug(lcApp) << "全部取消 。。。";
    }
}

void MainWindow::on_pushButton_selectDIYFunc_clicked()
{
    if (workMode == -1) {
        setGroupVisible(intelligentGroup(), false);
        setGroupVisible(professionGroup(), false);
        setDiyInputsEnabled(true);
        workMode = 3;
        // DIY items 0..2 map to functions 4..6; no current item (-1) leaves func 0 and asks for a
        // choice again.
        switch (ui->comboBox_diyList->currentIndex()) {
        case 0: mainsetData.func = 4; break;
        case 1: mainsetData.func = 5; break;
        case 2: mainsetData.func = 6; break;
        default:
            mainsetData.func = 0;
            showInfo(QStringLiteral("warning"), tr("please again select DIY function !"));
            break;
        }
    } else if (workMode == 3) {
        setGroupVisible(intelligentGroup(), true);
        setGroupVisible(professionGroup(), true);
        setDiyInputsEnabled(false);
        workMode = -1;
        deselectAll();
        qCDebug(lcApp) << "全部取消 。。。";
    }
}

// Example: "balance" with the field at 3.6 sets the charge and discharge voltages both to 3.6 and
// func to 10. A zero or unparsable balance voltage returns before func or the selected channels
// change.
void MainWindow::on_comboBox_funcList_activated(const QString &arg1)
{
    qCDebug(lcApp) << " arg1 :" << arg1;
    if (arg1 == QLatin1String("balance")) {
        ui->lineEdit_chargingVol->setEnabled(false);
        ui->lineEdit_dischargingVol->setEnabled(false);
        ui->lineEdit_balanceVol->setEnabled(true);
        bool ok = false;
        const double v = ui->lineEdit_balanceVol->text().toDouble(&ok);
        mainsetData.balanceVol = ok ? v : 0.0;
        if (mainsetData.balanceVol == 0.0) {
            showInfo(QStringLiteral("error"), tr("not setting balance voltage!"));
            return;
        }
        mainsetData.chargingVol = mainsetData.dischargingVol = mainsetData.balanceVol;
        mainsetData.func = 10;
    } else {
        ui->lineEdit_chargingVol->setEnabled(true);
        ui->lineEdit_dischargingVol->setEnabled(true);
        ui->lineEdit_balanceVol->setEnabled(false);
        if (arg1 == QLatin1String("charge"))
            mainsetData.func = 1;
        else if (arg1 == QLatin1String("discharge"))
            mainsetData.func = 2;
        else if (arg1 == QLatin1String("cycle"))
            mainsetData.func = 3;
        else
            mainsetData.func = 0;
    }
    qCDebug(lcApp) << " mainsetData.func :" << mainsetData.func;
    // The new function is written into every selected channel's record, and the SET button goes
    // back to editing, so the set-up must be stored again.
    for (int ch = 1; ch <= maxChannel; ++ch)
        if (setInfoList[ch].selected)
            setInfoList[ch].func = mainsetData.func;
    ui->pushButton_setBatteryData->setText(kSetText);
}

void MainWindow::on_comboBox_diyList_activated(int index)
{
    // Outside DIY mode the choice changes no function.
    if (workMode == 3) {
        switch (index) {
        case 0: mainsetData.func = 4; break;
        case 1: mainsetData.func = 5; break;
        case 2: mainsetData.func = 6; break;
        default: mainsetData.func = 0; break;
        }
    } else {
        showInfo(QStringLiteral("warning"), tr("please select DIY function first !"));
    }
    // Every channel is deselected in either case, so a new selection follows each change of DIY
    // item.
    for (int ch = 1; ch <= maxChannel; ++ch) {
        setInfoList[ch].selected = false;
        devices[ch]->setSelected(false);
    }
}

void MainWindow::on_comboBox_funcListOfIntelligent_activated(const QString &arg1)
{
    // Compared against the translated text, so it matches in the language in use. The function
    // code itself is chosen when START is pressed.
    if (arg1 == tr("均衡")) {
        ui->lineEdit_balanceVolOfIntelligent->setEnabled(true);
        bool ok = false;
        const double v = ui->lineEdit_balanceVolOfIntelligent->text().toDouble(&ok);
        mainsetData.balanceVol = ok ? v : 0.0;
        if (mainsetData.balanceVol == 0.0) {
            showInfo(QStringLiteral("error"), tr("not setting balance voltage !"));
            return;
        }
        mainsetData.chargingVol = mainsetData.dischargingVol = mainsetData.balanceVol;
    } else {
        ui->lineEdit_balanceVolOfIntelligent->setEnabled(false);
    }
}

// ---------------------------------------------------------------- set-up

void MainWindow::applyNineVoltRule(double &chargingCur, double &dischargingCur, double &endChargingCur)
{
    // Only the measured voltage of selected channels counts. Example: a selected channel at 12.1 V
    // with currents 4.0, 2.0 and 0.5 caps only the charge current to 3.0, writes "3.00" into its
    // field and warns; with every current at or below 3.0 nothing changes.
    bool highCell = false;
    for (int ch = 1; ch <= maxChannel; ++ch)
        if (setInfoList[ch].selected && devInfoList[ch].vol > 9.0)
            highCell = true;
    if (!highCell || (chargingCur <= 3.0 && dischargingCur <= 3.0 && endChargingCur <= 3.0))
        return;
    const QString limited = QString::number(3.0, 'f', 2);
    if (chargingCur > 3.0) {
        chargingCur = 3.0;
        ui->lineEdit_chargingCur->setText(limited);
    }
    if (dischargingCur > 3.0) {
        dischargingCur = 3.0;
        ui->lineEdit_dischargingCur->setText(limited);
    }
    if (endChargingCur > 3.0) {
        endChargingCur = 3.0;
        ui->lineEdit_endChargingCur->setText(limited);
    }
    showInfo(QStringLiteral("warning"),
             tr("A current channel voltage of greater than 9V is detected, and the charge / discharge / "
                            "termination current is automatically limited to the maximum of 3A!"));
}

bool MainWindow::readSetInputs()
{
    const QString bad = tr("setting data is exception!");
    // Intelligent mode uses fixed currents and capacity; the operator supplies only the battery
    // type, or the balance voltage for function item 3.
    if (workMode == 0) {
        mainsetData.capacity = 3.0;
        mainsetData.chargingCur = 1.5;
        mainsetData.dischargingCur = 1.5;
        mainsetData.endChargingCur = 0.5;
        if (ui->comboBox_funcListOfIntelligent->currentIndex() == 3) {
            double v = 0.0;
            if (!toNumber(ui->lineEdit_balanceVolOfIntelligent, v)) {
                showInfo(QStringLiteral("error"), bad);
                return false;
            }
            mainsetData.balanceVol = v;
            if (v == 0.0) {
                showInfo(QStringLiteral("error"), tr("not setting balance voltage !"));
                return false;
            }
            mainsetData.chargingVol = mainsetData.dischargingVol = v;
            mainsetData.func = 10;
        } else {
            // One row per battery type: discharge end voltage first, charge end voltage second.
            // The index is clamped to 0..2; item 1 gives 2.5 V and 3.65 V.
            static const double table[3][2] = {{2.8, 4.2}, {2.5, 3.65}, {5.4, 8.4}};
            const int item = qBound(0, ui->comboBox_batteryType->currentIndex(), 2);
            mainsetData.dischargingVol = table[item][0];
            mainsetData.chargingVol = table[item][1];
            qCDebug(lcApp) << "当前功能：" << item << "充电电压：" << mainsetData.chargingVol << "放电电压：" << mainsetData.dischargingVol;
        }
        return true;
    }
    if (workMode == 2) {
        double balance = 0, cv = 0, cc = 0, dv = 0, dc = 0, ec = 0;
        // Every field must parse, the balance field included even when the function is not
        // balance.
        if (!toNumber(ui->lineEdit_balanceVol, balance) || !toNumber(ui->lineEdit_chargingVol, cv)
            || !toNumber(ui->lineEdit_chargingCur, cc) || !toNumber(ui->lineEdit_dischargingVol, dv)
            || !toNumber(ui->lineEdit_dischargingCur, dc) || !toNumber(ui->lineEdit_endChargingCur, ec)) {
            showInfo(QStringLiteral("error"), bad);
            return false;
        }
        // The current cap runs before storing, so mainsetData receives the capped values.
        applyNineVoltRule(cc, dc, ec);
        mainsetData.balanceVol = balance;
        mainsetData.chargingVol = cv;
        mainsetData.chargingCur = cc;
        mainsetData.dischargingVol = dv;
        mainsetData.dischargingCur = dc;
        mainsetData.endChargingCur = ec;
        const QString f = ui->comboBox_funcList->currentText();
        if (f == QLatin1String("charge")) {
            mainsetData.func = 1;
        } else if (f == QLatin1String("discharge")) {
            mainsetData.func = 2;
        } else if (f == QLatin1String("cycle")) {
            mainsetData.func = 3;
        } else if (f == QLatin1String("balance")) {
            if (mainsetData.balanceVol == 0.0) {
                showInfo(QStringLiteral("error"), tr("not setting balance voltage !"));
                return false;
            }
            mainsetData.chargingVol = mainsetData.dischargingVol = mainsetData.balanceVol;
            mainsetData.func = 10;
        } else {
            mainsetData.func = 0;
            showInfo(QStringLiteral("error"), tr("select function of the professional mode is invalid !"));
            return false;
        }
        return true;
    }
    if (workMode == 3) {
        // func 4..6 is set by the DIY panel or the DIY list; anything else means no DIY item was
        // chosen.
        if (mainsetData.func < 4 || mainsetData.func > 6) {
            showInfo(QStringLiteral("warning"), tr("please select DIY function !"));
            return false;
        }
        double cv = 0, cc = 0, dv = 0, dc = 0, ec = 0, rv = 0;
        uint cycles = 0, sleep = 0;
        if (!toNumber(ui->lineEdit_chargingVol, cv) || !toNumber(ui->lineEdit_chargingCur, cc)
            || !toNumber(ui->lineEdit_dischargingVol, dv) || !toNumber(ui->lineEdit_dischargingCur, dc)
            || !toNumber(ui->lineEdit_endChargingCur, ec) || !toNumber(ui->lineEdit_endChargingVol, rv)
            || !toCount(ui->lineEdit_cycleNum, cycles) || !toCount(ui->lineEdit_sleepTime, sleep)) {
            showInfo(QStringLiteral("error"), bad);
            return false;
        }
        applyNineVoltRule(cc, dc, ec);
        mainsetData.chargingVol = cv;
        mainsetData.chargingCur = cc;
        mainsetData.dischargingVol = dv;
        mainsetData.dischargingCur = dc;
        mainsetData.endChargingCur = ec;
        mainsetData.replenishVol = rv;
        // Kept wide enough for the limit check to see an over-range count.
        mainsetData.cycleTimes = quint16(qMin<uint>(cycles, 65535));
        mainsetData.sleepTime = quint16(qMin<uint>(sleep, 65535));
        const QString order = ui->comboBox_diyFuncList->currentText();
        if (order == QLatin1String("charge-discharge")) {
            // 12 and 21 are the stored codes for charge-then-discharge and discharge-then-charge.
            mainsetData.cycleOrder = 12;
        } else if (order == QLatin1String("discharge-charge")) {
            mainsetData.cycleOrder = 21;
        } else {
            showInfo(QStringLiteral("error"), tr("please do not select the function !"));
            return false;
        }
        return true;
    }
    // Modes -1 and 1 each get their own message; both fail.
    if (workMode == 1)
        showInfo(QStringLiteral("warning"), tr("please professional/DIY mode first !"));
    else
        showInfo(QStringLiteral("warning"), tr("please select manual mode first !"));
    return false;
}

bool MainWindow::checkLimits() const
{
    const MainSetData &m = mainsetData;
    const bool diy = workMode == 3;
    // The balance voltage only matters where it is the function's voltage.
    const bool balance = workMode == 2 && ui->comboBox_funcList->currentText() == QLatin1String("balance");
    // Only the first failing entry in array order is reported: a charging voltage of 18 with a
    // charging current of 6 shows only the charging voltage message. QT_TR_NOOP marks each text,
    // and tr() translates it when shown.
    struct Check { bool failed; const char *message; };
    const Check checks[] = {
        {m.chargingVol > 17.0, QT_TR_NOOP("set the charging finish voltage parameter over the upper limit !")},
        {m.chargingVol < 5.0, QT_TR_NOOP("set the charging finish voltage parameter over the lower limit !")},
        {m.dischargingVol > 17.0, QT_TR_NOOP("set the discharge finish voltage parameter over the upper limit !")},
        {m.dischargingVol < 5.0, QT_TR_NOOP("set the discharge finish voltage parameter over the lower limit !")},
        {m.chargingCur > 5.0, QT_TR_NOOP("set the charging current paramater over the upper limit !")},
        {m.chargingCur < 0.2, QT_TR_NOOP("set the charging current parameter over the lower limit !")},
        {m.dischargingCur > 10.0, QT_TR_NOOP("set the discharging current parameter over the upper limit !")},
        {m.dischargingCur < 0.2, QT_TR_NOOP("set the discharging current parameter over the lower limit !")},
        {m.endChargingCur > 5.0, QT_TR_NOOP("set the charging finish current paramter over the upper limit !")},
        {m.endChargingCur < 0.2, QT_TR_NOOP("set the charging finish current parameter over the lower limit !")},
        {diy && m.replenishVol > 17.0, QT_TR_NOOP("set the replenish voltage parameter over the upper limit !")},
        {diy && m.replenishVol < 0.0, QT_TR_NOOP("set the replenish voltage parameter over the lower limit !")},
        {diy && m.cycleTimes > 255, QT_TR_NOOP("set the cycle times parameter over the upper limit !")},
        {diy && m.sleepTime > 255, QT_TR_NOOP("set the sleep time parameter over the upper limit !")},
        {balance && m.balanceVol > 17.0, QT_TR_NOOP("set the balance voltage paramter over the upper limit !")},
        {balance && m.balanceVol < 5.0, QT_TR_NOOP("set the balance voltage parameter over the lower limit !")},
        {workMode == 0 && m.capacity > 1000.0, QT_TR_NOOP("set the battery capacity value over the upper limit !")},
        {workMode == 0 && m.capacity < 0.1, QT_TR_NOOP("set the battery capacity value over the lower limit !")},
    };
    for (const Check &c : checks) {
        if (c.failed) {
            // showInfo is not const, hence the cast.
            const_cast<MainWindow *>(this)->showInfo(QStringLiteral("warning"), tr(c.message));
            return false;
        }
    }
    return true;
}

void MainWindow::on_pushButton_setBatteryData_clicked()
{
    // Empty strings go to the information line before any new message.
    showInfo(QString(), QString());
    // While the button shows "Set Ok", a press only returns to editing; nothing is read or stored.
    if (ui->pushButton_setBatteryData->text() == kSetOkText) {
        ui->pushButton_setBatteryData->setText(kSetText);
        updateSetFields();
        return;
    }
    if (!readSetInputs() || !checkLimits())
        return;

    MainSetData &m = mainsetData;
    // Rounding runs after the limits were checked on the typed values: 17.004 V fails the 17 V
    // limit although it would round to 17.00.
    m.chargingVol = wireVol(m.chargingVol);
    m.dischargingVol = wireVol(m.dischargingVol);
    m.replenishVol = wireVol(m.replenishVol);
    m.balanceVol = wireVol(m.balanceVol);
    m.chargingCur = wireCur(m.chargingCur);
    m.dischargingCur = wireCur(m.dischargingCur);
    m.endChargingCur = wireCur(m.endChargingCur);
    // Only the fields that fed the set-up are echoed: the balance field in intelligent mode and in
    // a professional balance, otherwise the charge and discharge voltages, plus the replenish
    // voltage in DIY mode.
    if (workMode == 0) {
        showStored(ui->lineEdit_balanceVolOfIntelligent, m.balanceVol);
    } else if (workMode == 2 && m.func == 10) {
        showStored(ui->lineEdit_balanceVol, m.balanceVol);
    } else {
        showStored(ui->lineEdit_chargingVol, m.chargingVol);
        showStored(ui->lineEdit_dischargingVol, m.dischargingVol);
        if (workMode == 3)
            showStored(ui->lineEdit_endChargingVol, m.replenishVol);
    }

    createSetData();
    // Intelligent mode leaves the button text as it is.
    if (workMode != 0)
        ui->pushButton_setBatteryData->setText(kSetOkText);
    updateSetFields();
}

// Holds the fields saved for a professional set-up; ch 0 marks the all-select record.
static CmdInfo professionRecord(const MainSetData &m, quint16 ch)
{
    CmdInfo r;
    r.ch = ch;
    r.func = m.func;
    r.balanceVol = m.balanceVol;
    r.chargingVol = m.chargingVol;
    r.chargingCur = m.chargingCur;
    r.dischargingVol = m.dischargingVol;
    r.dischargingCur = m.dischargingCur;
    r.endChargingCur = m.endChargingCur;
    return r;
}

void MainWindow::createSetData()
{
    const MainSetData &m = mainsetData;
    bool any = false;
    for (int ch = 1; ch <= maxChannel; ++ch) {
        CmdInfo &s = setInfoList[ch];
        // Only selected channels get the set-up. any turns true on the first selected channel,
        // even if startBlocked then skips it.
        if (!s.selected)
            continue;
        any = true;
        // A set-up would replace the download of a run not yet stored.
        const QString blocked = mainFuncHandler->startBlocked(ch, s, devInfoList[ch]);
        if (!blocked.isEmpty()) {
            showInfo(QStringLiteral("warning"), blocked);
            continue;
        }
        s.func = m.func;
        // Functions 4..6 fill DIY step 0 and set command 5; cycling is enabled by a non-zero count
        // and replenishing by a positive voltage.
        if (m.func >= 4 && m.func <= 6) {
            DiyStepInfo &d = s.diySteps[0];
            d.diyFunc = quint8(m.func);
            d.cycleTimes = m.cycleTimes;
            d.cycleEnable = m.cycleTimes != 0;
            d.sleepTime = m.sleepTime;
            d.replenishVol = m.replenishVol;
            d.replenishEnable = m.replenishVol > 0;
            d.cycleOrder = quint8(m.cycleOrder);
            d.chargingVol = m.chargingVol;
            d.chargingCur = m.chargingCur;
            d.endChargingCur = m.endChargingCur;
            d.dischargingVol = m.dischargingVol;
            d.dischargingCur = m.dischargingCur;
            s.cmd = 5;
            // With single selection each channel's DIY data is saved under its own number; in
            // all-select mode the step is copied into record 0 and saved as channel 0.
            if (!allSelectMode) {
                mainFuncHandler->diySaveEnabled = true;
                mainFuncHandler->saveDiyData(s, m.func);
            } else {
                setInfoList[0].diySteps[0] = d;
                qCDebug(lcApp) << "保存自定义全选充电电压: " << d.chargingVol;
                mainFuncHandler->diySaveEnabled = true;
                CmdInfo tmpl = setInfoList[0];
                tmpl.ch = 0;
                mainFuncHandler->saveDiyData(tmpl, m.func);
            }
        } else {
            s.cycleTimes = m.cycleTimes;
            s.sleepTime = m.sleepTime;
            s.balanceVol = m.balanceVol;
            s.chargingVol = m.chargingVol;
            s.chargingCur = m.chargingCur;
            s.dischargingVol = m.dischargingVol;
            s.dischargingCur = m.dischargingCur;
            // The replenish voltage belongs to the DIY set-up it was typed
            // in; a charge, discharge, cycle or balance never replenishes.
            s.replenishVol = 0.0;
            s.endChargingCur = m.endChargingCur;
            // Command 0 marks parameters waiting for the tester's echo; setupPending keeps START
            // blocked until the command changes.
            s.cmd = 0;
            // Only the professional mode saves its record here; the intelligent set-up is not
            // saved.
            if (workMode == 2) {
                const quint16 target = allSelectMode ? 0 : quint16(ch);
                // In all-select mode the record is saved as channel 0 rather than under each
                // channel's number.
                mainFuncHandler->saveProfessionData(professionRecord(m, target), target);
            }
        }
        // One log entry per channel that received the set-up, with the mode, function and command
        // codes.
        mainFuncHandler->writeLog(ch,
                                  QStringLiteral("CV:%1-CC:%2-FV:%3-FC:%4").arg(s.chargingVol).arg(s.chargingCur).arg(s.dischargingVol).arg(s.dischargingCur),
                                  QStringLiteral("new create set data cmd ! M:%1-F:%2-T:%3").arg(workMode).arg(s.func).arg(s.cmd));
    }
    if (!any)
        showInfo(QStringLiteral("warning"), tr("please select channal first !"));
}

void MainWindow::setSetFieldsEnabled(bool on)
{
    const QList<QWidget *> fields = {ui->lineEdit_cycleNum, ui->lineEdit_sleepTime, ui->lineEdit_chargingVol,
                                     ui->lineEdit_chargingCur, ui->lineEdit_dischargingVol, ui->lineEdit_dischargingCur,
                                     ui->lineEdit_endChargingVol, ui->lineEdit_endChargingCur};
    // With no panel chosen, the SET button and every set-up field are off whatever on says.
    if (workMode == -1) {
        ui->pushButton_setBatteryData->setEnabled(false);
        for (QWidget *w : fields)
            w->setEnabled(false);
        ui->comboBox_diyFuncList->setEnabled(false);
        return;
    }
    ui->pushButton_setBatteryData->setEnabled(on);
    // Fields are editable only while allowed and not yet stored; after "Set Ok" they stay locked
    // until SET is pressed again.
    const bool edit = on && ui->pushButton_setBatteryData->text() != kSetOkText;
    for (QWidget *w : {ui->lineEdit_chargingVol, ui->lineEdit_chargingCur, ui->lineEdit_dischargingVol,
                       ui->lineEdit_dischargingCur, ui->lineEdit_endChargingCur})
        w->setEnabled(edit);
    if (workMode == 2) {
        ui->lineEdit_cycleNum->setEnabled(false);
        ui->lineEdit_sleepTime->setEnabled(false);
        ui->lineEdit_endChargingVol->setEnabled(false);
        ui->comboBox_funcList->setEnabled(edit);
    } else if (workMode == 3) {
        for (QWidget *w : {static_cast<QWidget *>(ui->lineEdit_cycleNum), static_cast<QWidget *>(ui->lineEdit_sleepTime),
                           static_cast<QWidget *>(ui->lineEdit_endChargingVol), static_cast<QWidget *>(ui->comboBox_diyFuncList)})
            w->setEnabled(edit);
    } else if (workMode == 0) {
        for (QWidget *w : {static_cast<QWidget *>(ui->comboBox_batteryType), static_cast<QWidget *>(ui->lineEdit_batteryCap),
                           static_cast<QWidget *>(ui->lineEdit_balanceVolOfIntelligent),
                           static_cast<QWidget *>(ui->comboBox_funcListOfIntelligent)})
            w->setEnabled(edit);
    }
}

void MainWindow::updateSetFields()
{
    // editing is true only while the button shows kSetText.
    const bool editing = ui->pushButton_setBatteryData->text() == kSetText;
    if (workMode == 0) {
        // In intelligent mode only the balance field follows the function, enabled for balance
        // (10).
        ui->lineEdit_balanceVolOfIntelligent->setEnabled(mainsetData.func == 10);
    } else if (workMode == 3) {
        for (QWidget *w : {static_cast<QWidget *>(ui->lineEdit_cycleNum), static_cast<QWidget *>(ui->lineEdit_sleepTime),
                           static_cast<QWidget *>(ui->lineEdit_chargingVol), static_cast<QWidget *>(ui->lineEdit_chargingCur),
                           static_cast<QWidget *>(ui->lineEdit_dischargingVol), static_cast<QWidget *>(ui->lineEdit_dischargingCur),
                           static_cast<QWidget *>(ui->lineEdit_endChargingVol), static_cast<QWidget *>(ui->lineEdit_endChargingCur),
                           static_cast<QWidget *>(ui->comboBox_diyFuncList)})
            w->setEnabled(editing);
    } else if (workMode == 2) {
        ui->lineEdit_cycleNum->setEnabled(false);
        ui->lineEdit_sleepTime->setEnabled(false);
        ui->lineEdit_endChargingVol->setEnabled(false);
        // Outside balance the balance field is off and both voltages are editable; in a balance
        // the two voltages come from the balance field and stay off, while the other fields follow
        // editing.
        if (mainsetData.func != 10) {
            ui->lineEdit_balanceVol->setEnabled(false);
            ui->lineEdit_chargingVol->setEnabled(true);
            ui->lineEdit_dischargingVol->setEnabled(true);
        } else {
            ui->lineEdit_chargingVol->setEnabled(false);
            ui->lineEdit_dischargingVol->setEnabled(false);
            for (QWidget *w : {static_cast<QWidget *>(ui->lineEdit_balanceVol), static_cast<QWidget *>(ui->comboBox_funcList),
                               static_cast<QWidget *>(ui->lineEdit_chargingCur), static_cast<QWidget *>(ui->lineEdit_dischargingCur),
                               static_cast<QWidget *>(ui->lineEdit_endChargingCur)})
                w->setEnabled(editing);
        }
    }
}

void MainWindow::refreshSetDataLineEdit(quint16 ch)
{
    if (ch > kMaxChannel)
        return;
    // In all-select mode the fields come from record 0, the record shared by all selected
    // channels.
    const int index = allSelectMode ? 0 : ch;
    if (workMode == 2) {
        // The saved set-up is loaded into setInfoList[index] before it is shown.
        mainFuncHandler->loadProfessionData(index, setInfoList);
        const CmdInfo &r = setInfoList[index];
        // The function combo is left alone while a channel runs; in all-select mode any running
        // channel counts.
        const bool running = allSelectMode ? anyChannelRunning() : devInfoList[ch].state == 1;
        if (!running) {
            // Functions 1, 2, 3 and 10 map to combo items 0..3; any other value selects item 0 and
            // is logged.
            switch (r.func) {
            case 1: ui->comboBox_funcList->setCurrentIndex(0); break;
            case 2: ui->comboBox_funcList->setCurrentIndex(1); break;
            case 3: ui->comboBox_funcList->setCurrentIndex(2); break;
            case 10: ui->comboBox_funcList->setCurrentIndex(3); break;
            default:
                ui->comboBox_funcList->setCurrentIndex(0);
                qCDebug(lcApp) << "refreshSetDataLineEdit exception !";
                break;
            }
        }
        ui->lineEdit_cycleNum->clear();
        ui->lineEdit_sleepTime->clear();
        ui->lineEdit_endChargingVol->clear();
        ui->lineEdit_balanceVol->setText(QString::number(r.balanceVol, 'f', 3));
        ui->lineEdit_chargingVol->setText(QString::number(r.chargingVol, 'f', 3));
        ui->lineEdit_dischargingVol->setText(QString::number(r.dischargingVol, 'f', 3));
        ui->lineEdit_chargingCur->setText(QString::number(r.chargingCur, 'f', 2));
        ui->lineEdit_dischargingCur->setText(QString::number(r.dischargingCur, 'f', 2));
        ui->lineEdit_endChargingCur->setText(QString::number(r.endChargingCur, 'f', 2));
    } else if (workMode == 3) {
        qCDebug(lcApp) << " ---> 开始刷新数据 : ";
        mainFuncHandler->loadDiyFunctions(index, setInfoList);
        const int func = mainsetData.func;
        if (func >= 4 && func <= 6) {
            // The loaded DIY steps sit at func - 2: function 4 reads step 2, function 5 step 3,
            // function 6 step 4.
            const DiyStepInfo &d = setInfoList[index].diySteps[func - 2];
            qCDebug(lcApp) << "index : " << index << " ---- funcNum : " << func << "lineedit_chargingVol : " << d.chargingVol;
            ui->lineEdit_cycleNum->setText(QString::number(d.cycleTimes));
            ui->lineEdit_sleepTime->setText(QString::number(d.sleepTime));
            ui->lineEdit_endChargingVol->setText(volText(d.replenishVol));
            ui->lineEdit_chargingVol->setText(volText(d.chargingVol));
            ui->lineEdit_dischargingVol->setText(volText(d.dischargingVol));
            ui->lineEdit_chargingCur->setText(QString::number(d.chargingCur, 'f', 2));
            ui->lineEdit_dischargingCur->setText(QString::number(d.dischargingCur, 'f', 2));
            ui->lineEdit_endChargingCur->setText(QString::number(d.endChargingCur, 'f', 2));
            ui->lineEdit_balanceVol->clear();
            // Order 12 shows item 0; every other value shows item 1.
            ui->comboBox_diyFuncList->setCurrentIndex(d.cycleOrder == 12 ? 0 : 1);
        } else {
            // Without a DIY function every field is emptied.
            qCDebug(lcApp) << " 清零 : " << func;
            for (QLineEdit *e : {ui->lineEdit_cycleNum, ui->lineEdit_sleepTime, ui->lineEdit_endChargingVol,
                                 ui->lineEdit_chargingVol, ui->lineEdit_dischargingVol, ui->lineEdit_chargingCur,
                                 ui->lineEdit_dischargingCur, ui->lineEdit_endChargingCur, ui->lineEdit_balanceVol})
                e->clear();
            ui->comboBox_diyFuncList->setCurrentIndex(0);
        }
    }
}

// ---------------------------------------------------------------- selection

bool MainWindow::anyChannelRunning() const
{
    // A channel counts as running when its state is 1.
    for (int ch = 1; ch <= maxChannel; ++ch)
        if (devInfoList[ch].state == 1)
            return true;
    return false;
}

void MainWindow::handlerClickedCheckBox(quint8 ch)
{
    if (ch < 1 || ch > maxChannel)
        return;
    // Ticking a box selects the channel and fills the fields from its saved set-up.
    setInfoList[ch].selected = true;
    refreshSetDataLineEdit(ch);
}

void MainWindow::handlerCancelCheckBox(quint8 ch)
{
    if (ch < 1 || ch > maxChannel)
        return;
    setInfoList[ch].selected = false;
}

void MainWindow::handlerSendStartChannelSelectFlag(quint16 ch)
{
    if (ch < 1 || ch > maxChannel)
        return;
    // The channel is deselected on its record and its tile, so a later set-up or start leaves it
    // out.
    setInfoList[ch].selected = false;
    devices[ch]->setSelected(false);
}

void MainWindow::handlerSendGetDiyDataResult(quint16 ch, quint8 funcNum, bool result)
{
    // Only failures for DIY functions 4..6 are reported, named by diyNames[funcNum - 4].
    if (result || funcNum < 4 || funcNum > 6)
        return;
    showInfo(QStringLiteral("warning"),
             tr("channal-%1 -<%2> function data synchronization excetion!").arg(ch).arg(diyNames[funcNum - 4]));
}

void MainWindow::allSelectPressed(QPushButton *all, QPushButton *single)
{
    // Entering all-select always selects (allToggle true); each later press in that mode flips it.
    // Only channels that are connected (connectCnt not 0) with a voltage above 0 change, and tile
    // clicks are turned off so the selection cannot be edited channel by channel.
    allToggle = allSelectMode ? !allToggle : true;
    allSelectMode = true;
    for (int ch = 1; ch <= maxChannel; ++ch) {
        if (devInfoList[ch].connectCnt != 0 && devInfoList[ch].vol > 0) {
            setInfoList[ch].selected = allToggle;
            devices[ch]->setSelected(allToggle);
        }
    }
    for (int ch = 1; ch <= maxChannel; ++ch)
        devices[ch]->setClickEnabled(false);
    all->setStyleSheet(selectStyle(all->objectName(), true));
    single->setStyleSheet(selectStyle(single->objectName(), false));
}

void MainWindow::singleSelectPressed(QPushButton *all, QPushButton *single)
{
    // Coming from all-select clears every channel (singleToggle false); each later press flips all
    // of them, connected or not. Tile clicks are turned back on.
    singleToggle = allSelectMode ? false : !singleToggle;
    allSelectMode = false;
    for (int ch = 1; ch <= maxChannel; ++ch) {
        setInfoList[ch].selected = singleToggle;
        devices[ch]->setSelected(singleToggle);
    }
    for (int ch = 1; ch <= maxChannel; ++ch)
        devices[ch]->setClickEnabled(true);
    single->setStyleSheet(selectStyle(single->objectName(), true));
    all->setStyleSheet(selectStyle(all->objectName(), false));
}

// The three panels share one pair of handlers; the arguments name the buttons whose styles are
// swapped.
void MainWindow::on_pushButton_allSelect_clicked() { allSelectPressed(ui->pushButton_allSelect, ui->pushButton_multipleSelect); }
void MainWindow::on_pushButton_allSelectIntelligent_clicked() { allSelectPressed(ui->pushButton_allSelectIntelligent, ui->pushButton_multipleSelectIntelligent); }
void MainWindow::on_pushButton_allSelectProfession_clicked() { allSelectPressed(ui->pushButton_allSelectProfession, ui->pushButton_multipleSelectProfession); }
void MainWindow::on_pushButton_multipleSelect_clicked() { singleSelectPressed(ui->pushButton_allSelect, ui->pushButton_multipleSelect); }
void MainWindow::on_pushButton_multipleSelectIntelligent_clicked() { singleSelectPressed(ui->pushButton_allSelectIntelligent, ui->pushButton_multipleSelectIntelligent); }
void MainWindow::on_pushButton_multipleSelectProfession_clicked() { singleSelectPressed(ui->pushButton_allSelectProfession, ui->pushButton_multipleSelectProfession); }

void MainWindow::on_pushButton_start_clicked()
{
    if (workMode == -1) {
        showInfo(QStringLiteral("warning"), tr("please select manual mode first !"));
    } else if (workMode == 0) {
        // Combo items 0..3 give functions 1, 2, 3 and 10; the SET path then reads, checks and
        // stores the set-up.
        switch (ui->comboBox_funcListOfIntelligent->currentIndex()) {
        case 0: mainsetData.func = 1; break;
        case 1: mainsetData.func = 2; break;
        case 2: mainsetData.func = 3; break;
        case 3: mainsetData.func = 10; break;
        default:
            mainsetData.func = 0;
            showInfo(QStringLiteral("error"), tr("the function select is invalid !"));
            return;
        }
        on_pushButton_setBatteryData_clicked();
    } else if (workMode == 2 || workMode == 3) {
        // START is disabled in this state; a click that came before the
        // next housekeeping tick is ignored the same way.
        if (setupPending(setInfoList, maxChannel))
            return;
        // A true return is handled as a failed start, and the general warning about running
        // channels appears only when startRefused reports nothing. Professional set-ups are saved
        // only on a false return, per selected channel or as record 0 in all-select mode.
        if (mainFuncHandler->startSelectedChannels(setInfoList, devInfoList, maxChannel)) {
            // A refused channel has said why on the information line.
            if (!mainFuncHandler->startRefused())
                showInfo(QStringLiteral("warning"), tr("Can't start the channel of running state !"));
        } else if (workMode == 2) {
            if (allSelectMode) {
                mainFuncHandler->saveProfessionData(professionRecord(mainsetData, 0), 0);
            } else {
                for (int ch = 1; ch <= maxChannel; ++ch)
                    if (setInfoList[ch].selected)
                        mainFuncHandler->saveProfessionData(professionRecord(mainsetData, quint16(ch)), ch);
            }
        }
    }
    // Reached on every path except an invalid intelligent function, so the next start needs a new
    // SET.
    ui->pushButton_setBatteryData->setText(kSetText);
}

void MainWindow::on_pushButton_stop_clicked()
{
    // A true return means no channel was selected.
    if (mainFuncHandler->stopSelectedChannels(setInfoList, maxChannel))
        showInfo(QStringLiteral("warning"), tr("please selet channel first !"));
}

QPushButton *MainWindow::activeAllButton() const
{
    // Returns the all-select button of the active panel; modes -1 and 1 have none.
    switch (workMode) {
    case 0: return ui->pushButton_allSelectIntelligent;
    case 2: return ui->pushButton_allSelectProfession;
    case 3: return ui->pushButton_allSelect;
    default: return nullptr;
    }
}

QPushButton *MainWindow::activeSingleButton() const
{
    switch (workMode) {
    case 0: return ui->pushButton_multipleSelectIntelligent;
    case 2: return ui->pushButton_multipleSelectProfession;
    case 3: return ui->pushButton_multipleSelect;
    default: return nullptr;
    }
}

void MainWindow::updateButtonStates()
{
    // START begins enabled in intelligent mode, otherwise only once a set-up is stored.
    bool start = workMode == 0 ? true : ui->pushButton_setBatteryData->text() != kSetText;
    bool set = true;
    bool panels = true;
    int count = 0;
    bool sawRunning = false;
    for (int ch = 1; ch <= maxChannel; ++ch) {
        const bool running = devInfoList[ch].state == 1;
        const bool sel = devices[ch]->isSelected();
        // In all-select mode a running channel turns off the panels, the set-up and START, and
        // keeps them off for the rest of the loop. Before that, set-up is allowed once any channel
        // is selected: channel 1 selected and idle, channel 2 running gives set true at 1, then
        // everything false at 2.
        if (allSelectMode) {
            if (sel)
                ++count;
            if (running) {
                sawRunning = true;
                panels = set = start = false;
            } else if (!sawRunning) {
                // A running channel anywhere keeps the set-up locked.
                set = count > 0;
            }
        } else if (sel) {
            // In single selection only selected channels count; in professional or DIY mode a
            // selected running channel blocks set-up and START.
            if (workMode == 2 || workMode == 3) {
                if (running)
                    set = start = false;
            } else {
                set = true;
                if (running)
                    start = false;
            }
        }
    }
    // Parameters the tester has not echoed yet also keep START off.
    if ((workMode == 2 || workMode == 3) && setupPending(setInfoList, maxChannel))
        start = false;
    ui->pushButton_start->setEnabled(start);
    setSetFieldsEnabled(set);
    ui->pushButton_selectIntelligentFunc->setEnabled(panels);
    ui->pushButton_selectProfessionFunc->setEnabled(panels);
    ui->pushButton_selectDIYFunc->setEnabled(panels);
}

void MainWindow::updateSelectButtons()
{
    QPushButton *all = activeAllButton();
    QPushButton *single = activeSingleButton();
    if (!all || !single)
        return;
    // Only the button of the other selection mode changes; it stays off while any channel runs, so
    // the mode cannot switch mid-run.
    const bool free = !anyChannelRunning();
    if (allSelectMode)
        single->setEnabled(free);
    else
        all->setEnabled(free);
}
