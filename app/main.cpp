#include "mainwindow.h"
#include "platform.h"

#include <QApplication>
#include <QTextCodec>

int main(int argc, char *argv[])
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf-8"));
    keepSystemAwake();
    QApplication a(argc, argv);
    MainWindow w;
    w.show();
    return a.exec();
}
