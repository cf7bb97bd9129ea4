#ifndef VOLTARYX_FORM_DEV_H
#define VOLTARYX_FORM_DEV_H

#include "cmdinfo.h"

#include <QWidget>

namespace Ui {
class Form_Dev;
}

// One channel's tile: state, live values and the selection mark.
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

private:
    Ui::Form_Dev *ui;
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
