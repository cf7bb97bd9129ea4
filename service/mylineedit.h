#ifndef VOLTARYX_MYLINEEDIT_H
#define VOLTARYX_MYLINEEDIT_H

#include <QLineEdit>

// A line edit that reports a left-button press, so a window can prompt for
// what belongs in it.
class MyLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit MyLineEdit(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

#endif
