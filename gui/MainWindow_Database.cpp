// The database file at start-up and the settings slots of the main window.
#include "gui/MainWindow.h"

#include "base/Clock.h"
#include "gui/Dialog_Lingua_Iniziale.h"
#include "gui/Dialog_Settings_Admin.h"
#include "gui/Dialog_Settings_User.h"
#include "gui/User_Prompt.h"
#include "storage/Admin_Password.h"
#include "storage/Config_Messages.h"
#include "storage/Database_Schema.h"
#include "storage/Recording_Pass.h"
#include "storage/Settings_Store.h"

#include <QAction>
#include <QDebug>
#include <QSqlError>
#include <QTreeWidget>

bool MainWindow::Apri_Database(const QString &operation, int busyTimeoutMs) {
    const bool wasOpen = db.isOpen();
    QSqlError error;
    if (wasOpen || db.open()) {
        if (busyTimeoutMs > 0)
            QSqlQuery(db).exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(busyTimeoutMs));
        if (wasOpen)
            return true;
        // The driver opens anything; only reading the schema tells a database from other bytes.
        // A lock held elsewhere is no fault of the file: the operation meets it and copes.
        error = Database_Schema::Probe(db);
        if (!error.isValid() || Database_Schema::Is_Lock_Error(error)) {
            query = QSqlQuery(db);
            return true;
        }
        db.close();
    } else {
        error = db.lastError();
    }
    Avviso_Database(operation, error.text());
    return false;
}

void MainWindow::Avviso_Database(const QString &operation, const QString &driverError) {
    Testo_Messaggio = Database_Schema::Open_Error_Text(driverError);
    if (Bool_Arresto_Sistema) { // nobody is left to answer a box
        qDebug().noquote() << Database_Schema::Open_Error_Title(operation) << Testo_Messaggio;
        return;
    }
    User_Prompt::Warning(this, Database_Schema::Open_Error_Title(operation), Testo_Messaggio,
                         QMessageBox::Cancel);
}

void MainWindow::Chiudi_Database() {
    query = QSqlQuery();
    if (db.isOpen())
        db.close();
}

void MainWindow::Verifica_Iniziale_DB() {
    Ora_Attuale = Clock::now();
    Mese_Corrente = Ora_Attuale.date();
    Percorso_Database = Database_Schema::Database_Path();
    const bool nuovo = Database_Schema::Create_If_Missing(Percorso_Database);

    if (!db.isValid())
        db = QSqlDatabase::contains(QSqlDatabase::defaultConnection)
                 ? QSqlDatabase::database(QSqlDatabase::defaultConnection, false)
                 : QSqlDatabase::addDatabase("QSQLITE");
    db.setDatabaseName(Percorso_Database);
    if (!db.open()) {
        Avviso_Database("Verifica_Iniziale_DB", db.lastError().text());
        return;
    }
    // A file that is not a database (other bytes, cut short, a zeroed header) opens all the same;
    // it is reported and left exactly as it is: nothing is created in it or written to it.
    const QSqlError probe = Database_Schema::Probe(db);
    if (probe.isValid()) {
        db.close();
        Avviso_Database("Verifica_Iniziale_DB", probe.text());
        return;
    }
    query = QSqlQuery(db);
    Database_Schema::Check_Fixed_Tables(query);
    if (!Database_Schema::Fixed_Tables_Present(query)) {
        const QString why = query.lastError().text();
        Chiudi_Database();
        Avviso_Database("Verifica_Iniziale_DB", why);
        return;
    }
    Database_Schema::Restrict_Permissions(Percorso_Database);

    // A first start cut short (at the language question, say) leaves the tables without a single
    // settings row; it is finished now instead of running for good without settings.
    if (nuovo || Database_Schema::Settings_Empty(query))
        Scrittura_Default_Settings();
    Lettura_dati_Settings();

    Database_Schema::Load_Rooms(query, Room_List);
    Room_Position_Map = Build_Room_Position_Map(Room_List);
    Database_Schema::Load_Devices(query, device_registry, Clock::nowSecs());
    Riempi_Albero();
    Verifica_Tabelle_Mese();
    Chiudi_Database();
}

