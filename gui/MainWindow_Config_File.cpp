// Saving and loading the configuration file: the slots ask for the file and forward to
// Config_File (the format) and Config_Tables (the database); memory follows the commit.
#include "gui/MainWindow.h"

#include "base/Clock.h"
#include "gui/Dialog_Settings_Admin.h"
#include "gui/File_Prompt.h"
#include "gui/User_Prompt.h"
#include "storage/Config_File.h"
#include "storage/Config_Tables.h"
#include "storage/Recording_History.h"

#include <QDebug>
#include <QFile>
#include <QSaveFile>
#include <QStackedWidget>
#include <QTreeWidget>

namespace {
QString fileCaption() {
    return QObject::tr("Save CorvalentiMS Configuration");
}
QString fileFilter() {
    return QObject::tr("Corvalenti MS Config File (*.cfg);;All Files (*)");
}
} // namespace

Config_Contents MainWindow::Configurazione_Attuale() const {
    Config_Contents c;
    c.settings = settings;
    c.settings.language_index = language_index;
    c.admin = *dialog_Settings_Admin;
    c.rooms = Room_List;
    c.devices = device_registry.devices;
    return c;
}

void MainWindow::Save_configuration_MAIN() {
    const QString name = File_Prompt::Save_File_Name(this, fileCaption(), QString(), fileFilter());
    if (name.isEmpty())
        return;
    // Written aside and renamed at the end, so a failed save leaves the old file whole.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly)) {
        User_Prompt::Information(this, "Unable to open file", file.errorString(), QMessageBox::Ok);
        return;
    }
    // The file carries the SMTP password.
    const bool saved = file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                       Config_File::Write(file, Configurazione_Attuale()) && file.commit();
    if (!saved) {
        const QString reason = file.errorString();
        file.cancelWriting();
        User_Prompt::Information(this, "Unable to save file", reason, QMessageBox::Ok);
    }
}

void MainWindow::Load_Configuration_MAIN() {
    qDebug().noquote() << "Load_Configuration_MAIN ";
    const QString name = File_Prompt::Open_File_Name(this, fileCaption(), QString(), fileFilter());
    qDebug().noquote() << name;
    if (name.isEmpty())
        return;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        User_Prompt::Information(this, "Unable to open file", file.errorString(), QMessageBox::Ok);
        return;
    }
    qDebug().noquote() << "LOAD OK    -------------  ";
    Config_Contents loaded;
    QString why;
    switch (Config_File::Read(file, loaded, &why)) {
    case Config_File::Read_Result::Wrong_Version:
        User_Prompt::Critical(this, "Error",
                              "This File has been Created by a different version of the program!",
                              QMessageBox::Ok);
        return;
    case Config_File::Read_Result::Damaged:
        qDebug().noquote() << "Load_Configuration_MAIN  refused:" << why;
        User_Prompt::Critical(this, "Error",
                              QString("This File is damaged (%1): nothing has been loaded.").arg(why),
                              QMessageBox::Ok);
        return;
    case Config_File::Read_Result::Ok:
        break;
    }
    loaded.settings.password_admin =
        Config_File::Password_To_Store(loaded.settings.password_admin, settings.password_admin);
    if (Esegui_caricamento_Configurazione(loaded))
        qDebug().noquote() << "LOAD DONE    -------------  ";
}

bool MainWindow::Esegui_caricamento_Configurazione(const Config_Contents &loaded) {
    if (!Apri_Database("Esegui_caricamento_Configurazione"))
        return false;
    // A writing pass cut short still holds its transaction.
    Passo_Scrittura.Finish(db, device_registry);
    query.finish();
    QVector<qint32> oldIds;
    for (const Refrigerator_Record &d : device_registry.devices)
        oldIds.append(d.id);
    QString error;
    const bool stored = Config_Tables::Replace(db, loaded, oldIds, Ora_Attuale, &error);
    Chiudi_Database();
    if (!stored) {
        Avviso_Database("Esegui_caricamento_Configurazione", error);
        return false;
    }

    // The file is in the tables: now memory, tree and (at the cycle's restart) the workers.
    settings = loaded.settings;
    language_index = settings.language_index;
    static_cast<Admin_Live_Settings &>(*dialog_Settings_Admin) = loaded.admin;
    Applica_Stanze_Dispositivi(loaded.rooms, loaded.devices);
    const QString startUp = Recording_History::Start_Up_Event(Ora_Attuale);
    for (Refrigerator_Record &d : device_registry.devices) {
        d.event_log = QStringList{startUp};
        d.pending_events = QStringList{startUp};
    }
    // As after start-up: every device not connected yet, the old site's alarm over.
    Aggiorna_Stato_Albero();
    Aggiorna_Intestazione_Albero();
    setWindowTitle(settings.nome_centrale);
    return true;
}

// Rooms and devices replaced as a whole: lists, registry with its per-device flags, tree, and the
// workers rebuilt from the registry when the cycle starts again.
void MainWindow::Applica_Stanze_Dispositivi(const QVector<Room_Entry> &rooms,
                                            const QVector<Refrigerator_Record> &devices) {
    Room_List.clear();
    for (const Room_Entry &r : rooms)
        Room_List.append(Room_Entry{r.id, r.name, 3});
    Room_Position_Map = Build_Room_Position_Map(Room_List);
    device_registry.clear();
    const qint64 now = Clock::nowSecs();
    for (const Refrigerator_Record &d : devices)
        device_registry.append(d, now);

    // Screens that showed an old device or room show the logo until one is chosen again.
    Indice_Frigo_Selezionato = -1;
    Indice_Room_Attuale = -1;
    ID_Room_Attuale = -1;
    if (stackedWidget)
        stackedWidget->setCurrentIndex(0);
    Riempi_Albero();
    if (TREE)
        TREE->expandAll();
    Bool_Ricostruisci_Worker = true;
}
