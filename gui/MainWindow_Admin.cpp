// Room and device administration: the admin dialog's six buttons open the room and device
// dialogs, whose acceptance changes the file first (one transaction, see Room_Device_Admin) and
// then, only when that went in whole, the rooms, the registry and the tree. The cycle rebuilds
// every worker from the registry before its next sweep.
#include "gui/MainWindow.h"

#include "base/Clock.h"
#include "base/Name_Clash.h"
#include "gui/Dialog_Add_Refrigerator.h"
#include "gui/Dialog_Modify_Room.h"
#include "gui/Dialog_Parent.h"
#include "gui/Dialog_Settings_Admin.h"
#include "gui/Dialog_add_Room.h"
#include "gui/Dialog_modify_Refrigerator.h"
#include "gui/Dialog_remove_Refrigerator.h"
#include "gui/Dialog_remove_Room.h"
#include "gui/Removal_Question.h"
#include "gui/User_Prompt.h"
#include "gui/Window_Texts.h"
#include "storage/Config_Tables.h"
#include "storage/Database_Schema.h"
#include "storage/Recording_History.h"
#include "storage/Room_Device_Admin.h"

#include <QDebug>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTreeWidget>

void MainWindow::Crea_Dialoghi_Amministrazione() {
    dialog_add_Room = new Dialog_add_Room(this);
    dialog_remove_Room = new Dialog_remove_Room(this);
    dialog_Modify_Room = new Dialog_Modify_Room(this);
    dialog_Add_Refrigerator = new Dialog_Add_Refrigerator(this);
    dialog_remove_Refrigerator = new Dialog_remove_Refrigerator(this);
    dialog_modify_Refrigerator = new Dialog_modify_Refrigerator(this);
    connect(dialog_add_Room, &QDialog::accepted, this, &MainWindow::Dialog_Room_accepted);
    connect(dialog_remove_Room, &QDialog::accepted, this, &MainWindow::Dialog_Remove_Room_accepted);
    connect(dialog_Modify_Room, &QDialog::accepted, this, &MainWindow::Dialog_Modify_Room_accepted);
    connect(dialog_Add_Refrigerator, &QDialog::accepted, this, &MainWindow::Dialog_Refrigerator_accepted);
    connect(dialog_remove_Refrigerator, &QDialog::accepted, this,
            &MainWindow::Dialog_Remove_Refrigerator_accepted);
    connect(dialog_modify_Refrigerator, &QDialog::accepted, this,
            &MainWindow::Dialog_Modify_Refrigerator_accepted);
    // The removal questions name what goes.
    dialog_remove_Room->What_Goes = [this](int p) {
        if (p < 0 || p >= Room_List.size())
            return QString();
        QVector<Removal_Question::Device> devices;
        for (const Refrigerator_Record &r : device_registry.devices) {
            if (r.room_id == Room_List[p].id)
                devices.append({r.name, Righe_Salvate(r.id)});
        }
        return Removal_Question::Room_Details(language_index, Room_List[p].name, devices);
    };
    dialog_remove_Refrigerator->What_Goes = [this](qint32 id) {
        const int i = device_registry.index_of(id);
        if (i < 0)
            return QString();
        const Refrigerator_Record &r = device_registry[i];
        return Removal_Question::Device_Details(language_index, Nome_Stanza(r.room_id),
                                                {r.name, Righe_Salvate(id)});
    };
}

qint64 MainWindow::Righe_Salvate(qint32 deviceId) {
    const bool wasOpen = db.isOpen();
    if (!wasOpen && !db.open())
        return -1;
    const qint64 rows = Config_Tables::History_Rows(db, {deviceId});
    if (!wasOpen)
        Chiudi_Database();
    return rows;
}

qint32 MainWindow::Id_Mostrato() const {
    return Indice_Frigo_Selezionato >= 0 && Indice_Frigo_Selezionato < device_registry.size()
               ? device_registry[Indice_Frigo_Selezionato].id
               : -1;
}

void MainWindow::Schermate_Dopo_Rimozione(qint32 shownDeviceId) {
    const int page = stackedWidget ? stackedWidget->currentIndex() : -1;
    Indice_Frigo_Selezionato = shownDeviceId < 0 ? -1 : device_registry.index_of(shownDeviceId);
    const int room = Room_Position_Map.value(ID_Room_Attuale, -1);
    Indice_Room_Attuale = room;
    if (room < 0)
        ID_Room_Attuale = -1;
    if ((page == 2 && Indice_Frigo_Selezionato < 0) || (page == 1 && room < 0)) {
        stackedWidget->setCurrentIndex(0);
        if (textEdit_Eventi)
            textEdit_Eventi->hide();
    } else if (page == 2) {
        Aggiorna_dati_Schermata_Frigo_Attuale();
    }
}

