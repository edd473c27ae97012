#include "base/Clock.h"
#include "gui/Dialog_1_Partenza.h"
#include "gui/MainWindow.h"
#include "storage/Database_Schema.h"
#include "storage/Settings_Store.h"
#include "supervision/Instance_Check.h"
#include "supervision/Signal_Watcher.h"
#include "supervision/Site_Lock.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QIcon>
#include <QMessageBox>
#include <QSessionManager>
#include <QTimer>

namespace {
// The site is run by another process (the service, or this program started elsewhere with the
// same data directory): say who, in the site's language, and leave it alone. The box closes
// itself after a minute, so an autostart at a site the service runs leaves nothing behind.
int refuseSite(const Site_Lock &lock) {
    fprintf(stderr, "%s\n", qPrintable(lock.Refusal_Text(0)));
    const int language = Settings_Store::Language_In_File(Database_Schema::Database_Path());
    QMessageBox box(QMessageBox::Warning, Site_Lock::Refusal_Title(language), lock.Refusal_Text(language),
                    QMessageBox::Ok);
    QTimer::singleShot(Clock::Period(60000), &box, &QMessageBox::accept);
    Signal_Watcher signals_; // a stop from the system closes the box too
    QObject::connect(&signals_, &Signal_Watcher::Shutdown_Requested, &box, &QMessageBox::reject);
    box.exec();
    return 1;
}
} // namespace

int main(int argc, char *argv[]) {
    // Before anything is built: a signal from here on waits for the orderly close instead of
    // ending the process with the system's default (a service manager reads 143 as a failure).
    Signal_Watcher::Install();
    QApplication a(argc, argv);
    a.setWindowIcon(QIcon(":/Images/App_Icon.png"));
    a.setDesktopFileName("cold-storage-supervisor");
    // Demo and soak runs only: SUPERVISOR_PERIOD_SCALE=0.05 runs every timer of the program 20 times faster.
    bool ok = false;
    const double scale = qEnvironmentVariable("SUPERVISOR_PERIOD_SCALE").toDouble(&ok);
    if (ok && scale > 0)
        Clock::Set_Period_Scale(scale);
    // One process per site. Another copy of this program is left to the start-up's own check,
    // which says so in its own words; anything else holding the site refuses this start.
    Site_Lock site(QDir::currentPath());
    if (!Instance_Check::Another_Copy_Running("Monitoring_Kq7")) {
        switch (site.Take("cold-storage-supervisor")) {
        case Site_Lock::Result::Taken:
            break;
        case Site_Lock::Result::Held_Elsewhere:
            return refuseSite(site);
        case Site_Lock::Result::Failed:
            qWarning().noquote() << "Site lock" << site.Path() << "cannot be used:" << site.Error();
            break;
        }
    }
    // Told to stop before anything ran: there is nothing to write.
    if (Signal_Watcher::Pending())
        return 0;
    MainWindow w;
    // A signal or the end of the desktop session closes the program in order, without the
    // question; Qt's own session handling would close the window through it and cancel the logout.
    Signal_Watcher signals_;
    QObject::connect(&signals_, &Signal_Watcher::Shutdown_Requested, &w,
                     [&w](int number) { w.System_Close(QStringLiteral("signal %1").arg(number)); });
    QGuiApplication::setFallbackSessionManagementEnabled(false);
    QObject::connect(&a, &QGuiApplication::commitDataRequest, &w,
                     [&w](QSessionManager &) { w.System_Close(QStringLiteral("session end")); });
    // Quit by any other way (the session manager's last word): what is pending is written first.
    QObject::connect(&a, &QCoreApplication::aboutToQuit, &w, &MainWindow::Write_Pending_Now);
    w.dialog_1_Partenza->show();
    w.dialog_1_Partenza->Timer_Start_Up.start(250);
    return a.exec();
}
