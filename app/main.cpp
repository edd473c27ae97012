#include "Dialog_1_Partenza.h"
#include "MainWindow.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication a(argc, argv);
    MainWindow w;
    w.dialog_1_Partenza->show();
    w.dialog_1_Partenza->Timer_Start_Up.start(250);
    return a.exec();
}
