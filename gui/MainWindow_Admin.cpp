// Room and device administration: the admin dialog's six buttons open the room and device
// dialogs; an accepted one is handed to the supervision (Site_Administration), which changes the
// file and its memory, and the window then changes the tree and the screens as the outcome says.
#include "gui/MainWindow.h"

#include "base/Clock.h"
#include "base/Message_Table.h"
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

#include <QDebug>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTreeWidget>

// Creates the six room and device dialogs once and reuses them: a launch slot fills one and runs
// it, and its accepted signal calls the matching slot, which applies the change and then touches
// the tree. Rooms are addressed by their position, shared by Room_List, the top level of the tree
// and the dialogs' room lists, so these must stay in the same order. Devices are followed by id
// across a removal, because their positions may shift. The tree and screens change only after the
// supervision has answered ok, so a refused change leaves the window as it was.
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
        // An index outside the list, such as -1 for no choice, gives an empty text instead of
        // reading past the rooms. The list is read when the dialog asks, so it reflects the rooms
        // of that moment.
        if (p < 0 || p >= Room_List.size())
            return QString();
        // Collects each device of the room with its count of stored rows, asked one device at a
        // time. A room without devices passes an empty vector on.
        QVector<Removal_Question::Device> devices;
        for (const Refrigerator_Record &r : device_registry.devices) {
            if (r.room_id == Room_List[p].id)
                devices.append({r.name, supervision->Administration().Stored_Rows(r.id)});
        }
        return Removal_Question::Room_Details(language_index, Room_List[p].name, devices);
    };
    dialog_remove_Refrigerator->What_Goes = [this](qint32 id) {
        // The id is looked up at each call, since a position kept from an earlier opening could by
        // now belong to another device.
        const int i = device_registry.index_of(id);
        if (i < 0)
            return QString();
        const Refrigerator_Record &r = device_registry[i];
        return Removal_Question::Device_Details(language_index, Nome_Stanza(r.room_id),
                                                {r.name, supervision->Administration().Stored_Rows(id)});
    };
}

// Turns the selected position into an id, or -1 when nothing valid is selected. The removal slots
// call it before they change anything, because afterwards the same position may hold another
// device or none.
qint32 MainWindow::Id_Mostrato() const {
    return Indice_Frigo_Selezionato >= 0 && Indice_Frigo_Selezionato < device_registry.size()
               ? device_registry[Indice_Frigo_Selezionato].id
               : -1;
}

// Brings the selection and the visible page back in line after a removal. The caller passes the id
// taken before it: if the shown device was at position 5 and the one at position 2 went, index_of
// finds it at 4 once the later ones have moved up. A device that is gone gives -1.
void MainWindow::Schermate_Dopo_Rimozione(qint32 shownDeviceId) {
    // Without the stacked widget the page is -1, which matches neither page tested below, so the
    // pointer is not used.
    const int page = stackedWidget ? stackedWidget->currentIndex() : -1;
    Indice_Frigo_Selezionato = shownDeviceId < 0 ? -1 : device_registry.index_of(shownDeviceId);
    // The room is looked up by its id before that id is reset below; the other order would lose a
    // room that still exists.
    const int room = Room_Position_Map.value(ID_Room_Attuale, -1);
    Indice_Room_Attuale = room;
    if (room < 0)
        ID_Room_Attuale = -1;
    // Page 2 depends on a selected device and page 1 on a current room. When the one it needs is
    // gone the window falls back to page 0; a page 2 whose device survived is only refreshed.
    if ((page == 2 && Indice_Frigo_Selezionato < 0) || (page == 1 && room < 0)) {
        stackedWidget->setCurrentIndex(0);
        if (textEdit_Eventi)
            textEdit_Eventi->hide();
    } else if (page == 2) {
        Aggiorna_dati_Schermata_Frigo_Attuale();
    }
}

// Rebuilds the whole tree from memory. Rooms go in by Room_List order, so top-level item p is room
// p, which the rename and removal slots rely on. Devices follow in registry order under their
// room; one whose room_id matches no room gets no row.
void MainWindow::Riempi_Albero() {
    if (!TREE)
        return;
    // clear() deletes the old items, so no pointer to a tree item may be kept across this call.
    TREE->clear();
    for (const Room_Entry &room : Room_List) {
        auto *roomItem = new QTreeWidgetItem(TREE, QStringList{room.name});
        for (const Refrigerator_Record &r : device_registry.devices) {
            if (r.room_id == room.id)
                new QTreeWidgetItem(roomItem, Riga_Albero(r));
        }
    }
}

