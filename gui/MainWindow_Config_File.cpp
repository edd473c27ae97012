// Saving and loading the configuration file: the slots ask for the file and forward to
// Config_File (the format) and Config_Tables (the database); memory follows the commit.
#include "gui/MainWindow.h"

#include "base/Clock.h"
#include "gui/Dialog_Settings_Admin.h"
#include "gui/File_Prompt.h"
#include "gui/User_Prompt.h"
#include "gui/Window_Texts.h"
#include "storage/Config_Check.h"
#include "storage/Config_File.h"
#include "storage/Config_Messages.h"
#include "storage/Config_Tables.h"
#include "storage/Recording_History.h"
#include "storage/Recording_Pass.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>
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
    c.admin = Impostazioni_Live;
    c.rooms = Room_List;
    c.devices = device_registry.devices;
    return c;
}

void MainWindow::Save_configuration_MAIN() {
    const QString typed = File_Prompt::Save_File_Name(this, fileCaption(), QString(), fileFilter());
    if (typed.isEmpty())
        return;
    const QString name = Config_File::Save_Name(typed);
    const bool older = QFile::exists(name);
    bool madePrivate = false, opened = false;
    QString reason;
    const Config_Contents contents = Configurazione_Attuale();
    if (!Config_File::Save(name, contents, &madePrivate, &opened, &reason)) {
        if (!opened) {
            User_Prompt::Information(this, "Unable to open file", reason, QMessageBox::Ok);
            return;
        }
        if (older)
            reason += QLatin1Char('\n') + Config_Messages::Older_File_Kept(language_index);
        User_Prompt::Information(this, "Unable to save file", reason, QMessageBox::Ok);
        return;
    }
    // The file carries the SMTP password: FAT, exFAT and some shares cannot make it private.
    if (!madePrivate) {
        qDebug().noquote() << "Save_configuration_MAIN  file not private:" << name;
        User_Prompt::Information(
            this, Config_Messages::Saved_Title(language_index),
            Config_Messages::Saved_Not_Private(QDir::toNativeSeparators(name), language_index),
            QMessageBox::Ok);
    }
    // A value the load would refuse (a port left at 0, a unit the dialogs once allowed) is said now,
    // while it can still be corrected, rather than when the file is needed.
    const Config_Check::Result bad = Config_Check::First_Bad_Field(contents);
    if (!bad.Ok()) {
        const QString field = Config_Check::Describe(bad, contents, language_index);
        qDebug().noquote() << "Save_configuration_MAIN  a load would refuse:" << field;
        User_Prompt::Warning(this, Config_Messages::Saved_Title(language_index),
                             Config_Messages::Saved_But_Refused(field, language_index), QMessageBox::Ok);
        return;
    }
    // Nothing else was said: say where it went.
    const QString where = Window_Texts::Pick(Window_Texts::SAVED_TO, language_index)
                              .arg(QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath()));
    Mostra_Esito_Azione(where);
}

QString MainWindow::Conseguenze_Caricamento(int language) {
    qint64 rows = -1;
    const bool wasOpen = db.isOpen();
    if (wasOpen || Apri_Database("on_pushButton_Load_config_clicked", Recording_Pass::kBusyTimeoutMs)) {
        QVector<qint32> ids;
        for (const Refrigerator_Record &d : device_registry.devices)
            ids.append(d.id);
        rows = Config_Tables::History_Rows(db, ids);
        if (!wasOpen)
            Chiudi_Database();
    }
    return Config_Messages::Load_Consequences(Room_List.size(), device_registry.size(), rows, language);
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
    switch (Config_File::Read(file, loaded, &why, language_index)) {
    case Config_File::Read_Result::Wrong_Version:
        User_Prompt::Critical(this, "Error",
                              "This File has been Created by a different version of the program!",
                              QMessageBox::Ok);
        return;
    case Config_File::Read_Result::Damaged:
        qDebug().noquote() << "Load_Configuration_MAIN  refused:" << why;
        User_Prompt::Critical(this, "Error", Config_Messages::Damaged(why, language_index), QMessageBox::Ok);
        return;
    case Config_File::Read_Result::Ok:
        break;
    }
    // Values the program cannot run with refuse the whole file, before anything changes.
    const Config_Check::Result bad = Config_Check::First_Bad_Field(loaded);
    if (!bad.Ok()) {
        const QString field = Config_Check::Describe(bad, loaded, language_index);
        qDebug().noquote() << "Load_Configuration_MAIN  refused:" << field;
        User_Prompt::Critical(this, "Error", Config_Messages::Refused(field, language_index),
                              QMessageBox::Ok);
        return;
    }
    Config_Check::Normalise(loaded);
    loaded.settings.password_admin =
        Config_File::Password_To_Store(loaded.settings.password_admin, settings.password_admin);
    if (!Esegui_caricamento_Configurazione(loaded))
        return;
    qDebug().noquote() << "LOAD DONE    -------------  ";
    dialog_Settings_Admin->load_done = true; // the admin settings close on a load that went through
    const QString from = Window_Texts::Pick(Window_Texts::LOADED_FROM, language_index)
                             .arg(QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath()));
    Mostra_Esito_Azione(from);
}

bool MainWindow::Esegui_caricamento_Configurazione(const Config_Contents &loaded) {
    // Another program holding the database is waited for as long as a writing pass waits.
    if (!Apri_Database("Esegui_caricamento_Configurazione", Recording_Pass::kBusyTimeoutMs))
        return false;
    // A writing pass cut short still holds its transaction.
    supervision->Writer().pass.Finish(db, device_registry);
    query.finish();
    QVector<qint32> oldIds;
    for (const Refrigerator_Record &d : device_registry.devices)
        oldIds.append(d.id);
    // The database as it was is kept beside it, so a wrong load can be undone.
    const QString backup = Config_Tables::Backup_Path(db.databaseName(), Clock::now());
    QSqlError error;
    const bool stored = Config_Tables::Replace(db, loaded, oldIds, Ora_Attuale, backup, &error);
    Chiudi_Database();
    if (!stored) {
        Avviso_Database("Esegui_caricamento_Configurazione",
                        Config_Messages::Database_Failure(error, language_index));
        return false;
    }

    // The file is in the tables: now memory, tree and (at the cycle's restart) the workers.
    settings = loaded.settings;
    language_index = settings.language_index;
    Impostazioni_Live = loaded.admin;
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
    supervision->Cycle().Ask_Rebuild();
}
