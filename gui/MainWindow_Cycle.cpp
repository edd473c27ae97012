// The window's side of the supervision cycle: the slots that drive it and the boxes it asks for.
// The cycle itself is Supervision_Cycle.
#include "gui/MainWindow.h"

#include "gui/Dialog_1_Partenza.h"
#include "gui/Dialog_Attesa_Text.h"
#include "gui/Dialog_Attesa_Update.h"
#include "gui/Dialog_Choose_Export.h"
#include "gui/Dialog_Settings_User.h"

#include <QCoreApplication>
#include <QStackedWidget>
#include <QTextEdit>

void MainWindow::Main_Loop_Slot() {
    supervision->Cycle().Tick();
}

void MainWindow::Dialog_Main_Restart_timer() {
    supervision->Resume();
}

// The writing pass has written every device: its dialog closes; the cycle goes on by its stop mode.
void MainWindow::Aggiornamento_Terminato_MAIN() {
    dialog_Attesa_Update->close();
}

void MainWindow::Setting_Gear_Premuto() {
    if (supervision->Cycle().Month_Change_Under_Way())
        return;
    if (textEdit_Eventi)
        textEdit_Eventi->hide();
    dialog_Choose_Export->hide(); // its device may change or go while the settings are open
    if (stackedWidget)
        stackedWidget->setCurrentIndex(0);
    supervision->Pause_For_Changes(); // the wait box runs until the workers are stopped
}

void MainWindow::Mostra_Attesa(const QString &text, bool modal) {
    dialog_Attesa_Text->Imposta_Testo(text);
    if (modal)
        dialog_Attesa_Text->exec();
    else
        dialog_Attesa_Text->show();
}

void MainWindow::Mostra_Settings_User() {
    Prepara_Dialog_Settings_User();
    dialog_Settings_User->exec();
    supervision->Cycle().Settings_Returned(dialog_Settings_User->restart_on_close);
}

void MainWindow::Chiusura_Approvata() {
    Bool_Chiusura_Approvata = true;
    close();
}

void MainWindow::System_Close(const QString &how) {
    if (supervision->System_Closing() || Bool_Chiusura_Approvata)
        return;
    dialog_1_Partenza->Timer_Start_Up.stop(); // a start-up under way goes no further
    supervision->System_Close(how);
}