// Gives the three column texts of a device row. A model number outside Nomi_Modello yields an
// empty third text, so the row keeps its three columns and a later update overwrites each of them.
QStringList MainWindow::Riga_Albero(const Refrigerator_Record &r) const {
    const QString model = r.model >= 0 && r.model < Nomi_Modello.size() ? Nomi_Modello[r.model] : QString();
    return QStringList{r.name, r.description, model};
}

// ---- Launch slots ---------------------------------------------------------------------------

void MainWindow::Lanch_Dialogo_room() {
    dialog_add_Room->Prepara(language_index);
    // The dialog object is reused, so the name typed last time has to be emptied before it opens
    // again.
    dialog_add_Room->Nome_Room.clear();
    Dialog_Parent::Adopt(dialog_add_Room, this);
    // exec() blocks here, and the accepted slot runs inside it, before it returns.
    dialog_add_Room->exec();
}

void MainWindow::Lanch_Dialogo_Remove_Room() {
    // With no room there is nothing to choose, so a warning replaces the dialog.
    if (Room_List.isEmpty()) {
        User_Prompt::Warning(this, Testo(Message_Table::REMOVE_ROOM), Testo(Message_Table::NO_ROOM_FOUND),
                             QMessageBox::Cancel);
        return;
    }
    dialog_remove_Room->Prepara(language_index);
    // Names are added in Room_List order because the accepted slot uses the dialog's Indice_Room
    // directly as a position in that list.
    for (const Room_Entry &r : Room_List)
        dialog_remove_Room->Aggiungi_Nome_Room(r.name);
    Dialog_Parent::Adopt(dialog_remove_Room, this);
    dialog_remove_Room->exec();
}

void MainWindow::Lanch_Dialogo_Modify_Room() {
    if (Room_List.isEmpty()) {
        User_Prompt::Warning(this, Testo(Message_Table::MODIFY_ROOM), Testo(Message_Table::NO_ROOM_FOUND),
                             QMessageBox::Cancel);
        return;
    }
    dialog_Modify_Room->Prepara(language_index);
    for (const Room_Entry &r : Room_List)
        dialog_Modify_Room->Aggiungi_Nome_Room(r.name);
    Dialog_Parent::Adopt(dialog_Modify_Room, this);
    dialog_Modify_Room->exec();
}

void MainWindow::Lanch_Dialogo_Refrigerator() {
    // A device is always added to a room, so at least one must exist first.
    if (Room_List.isEmpty()) {
        User_Prompt::Warning(this, Testo(Message_Table::ADD_ROOM), Testo(Message_Table::NO_ROOM_FOUND),
                             QMessageBox::Cancel);
        return;
    }
    dialog_Add_Refrigerator->Prepara(language_index);
    for (const Room_Entry &r : Room_List)
        dialog_Add_Refrigerator->Aggiungi_Nome_Room(r.name);
    // Models go in by Nomi_Modello order, the same order by which Riga_Albero turns a device's
    // model number into its name.
    for (const QString &model : Nomi_Modello)
        dialog_Add_Refrigerator->Aggiungi_Nome_Modello(model);
    Dialog_Parent::Adopt(dialog_Add_Refrigerator, this);
    dialog_Add_Refrigerator->exec();
}

void MainWindow::Lanch_Dialogo_REMOVE_Refrigerator() {
    qDebug().noquote() << "\nLanch_Dialogo_REMOVE_Refrigerator";
    Dialog_remove_Refrigerator *dlg = dialog_remove_Refrigerator;
    dlg->Bool_Pronto = false;
    // Device_Lists writes straight into the dialog's two lists and returns false when there is
    // nothing to offer. This must come before Prepara and exec(), so that the dialog opens on
    // current rooms and devices.
    if (!supervision->Administration().Device_Lists(dlg->Lista_Room, dlg->Lista_Refrigerator)) {
        User_Prompt::Warning(this, Testo(Message_Table::REMOVE_DEVICE), Testo(Message_Table::NO_DEVICE_FOUND),
                             QMessageBox::Cancel);
        return;
    }
    dlg->Prepara(language_index);
    Dialog_Parent::Adopt(dlg, this);
    dlg->exec();
}