void MainWindow::Scrittura_Default_Settings() {
    dialog_Lingua_Iniziale->Lingua_Scelta = 0;
    dialog_Lingua_Iniziale->exec();
    if (Bool_Arresto_Sistema)
        return; // ended while asking: nobody chose, the next start asks again
    const int scelta = dialog_Lingua_Iniziale->Lingua_Scelta;
    qDebug().noquote() << QString::asprintf("language_Choose   %i", scelta);
    Settings_Store::Scrittura_Default_Settings(query, scelta);
}

void MainWindow::Lettura_dati_Settings() {
    Settings_Store::Lettura_dati_Settings(query, settings, *dialog_Settings_Admin);
    Settings_Store::Upgrade_Admin_Password(query, settings);
    language_index = settings.language_index;
}

bool MainWindow::Aggiorna_DB_Settings_Admin(const Settings_Values &values, QSqlError *error) {
    return Settings_Store::Write_Admin(db, values, *dialog_Settings_Admin, error);
}

// Both settings slots write in one checked transaction, waiting for a lock held elsewhere no
// longer than a writing pass does; memory takes the new values only once they are stored.
void MainWindow::Dialog_Settings_User_Accepted() {
    qDebug().noquote() << "Dialog_Settings_User_Accepted";
    if (Apri_Database("Dialog_Settings_User_Accepted", Recording_Pass::kBusyTimeoutMs)) {
        Settings_Values next = settings;
        next.nome_centrale = dialog_Settings_User->site_name;
        next.language_index = dialog_Settings_User->language_index;
        next.sound_active = dialog_Settings_User->sound_active;
        QSqlError error;
        const bool stored = Settings_Store::Write_User(db, next, &error);
        Chiudi_Database();
        if (stored) {
            settings = next;
            language_index = settings.language_index;
        } else {
            Avviso_Database("Dialog_Settings_User_Accepted",
                            Config_Messages::Database_Failure(error, language_index));
        }
    }
    Dopo_Settings_Accettati();
}

void MainWindow::Dialog_Settings_Admin_Accepted() {
    qDebug().noquote() << "Dialog_Settings_Admin_Accepted";
    if (Apri_Database("Dialog_Settings_Admin_Accepted", Recording_Pass::kBusyTimeoutMs)) {
        const Settings_Values &v = dialog_Settings_Admin->values;
        Settings_Values next = settings;
        next.nome_centrale = v.nome_centrale;
        // The admin dialog may hand over a newly typed password; only its hash is kept.
        next.password_admin = Admin_Password::Is_Hashed(v.password_admin) || v.password_admin.isEmpty()
                                  ? v.password_admin
                                  : Admin_Password::Hash(v.password_admin);
        next.sound_active = v.sound_active;
        next.language_index = v.language_index;
        next.smtp_server_name = v.smtp_server_name;
        next.smtp_user_name = v.smtp_user_name;
        next.smtp_password = v.smtp_password;
        next.smtp_type_connection = v.smtp_type_connection;
        next.smtp_server_port = v.smtp_server_port;
        qDebug().noquote() << QString::asprintf("Smtp_Server_Port:  %i", next.smtp_server_port);
        qDebug().noquote() << QString::asprintf("Smtp_Type_Connection:  %i", next.smtp_type_connection);
        next.email_1_active = v.email_1_active;
        next.email_2_active = v.email_2_active;
        next.email_3_active = v.email_3_active;
        next.email_1_adress = v.email_1_adress;
        next.email_2_adress = v.email_2_adress;
        next.email_3_adress = v.email_3_adress;
        QSqlError error;
        const bool stored = Aggiorna_DB_Settings_Admin(next, &error);
        Chiudi_Database();
        if (stored) {
            settings = next;
            language_index = settings.language_index;
            if (action_Report)
                action_Report->setVisible(dialog_Settings_Admin->daily_report);
        } else {
            Avviso_Database("Dialog_Settings_Admin_Accepted",
                            Config_Messages::Database_Failure(error, language_index));
        }
    }
    Dopo_Settings_Accettati();
}

// Either settings dialog accepted: refresh the frame and let the cycle rebuild every worker.
void MainWindow::Dopo_Settings_Accettati() {
    Aggiorna_Intestazione_Albero();
    Segna_Pausa(false);
    setWindowTitle(settings.nome_centrale);
    Bool_Ricostruisci_Worker = true;
    Stato_Main_Loop = 0;
    Timer_Main_Loop->start(Clock::Period(50));
}
