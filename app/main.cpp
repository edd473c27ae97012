#include "base/Clock.h"
#include "gui/Dialog_1_Partenza.h"
#include "gui/MainWindow.h"
#include "supervision/Signal_Watcher.h"

#include <QApplication>
#include <QIcon>
#include <QSessionManager>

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
    // A signal or the end of the desktop session closes the program in order, without the
    // question; Qt's own session handling would close the window through it and cancel the logout.
    Signal_Watcher signals_;
    QObject::connect(&signals_, &Signal_Watcher::Shutdown_Requested, &w, &MainWindow::System_Close);
    QGuiApplication::setFallbackSessionManagementEnabled(false);
    QObject::connect(&a, &QGuiApplication::commitDataRequest, &w,
                     [&w](QSessionManager &) { w.System_Close(); });
    // Quit by any other way (the session manager's last word): what is pending is written first.
    QObject::connect(&a, &QCoreApplication::aboutToQuit, &w, &MainWindow::Write_Pending_Now);
    w.dialog_1_Partenza->show();
    w.dialog_1_Partenza->Timer_Start_Up.start(250);
    return a.exec();
}