void MainWindow::Aggiorna_Lista_ID_Room(const QVector<Room_Entry> &rooms) {
    Room_List = rooms;
    Room_Position_Map = Build_Room_Position_Map(Room_List);
}

void MainWindow::Riempi_Albero() {
    if (!TREE)
        return;
    TREE->clear();
    for (const Room_Entry &room : Room_List) {
        auto *roomItem = new QTreeWidgetItem(TREE, QStringList{room.name});
        for (const Refrigerator_Record &r : device_registry.devices) {
            if (r.room_id == room.id)
                new QTreeWidgetItem(roomItem, Riga_Albero(r));
        }
    }
}

QStringList MainWindow::Riga_Albero(const Refrigerator_Record &r) const {
    const QString model = r.model >= 0 && r.model < Nomi_Modello.size() ? Nomi_Modello[r.model] : QString();
    return QStringList{r.name, r.description, model};
}

// ---- Launch slots ---------------------------------------------------------------------------

void MainWindow::Lanch_Dialogo_room() {
    dialog_add_Room->Prepara(language_index);
    dialog_add_Room->Nome_Room.clear();
    Dialog_Parent::Adopt(dialog_add_Room, this);
    dialog_add_Room->exec();
}

void MainWindow::Lanch_Dialogo_Remove_Room() {
    if (Room_List.isEmpty()) {
        User_Prompt::Warning(this, Testo(3), Testo(6), QMessageBox::Cancel);
        return;
    }
    dialog_remove_Room->Prepara(language_index);
    for (const Room_Entry &r : Room_List)
        dialog_remove_Room->Aggiungi_Nome_Room(r.name);
    Dialog_Parent::Adopt(dialog_remove_Room, this);
    dialog_remove_Room->exec();
}

void MainWindow::Lanch_Dialogo_Modify_Room() {
    if (Room_List.isEmpty()) {
        User_Prompt::Warning(this, Testo(9), Testo(6), QMessageBox::Cancel);
        return;
    }
    dialog_Modify_Room->Prepara(language_index);
    for (const Room_Entry &r : Room_List)
        dialog_Modify_Room->Aggiungi_Nome_Room(r.name);
    Dialog_Parent::Adopt(dialog_Modify_Room, this);
    dialog_Modify_Room->exec();
}

void MainWindow::Lanch_Dialogo_Refrigerator() {
    if (Room_List.isEmpty()) {
        User_Prompt::Warning(this, Testo(21), Testo(6), QMessageBox::Cancel);
        return;
    }
    dialog_Add_Refrigerator->Prepara(language_index);
    for (const Room_Entry &r : Room_List)
        dialog_Add_Refrigerator->Aggiungi_Nome_Room(r.name);
    for (const QString &model : Nomi_Modello)
        dialog_Add_Refrigerator->Aggiungi_Nome_Modello(model);
    Dialog_Parent::Adopt(dialog_Add_Refrigerator, this);
    dialog_Add_Refrigerator->exec();
}

bool MainWindow::Elenca_Dispositivi(QVector<Room_Entry> &rooms, QVector<Device_Entry> &devices) const {
    rooms.clear();
    devices.clear();
    for (const Refrigerator_Record &r : device_registry.devices)
        devices.append(Device_Entry::From_Record(r));
    for (const Room_Entry &room : Room_List) {
        for (const Device_Entry &d : devices) {
            if (d.room_id == room.id) {
                rooms.append(room);
                break;
            }
        }
    }
    // Devices whose room is unknown are in no list: with only those there is nothing to choose.
    return !rooms.isEmpty();
}

void MainWindow::Lanch_Dialogo_REMOVE_Refrigerator() {
    qDebug().noquote() << "\nLanch_Dialogo_REMOVE_Refrigerator";
    Dialog_remove_Refrigerator *dlg = dialog_remove_Refrigerator;
    dlg->Bool_Pronto = false;
    if (!Elenca_Dispositivi(dlg->Lista_Room, dlg->Lista_Refrigerator)) {
        User_Prompt::Warning(this, Testo(24), Testo(27), QMessageBox::Cancel);
        return;
    }
    dlg->Prepara(language_index);
    Dialog_Parent::Adopt(dlg, this);
    dlg->exec();
}

void MainWindow::Lanch_Dialogo_MODIFY_Refrigerator() {
    Dialog_modify_Refrigerator *dlg = dialog_modify_Refrigerator;
    dlg->Bool_Pronto = false;
    if (!Elenca_Dispositivi(dlg->Lista_Room, dlg->Lista_Refrigerator)) {
        User_Prompt::Warning(this, Testo(30), Testo(27), QMessageBox::Cancel);
        return;
    }
    dlg->Prepara(language_index);
    Dialog_Parent::Adopt(dlg, this);
    dlg->exec();
}

// ---- Accepted slots -------------------------------------------------------------------------

