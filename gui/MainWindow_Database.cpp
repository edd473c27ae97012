// The database file at start-up and the settings slots of the main window.
#include "gui/MainWindow.h"

#include "gui/Dialog_Settings_Admin.h"
#include "gui/Dialog_Settings_User.h"

#include <QAction>
#include <QDebug>
#include <QTreeWidget>

bool MainWindow::Apri_Database(const QString &operation, int busyTimeoutMs) {
    return supervision->Database().Open(operation, busyTimeoutMs);
}

void MainWindow::Avviso_Database(const QString &operation, const QString &driverError) {
    supervision->Database().Warn(operation, driverError);
}

void MainWindow::Chiudi_Database() {
    supervision->Database().Close();
}

// The site as the file holds it (the supervision reads it), then the tree.
void MainWindow::Verifica_Iniziale_DB() {
    supervision->Open_Site();
    Riempi_Albero();
}

void MainWindow::Lettura_dati_Settings() {
    supervision->Data().settings.Read(query);
}

bool MainWindow::Aggiorna_DB_Settings_Admin(const Settings_Values &values, QSqlError *error) {
    return supervision->Data().settings.Write_Admin(db, values, error);
}

// Both settings slots write in one checked transaction, waiting for a lock held elsewhere no
// longer than a writing pass does; memory takes the new values only once they are stored.
void MainWindow::Dialog_Settings_User_Accepted() {
    qDebug().noquote() << "Dialog_Settings_User_Accepted";
    supervision->Apply_User_Settings(dialog_Settings_User->site_name, dialog_Settings_User->language_index,
                                     dialog_Settings_User->sound_active);
    Dopo_Settings_Accettati();
}

void MainWindow::Dialog_Settings_Admin_Accepted() {
    qDebug().noquote() << "Dialog_Settings_Admin_Accepted";
    const bool stored = supervision->Apply_Admin_Settings(dialog_Settings_Admin->values);
    supervision->Apply_Polling(dialog_Settings_Admin->polling);
    supervision->Apply_Second_Level(dialog_Settings_Admin->second_level);
    // One database warning at most: the signature setting is stored only after the others were.
    if (stored)
        supervision->Set_Signed_Admin_Access(dialog_Settings_Admin->signed_access,
                                             dialog_Settings_Admin->signed_by);
    if (action_Report)
        action_Report->setVisible(Impostazioni_Live.daily_report);
    Dopo_Settings_Accettati();
}

// Either settings dialog accepted: refresh the frame and let the cycle rebuild every worker.
void MainWindow::Dopo_Settings_Accettati() {
    Aggiorna_Intestazione_Albero();
    setWindowTitle(settings.nome_centrale);
    supervision->Resume();
}