namespace {
// Per device, the distance between the limits it last sent for A and B (a device not read yet,
// or a PROBE whose limits are its configured ones, is left out).
QHash<qint32, QPair<double, double>> Distanze_Limiti_Lette(const Device_Registry &registry) {
    QHash<qint32, QPair<double, double>> out;
    for (const Refrigerator_Record &r : registry.devices) {
        // Limits never received would give a meaningless distance, so such a device has no entry
        // at all; whoever reads the hash must tell a missing id from a distance of 0.
        if (r.model == MODEL_PROBE || !r.last_time.isValid())
            continue;
        // The cast makes the subtraction run in double. With a high limit of 8 and a low one of 2
        // the distance is 6.
        out.insert(r.id, {double(r.alarm_high_a) - r.alarm_low_a, double(r.alarm_high_b) - r.alarm_low_b});
    }
    return out;
}
} // namespace

void MainWindow::Lanch_Dialogo_MODIFY_Refrigerator() {
    Dialog_modify_Refrigerator *dlg = dialog_modify_Refrigerator;
    dlg->Bool_Pronto = false;
    if (!supervision->Administration().Device_Lists(dlg->Lista_Room, dlg->Lista_Refrigerator)) {
        User_Prompt::Warning(this, Testo(Message_Table::MODIFY_DEVICE), Testo(Message_Table::NO_DEVICE_FOUND),
                             QMessageBox::Cancel);
        return;
    }
    // Rules and distances are handed over afresh at each opening, before Prepara, since both can
    // have changed since the last time.
    dlg->Lista_Regole = supervision->Administration().Alarm_Rules();
    dlg->Distanze_Limiti = Distanze_Limiti_Lette(device_registry);
    dlg->Prepara(language_index);
    Dialog_Parent::Adopt(dlg, this);
    dlg->exec();
}

// ---- Accepted slots -------------------------------------------------------------------------

namespace {
// The admin dialog's room and device buttons do nothing while a change is being applied.
class Admin_Busy {
public:
    // Holds the flag down for the life of the object. Each accepted slot creates one as its first
    // statement, so the flag also stays down while the same-name question is open. The dialog
    // pointer is used without a test and must outlive the object.
    explicit Admin_Busy(Dialog_Settings_Admin *admin) : admin_(admin) { admin_->ready_flag = false; }
    // Runs on every way out of the slot, early returns included. It sets true rather than the
    // former value, so two nested objects would release the flag when the inner one ends.
    ~Admin_Busy() { admin_->ready_flag = true; }
    // A copy would raise the flag when it was destroyed, while the original was still at work.
    Admin_Busy(const Admin_Busy &) = delete;
    Admin_Busy &operator=(const Admin_Busy &) = delete;

private:
    Dialog_Settings_Admin *admin_;
};
} // namespace

namespace {
// The names keep the positions of the rooms, so a room's position can serve as the `except`
// argument of the same-name check.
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
    // No clash means consent without a question. Callers pass -1 for a new entry and the entry's
    // own position for a change, so that its own name can be left out of the comparison.
    if (Name_Clash(names, name, except) < 0)
        return true;
    // Any answer but Yes, closing the box included, counts as a refusal. The name is trimmed for
    // the question only; the caller still passes on the name as typed.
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
    // The new row goes last at the top level. That matches Room_List only as long as Add_Room also
    // puts the new room last.
    if (supervision->Administration().Add_Room(name).ok && TREE)
        new QTreeWidgetItem(TREE, QStringList{name});
}

void MainWindow::Dialog_Modify_Room_accepted() {
    const Admin_Busy busy(dialog_Settings_Admin);
    const QString name = dialog_Modify_Room->Nuovo_Nome;
    const int p = dialog_Modify_Room->Indice_Room;
    qDebug().noquote() << QString("Dialog_Modify_Room_accepted   %1").arg(name);
    // The range is tested first, so an invalid choice ends here without asking about the name.
    if (p < 0 || p >= Room_List.size() ||
        !Nome_Doppio_Confermato(Room_Names(Room_List), name, p, Window_Texts::SAME_ROOM_TEXT))
        return;
    if (supervision->Administration().Rename_Room(p, name).ok && TREE && TREE->topLevelItem(p))
        TREE->topLevelItem(p)->setText(0, name);
}