namespace {
// The admin dialog's room and device buttons do nothing while a change is being applied.
class Admin_Busy {
public:
    explicit Admin_Busy(Dialog_Settings_Admin *admin) : admin_(admin) { admin_->ready_flag = false; }
    ~Admin_Busy() { admin_->ready_flag = true; }
    Admin_Busy(const Admin_Busy &) = delete;
    Admin_Busy &operator=(const Admin_Busy &) = delete;

private:
    Dialog_Settings_Admin *admin_;
};
} // namespace

namespace {
QStringList Room_Names(const QVector<Room_Entry> &rooms) {
    QStringList names;
    for (const Room_Entry &r : rooms)
        names << r.name;
    return names;
}
QStringList Device_Names(const Device_Registry &registry) {
    QStringList names;
    for (const Refrigerator_Record &d : registry.devices)
        names << d.name;
    return names;
}
} // namespace

// A name another room or device already has is allowed, after a question: the lists would show
// two identical rows.
bool MainWindow::Nome_Doppio_Confermato(const QStringList &names, const QString &name, int except,
                                        Language_Text::Triple &text) {
    if (Name_Clash(names, name, except) < 0)
        return true;
    return User_Prompt::Question(
               dialog_Settings_Admin, Window_Texts::Pick(Window_Texts::SAME_NAME_TITLE, language_index),
               Window_Texts::Pick(text, language_index).arg(name.trimmed())) == QMessageBox::Yes;
}

void MainWindow::Dialog_Room_accepted() {
    const Admin_Busy busy(dialog_Settings_Admin);
    const QString name = dialog_add_Room->Nome_Room;
    qDebug().noquote() << QString("Dialog_Room_accepted    Passato di qui   nome %1").arg(name);
    if (!Nome_Doppio_Confermato(Room_Names(Room_List), name, -1, Window_Texts::SAME_ROOM_TEXT))
        return;
    if (!Apri_Database("Dialog_Room_accepted"))
        return;
    const Room_Device_Admin::Result r = Room_Device_Admin::Add_Room(db, name);
    if (r.ok) {
        Aggiorna_Lista_ID_Room(r.rooms);
        if (TREE)
            new QTreeWidgetItem(TREE, QStringList{name});
    } else {
        Avviso_Database("Dialog_Room_accepted", r.error);
    }
    Chiudi_Database();
}

void MainWindow::Dialog_Modify_Room_accepted() {
    const Admin_Busy busy(dialog_Settings_Admin);
    const QString name = dialog_Modify_Room->Nuovo_Nome;
    const int p = dialog_Modify_Room->Indice_Room;
    qDebug().noquote() << QString("Dialog_Modify_Room_accepted   %1").arg(name);
    if (p < 0 || p >= Room_List.size() ||
        !Nome_Doppio_Confermato(Room_Names(Room_List), name, p, Window_Texts::SAME_ROOM_TEXT) ||
        !Apri_Database("Dialog_Modify_Room_accepted"))
        return;
    const Room_Device_Admin::Result r = Room_Device_Admin::Rename_Room(db, Room_List[p].id, name);
    if (r.ok) {
        Aggiorna_Lista_ID_Room(r.rooms);
        if (TREE && TREE->topLevelItem(p))
            TREE->topLevelItem(p)->setText(0, name);
    } else {
        Avviso_Database("Dialog_Modify_Room_accepted", r.error);
    }
    Chiudi_Database();
}

void MainWindow::Dialog_Remove_Room_accepted() {
    const Admin_Busy busy(dialog_Settings_Admin);
    const int p = dialog_remove_Room->Indice_Room;
    qDebug().noquote() << QString::asprintf("Dialog_Remove_Room_accepted   %i", p);
    if (p < 0 || p >= Room_List.size() || !Apri_Database("Dialog_Remove_Room_accepted"))
        return;
    const qint32 roomId = Room_List[p].id;
    const qint32 shownId = Id_Mostrato();
    const Room_Device_Admin::Result r =
        Room_Device_Admin::Remove_Room(db, roomId, Tempo_Ciclo().date().year());
    if (r.ok) {
        if (TREE)
            delete TREE->takeTopLevelItem(p);
        for (int i = device_registry.size() - 1; i >= 0; --i) {
            if (device_registry[i].room_id == roomId)
                device_registry.remove_at(i);
        }
        Aggiorna_Lista_ID_Room(r.rooms);
        Schermate_Dopo_Rimozione(shownId);
        supervision->Cycle().Ask_Rebuild();
    } else {
        Avviso_Database("Dialog_Remove_Room_accepted", r.error);
    }
    Chiudi_Database();
}

