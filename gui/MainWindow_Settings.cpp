// The settings path of the main window: filling the user dialog, opening the admin dialog.
#include "gui/MainWindow.h"

#include "gui/Dialog_Settings_Admin.h"
#include "gui/Dialog_Settings_User.h"

// Reached once the user dialog's modal run has returned, with the cycle still stopped; the
// admin dialog restarts it when it ends.
void MainWindow::Lanch_Dialogo_Settings_Admin() {
    dialog_Settings_Admin->Prepara_Dialogo(settings, dialog_Settings_User->language_index);
    dialog_Settings_Admin->Mostra_Esiti_Mail({mail_outcomes.Last_Failure(1, settings.email_1_adress),
                                              mail_outcomes.Last_Failure(2, settings.email_2_adress),
                                              mail_outcomes.Last_Failure(3, settings.email_3_adress)});
    dialog_Settings_Admin->exec();
}

void MainWindow::Prepara_Dialog_Settings_User() {
    Dialog_Settings_User *d = dialog_Settings_User;
    d->admin_password = settings.password_admin;
    d->language_index = language_index;
    d->site_name = settings.nome_centrale;
    d->sound_active = settings.sound_active;
    d->email_active_1 = settings.email_1_active;
    d->email_active_2 = settings.email_2_active;
    d->email_active_3 = settings.email_3_active;
    d->email_address_1 = settings.email_1_adress;
    d->email_address_2 = settings.email_2_adress;
    d->email_address_3 = settings.email_3_adress;
    d->smtp_server = settings.smtp_server_name;
    d->Prepara_Dialogo();
}