void MainWindow::Dialog_Remove_Room_accepted() {
    const Admin_Busy busy(dialog_Settings_Admin);
    const int p = dialog_remove_Room->Indice_Room;
    qDebug().noquote() << QString::asprintf("Dialog_Remove_Room_accepted   %i", p);
    // Must be read before Remove_Room, which can shift or remove the selected device.
    const qint32 shownId = Id_Mostrato();
    if (!supervision->Administration().Remove_Room(p).ok)
        return;
    // takeTopLevelItem only detaches the item and passes its ownership on; the delete frees it
    // together with its device rows.
    if (TREE)
        delete TREE->takeTopLevelItem(p);
    Schermate_Dopo_Rimozione(shownId);
}

void MainWindow::Dialog_Refrigerator_accepted() {
    const Admin_Busy busy(dialog_Settings_Admin);
    const int p = dialog_Add_Refrigerator->Indice_Room;
    qDebug().noquote() << QString::asprintf("Dialog_Refrigerator_accepted --------------------- %i ", p);
    const Device_Entry entry = dialog_Add_Refrigerator->Valori();
    if (p < 0 || p >= Room_List.size() ||
        !Nome_Doppio_Confermato(Device_Names(device_registry), entry.name, -1,
                                Window_Texts::SAME_DEVICE_TEXT))
        return;
    const Site_Administration::Change c = supervision->Administration().Add_Device(p, entry);
    // Rules are stored by device id, which a new device has only after Add_Device, so they follow
    // as a second step, and only on success.
    if (c.ok)
        supervision->Administration().Set_Alarm_Rules(device_registry[c.device_index].id,
                                                      dialog_Add_Refrigerator->Regole);
    if (c.ok && TREE && TREE->topLevelItem(p)) {
        new QTreeWidgetItem(TREE->topLevelItem(p), Riga_Albero(device_registry[c.device_index]));
        // Opens every room, so the new row is visible even if its room was collapsed.
        TREE->expandAll();
    }
}

void MainWindow::Dialog_Remove_Refrigerator_accepted() {
    const Admin_Busy busy(dialog_Settings_Admin);
    const Dialog_remove_Refrigerator *dlg = dialog_remove_Refrigerator;
    // The removal goes by id. The dialog's positions are only logged; the place of the row in the
    // tree comes from the supervision's answer.
    const qint32 id = dlg->ID_Refrigerator_Attuale;
    qDebug().noquote() << "Dialog_Remove_Refrig_accepted";
    qDebug().noquote() << QString::asprintf("Index Ref: %i ----- index Room: %i", dlg->Indice_Refrigerator,
                                            dlg->Indice_Room);
    qDebug().noquote() << QString::asprintf("ID Ref: %i    ----- ID Room: %i", id, dlg->ID_Room_Selezionata);
    const qint32 shownId = Id_Mostrato();
    const Site_Administration::Change c = supervision->Administration().Remove_Device(id);
    if (!c.ok)
        return;
    QTreeWidgetItem *roomItem = TREE && c.room_position >= 0 ? TREE->topLevelItem(c.room_position) : nullptr;
    // takeChild detaches the row and the delete frees it; the room's later rows move up by one, as
    // its devices do.
    if (roomItem && c.position_in_room >= 0)
        delete roomItem->takeChild(c.position_in_room);
    Schermate_Dopo_Rimozione(shownId);
}

void MainWindow::Dialog_Modify_Refrigerator_accepted() {
    const Admin_Busy busy(dialog_Settings_Admin);
    const Device_Entry v = dialog_modify_Refrigerator->Valori();
    // The device's own position is excluded, so saving it under an unchanged name need not raise
    // the question.
    if (!Nome_Doppio_Confermato(Device_Names(device_registry), v.name, device_registry.index_of(v.id),
                                Window_Texts::SAME_DEVICE_TEXT))
        return;
    const Site_Administration::Change c = supervision->Administration().Modify_Device(v);
    if (!c.ok || c.device_index < 0)
        return;
    supervision->Administration().Set_Alarm_Rules(v.id, dialog_modify_Refrigerator->Regole);
    QTreeWidgetItem *roomItem = TREE && c.room_position >= 0 ? TREE->topLevelItem(c.room_position) : nullptr;
    // child() gives null for a position outside the room, so a row that isn't found is left alone.
    QTreeWidgetItem *item = roomItem ? roomItem->child(c.position_in_room) : nullptr;
    if (item) {
        // Texts come from the registry after the change, not from the form, so the row shows what
        // was really taken over. It is rewritten in place, under the same room.
        const QStringList row = Riga_Albero(device_registry[c.device_index]);
        for (int col = 0; col < row.size(); ++col)
            item->setText(col, row[col]);
    }
}