void MainWindow::Dialog_Refrigerator_accepted() {
    const Admin_Busy busy(dialog_Settings_Admin);
    const int p = dialog_Add_Refrigerator->Indice_Room;
    qDebug().noquote() << QString::asprintf("Dialog_Refrigerator_accepted --------------------- %i ", p);
    Device_Entry entry = dialog_Add_Refrigerator->Valori();
    if (p < 0 || p >= Room_List.size() ||
        !Nome_Doppio_Confermato(Device_Names(device_registry), entry.name, -1,
                                Window_Texts::SAME_DEVICE_TEXT) ||
        !Apri_Database("Dialog_Refrigerator_accepted"))
        return;
    entry.room_id = Room_List[p].id;
    const Room_Device_Admin::Result r = Room_Device_Admin::Add_Device(db, entry, Tempo_Ciclo());
    if (r.ok) {
        entry.id = r.device_id;
        device_registry.append(entry.To_Record(), Clock::nowSecs());
        Refrigerator_Record &added = device_registry.devices.last();
        const QString startUp = Recording_History::Start_Up_Event(Tempo_Ciclo());
        added.event_log.append(startUp);
        added.pending_events.append(startUp);
        Verifica_Tabelle_Mese();
        if (TREE && TREE->topLevelItem(p)) {
            new QTreeWidgetItem(TREE->topLevelItem(p), Riga_Albero(added));
            TREE->expandAll();
        }
        supervision->Cycle().Ask_Rebuild();
    } else {
        Avviso_Database("Dialog_Refrigerator_accepted", r.error);
    }
    Chiudi_Database();
}

void MainWindow::Dialog_Remove_Refrigerator_accepted() {
    const Admin_Busy busy(dialog_Settings_Admin);
    const Dialog_remove_Refrigerator *dlg = dialog_remove_Refrigerator;
    const qint32 id = dlg->ID_Refrigerator_Attuale;
    qDebug().noquote() << "Dialog_Remove_Refrig_accepted";
    qDebug().noquote() << QString::asprintf("Index Ref: %i ----- index Room: %i", dlg->Indice_Refrigerator,
                                            dlg->Indice_Room);
    qDebug().noquote() << QString::asprintf("ID Ref: %i    ----- ID Room: %i", id, dlg->ID_Room_Selezionata);
    if (!Apri_Database("Dialog_Remove_Refrigerator_accepted"))
        return;
    const qint32 shownId = Id_Mostrato();
    const Room_Device_Admin::Result r = Room_Device_Admin::Remove_Device(db, id, Tempo_Ciclo().date().year());
    if (r.ok) {
        const int i = device_registry.index_of(id);
        if (i >= 0) {
            const int p = Room_Position_Map.value(device_registry[i].room_id, -1);
            QTreeWidgetItem *roomItem = TREE && p >= 0 ? TREE->topLevelItem(p) : nullptr;
            if (roomItem)
                delete roomItem->takeChild(device_registry.position_in_room(i));
            device_registry.remove_at(i);
        }
        Schermate_Dopo_Rimozione(shownId);
        supervision->Cycle().Ask_Rebuild();
    } else {
        Avviso_Database("Dialog_Remove_Refrigerator_accepted", r.error);
    }
    Chiudi_Database();
}

void MainWindow::Dialog_Modify_Refrigerator_accepted() {
    const Admin_Busy busy(dialog_Settings_Admin);
    const Device_Entry v = dialog_modify_Refrigerator->Valori();
    if (!Nome_Doppio_Confermato(Device_Names(device_registry), v.name, device_registry.index_of(v.id),
                                Window_Texts::SAME_DEVICE_TEXT) ||
        !Apri_Database("Dialog_Modify_Refrigerator_accepted"))
        return;
    const Room_Device_Admin::Result r = Room_Device_Admin::Modify_Device(db, v);
    if (r.ok) {
        const int i = device_registry.index_of(v.id);
        if (i >= 0) {
            Refrigerator_Record &d = device_registry[i];
            d.name = v.name;
            d.description = v.description;
            d.ip_address = v.ip_address;
            d.mb_address = v.mb_address;
            d.high_limit = v.high_limit;
            d.low_limit = v.low_limit;
            d.door_alarm_enabled = v.door_alarm;
            const int p = Room_Position_Map.value(d.room_id, -1);
            qDebug().noquote() << QString::asprintf("Indice della stanza  %i", p);
            QTreeWidgetItem *roomItem = TREE && p >= 0 ? TREE->topLevelItem(p) : nullptr;
            QTreeWidgetItem *item = roomItem ? roomItem->child(device_registry.position_in_room(i)) : nullptr;
            if (item) {
                const QStringList row = Riga_Albero(d);
                for (int c = 0; c < row.size(); ++c)
                    item->setText(c, row[c]);
            }
        }
        supervision->Cycle().Ask_Rebuild();
    } else {
        Avviso_Database("Dialog_Modify_Refrigerator_accepted", r.error);
    }
    Chiudi_Database();
}
