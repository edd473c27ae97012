#include "Clock.h"
#include "Dialog_1_Partenza.h"
#include "MainWindow.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[]) {
    QApplication a(argc, argv);
    a.setWindowIcon(QIcon(":/Images/App_Icon.png"));
    a.setDesktopFileName("cold-storage-supervisor");
    // Demo and soak runs only: SUPERVISOR_PERIOD_SCALE=0.05 runs every timer of the program 20 times faster.
    bool ok = false;
    const double scale = qEnvironmentVariable("SUPERVISOR_PERIOD_SCALE").toDouble(&ok);
    if (ok && scale > 0)
        Clock::Set_Period_Scale(scale);
    MainWindow w;
    w.dialog_1_Partenza->show();
    w.dialog_1_Partenza->Timer_Start_Up.start(250);
    return a.exec();
}
