// The settings path of the main window: filling the user dialog, opening the admin dialog.
#include "gui/MainWindow.h"

#include "gui/Dialog_Operators.h"
#include "gui/Dialog_Settings_Admin.h"
#include "gui/Dialog_Settings_User.h"

#include "base/Clock.h"

#include <QCheckBox>
#include <QDebug>
#include <QLabel>
#include <QStatusBar>

// Reached once the user dialog's modal run has returned, with the cycle still stopped; the
// admin dialog restarts it when it ends.
void MainWindow::Lanch_Dialogo_Settings_Admin() {
    // The ordinary settings come from the window's own copy, but the language comes from the user
    // dialog, which may hold a choice newer than the window's. Polling and the second level are
    // read from the supervision's data instead.
    dialog_Settings_Admin->Prepara_Dialogo(settings, dialog_Settings_User->language_index);
    dialog_Settings_Admin->Prepara_Polling(supervision->Data().settings.polling);
    dialog_Settings_Admin->Prepara_Second_Level(supervision->Data().settings.second_level);
    const Mail_Outcomes &o = supervision->Outcomes();
    const QString addresses[3] = {settings.email_1_adress, settings.email_2_adress, settings.email_3_adress};
    QStringList failures, reasons;
    // Mail_Outcomes numbers the recipients from 1, so array entry 0 is asked for as recipient 1.
    // The current address goes with the number in each query.
    for (int i = 0; i < 3; ++i) {
        failures << o.Last_Failure(i + 1, addresses[i]);
        reasons << o.Last_Reason(i + 1, addresses[i]);
    }
    // The second level adds a fourth failure text after the three recipients, but no reason, so
    // the two lists differ in length and their order matters.
    failures << o.Last_Failure(Mail_Outcomes::kSecondLevel,
                               supervision->Data().settings.second_level.address);
    dialog_Settings_Admin->Mostra_Esiti_Mail(failures, reasons);
    {
        // Setting the box from the stored state would otherwise emit its change signals as if the
        // user had clicked it. The inner scope ends the blocking before the dialog opens.
        const QSignalBlocker quiet(dialog_Settings_Admin->checkBox_Monthly_Report);
        dialog_Settings_Admin->checkBox_Monthly_Report->setChecked(
            supervision->Monthly_Mail().State().enabled);
    }
    dialog_Settings_Admin->Prepara_Accesso(supervision->Signed_Admin_Access(),
                                           dialog_Settings_User->admin_signer);
    // The call blocks until the dialog closes, so every value has to be filled in above it.
    dialog_Settings_Admin->exec();
}

void MainWindow::Lanch_Dialogo_Operators() {
    Dialog_Operators d(dialog_Settings_Admin, *supervision, dialog_Settings_Admin->signed_by);
    d.exec();
}

// The fields are copied first and Prepara_Dialogo runs last, so it finds the current values in
// place.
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

void MainWindow::Segna_Pausa(bool paused, const QString &text) {
    auto *label = findChild<QLabel *>("label_Pausa");
    if (!paused) {
        if (label)
            label->hide();
        setWindowTitle(settings.nome_centrale);
        return;
    }
    // The label is made at the first pause and found again by its object name; without that name
    // each pause would add another label to the status bar.
    if (!label) {
        label = new QLabel(this);
        label->setObjectName("label_Pausa");
        label->setStyleSheet("QLabel { color: rgb(200, 0, 0); font-weight: bold; }");
        statusBar()->addPermanentWidget(label);
    }
    label->setText(text);
    label->setAccessibleName(text);
    // Needed from the second pause on, because resuming hides the label instead of deleting it.
    label->show();
    setWindowTitle(QString("%1 - %2").arg(settings.nome_centrale, text));
}
