/*
 * Lets the user pick a room and one of its devices and asks for confirmation; the dialog only
 * reports the decision and deletes nothing itself. Prepara fills both boxes from the lists, which
 * the caller sets with Bool_Pronto clear, and sets the flag at the end. From then on a room choice
 * refills the device box, and a device choice is resolved to an entry of Lista_Refrigerator. Both
 * paths lead to Mostra, which sets ID_Refrigerator_Attuale, the device the question is about.
 */
#include "gui/Dialog_remove_Refrigerator.h"

#include "gui/Device_Fields.h"
#include "gui/Dialog_Texts.h"
#include "gui/Dialog_Widgets.h"
#include "gui/User_Prompt.h"

#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QPushButton>

Dialog_remove_Refrigerator::Dialog_remove_Refrigerator(QWidget *parent) : QDialog(parent) {
    setObjectName("Dialog_remove_Refrigerator");
    comboBox_Room = Dialog_Widgets::Combo(this, "comboBox_Room", 190, 20);
    comboBox_Refrigerator = Dialog_Widgets::Combo(this, "comboBox_Refrigerator", 190, 60);
    label_Room_Name = Dialog_Widgets::Caption(this, "label_Room_Name", 30, 20, 150, comboBox_Room);
    label_Frigo_Name = Dialog_Widgets::Caption(this, "label_Frigo_Name", 30, 60, 150, comboBox_Refrigerator);
    label_Description = new QLabel(this);
    label_Description->setObjectName("label_Description");
    label_Description->setGeometry(40, 100, 330, 25);
    label_Description->setAlignment(Qt::AlignCenter);
    label_Description->setTextFormat(Qt::PlainText); // a description is shown as typed
    pushButton_Remove_refrigerator = new QPushButton(this);
    pushButton_Remove_refrigerator->setObjectName("pushButton_Remove_refrigerator");
    pushButton_Remove_refrigerator->setGeometry(60, 150, 180, 45);
    pushButton_Cancel = new QPushButton(this);
    pushButton_Cancel->setObjectName("pushButton_Cancel");
    pushButton_Cancel->setGeometry(270, 150, 90, 45);
    // These slots' names don't follow the on_object_signal pattern that connectSlotsByName looks
    // for, so they are connected by hand. QOverload picks the int form of the signal.
    connect(comboBox_Room, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Dialog_remove_Refrigerator::Indice_Room_Cambiato);
    connect(comboBox_Refrigerator, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Dialog_remove_Refrigerator::Indice_Refrigerator_Cambiato);
    // The lists are still empty here, yet this sets Bool_Pronto, so the flag has to be cleared
    // before the real lists are given.
    Prepara(0);
    setFixedSize(420, 225);
    QMetaObject::connectSlotsByName(this);
}

void Dialog_remove_Refrigerator::Prepara(int language) {
    qDebug().noquote() << "Update_Data";
    language_index = language;
    const auto pick = [language](const Dialog_Texts::Triple &t) { return Dialog_Texts::Pick(t, language); };
    setWindowTitle(pick({"Remove Device", "Rimuovi Dispositivo", "Gerät ausbauen"}));
    pushButton_Remove_refrigerator->setText(pick({"Remove Device", "Rimuovi Dispositivo", "Gerät ausbauen"}));
    pushButton_Cancel->setText(pick({"Close", "Chiudi", "Schließen"}));
    label_Room_Name->setText(pick({"Select Room:", "Selezionare Stanza:", "Raum auswählen:"}));
    label_Frigo_Name->setText(pick({"Select Device:", "Selezionare Dispositivo:", "Wählen Sie Gerät:"}));

    // Emptying the box would send -1 and overwrite Indice_Room. The slot is connected again before
    // the rooms are added, so the first one sends 0. The disconnect has to name the same signal
    // and slot, or each later call would add another connection and the slot would run more than
    // once per change.
    disconnect(comboBox_Room, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
               &Dialog_remove_Refrigerator::Indice_Room_Cambiato);
    Dialog_Texts::Fit_Caption(label_Room_Name);
    Dialog_Texts::Fit_Caption(label_Frigo_Name);
    comboBox_Room->clear();
    connect(comboBox_Room, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Dialog_remove_Refrigerator::Indice_Room_Cambiato);
    comboBox_Refrigerator->clear();
    label_Description->clear();
    for (const Room_Entry &r : Lista_Room)
        comboBox_Room->addItem(r.name);
    // While Bool_Pronto is clear the room slot records the room but doesn't list its devices, so
    // the first room's are filled in here.
    if (!Lista_Room.isEmpty()) {
        ID_Room_Selezionata = Lista_Room.first().id;
        Riempi_Dispositivi();
    }
    qDebug().noquote() << QString::asprintf("UPDATE - ID_Refrigerator_Attuale %i ", ID_Refrigerator_Attuale);
    Bool_Pronto = true;
}

void Dialog_remove_Refrigerator::Riempi_Dispositivi() {
    // The first device is shown directly because the device slot shows nothing while Bool_Pronto
    // is clear.
    if (const Device_Entry *first =
            Device_Fields::Fill_Room_Devices(comboBox_Refrigerator, Lista_Refrigerator, ID_Room_Selezionata))
        Mostra(*first);
}

void Dialog_remove_Refrigerator::Mostra(const Device_Entry &d) {
    label_Description->setText(d.description);
    ID_Refrigerator_Attuale = d.id;
}

void Dialog_remove_Refrigerator::Indice_Room_Cambiato(int currentIndex) {
    Indice_Room = currentIndex;
    // An index outside the list, such as -1, goes into Indice_Room but leaves the room ID as it
    // was.
    if (currentIndex >= 0 && currentIndex < Lista_Room.size())
        ID_Room_Selezionata = Lista_Room[currentIndex].id;
    comboBox_Refrigerator->clear();
    if (Bool_Pronto)
        Riempi_Dispositivi();
}

void Dialog_remove_Refrigerator::Indice_Refrigerator_Cambiato(int currentIndex_Refrigerator) {
    qDebug().noquote() << QString::asprintf("\nRef Accetta_Cambiamento_indici %i", Bool_Pronto ? 1 : 0);
    qDebug().noquote() << QString::asprintf("currentIndex_Refrigerator  %i     %i", currentIndex_Refrigerator,
                                            ID_Room_Selezionata);
    Indice_Refrigerator = currentIndex_Refrigerator;
    if (Bool_Pronto && currentIndex_Refrigerator >= 0) {
        // The index is a position among the chosen room's devices, found by counting. With devices
        // in rooms 3, 5, 3, 3 and room 3 chosen, index 2 stops at the fourth entry. This relies on
        // the box being filled in the order of Lista_Refrigerator.
        int seen = 0;
        for (const Device_Entry &d : Lista_Refrigerator) {
            if (d.room_id != ID_Room_Selezionata)
                continue;
            if (seen++ == currentIndex_Refrigerator) {
                Mostra(d);
                qDebug().noquote() << QString::asprintf("local_counter_2 %i    --- ID: %i",
                                                        currentIndex_Refrigerator, d.id);
                break;
            }
        }
    }
    qDebug().noquote() << QString::asprintf("ID_Refrigerator_Attuale %i ", ID_Refrigerator_Attuale);
}

void Dialog_remove_Refrigerator::on_pushButton_Remove_refrigerator_clicked() {
    if (Indice_Room >= 0 && Indice_Room < Lista_Room.size())
        ID_Room_Selezionata = Lista_Room[Indice_Room].id;
    const auto pick = [this](const Dialog_Texts::Triple &t) { return Dialog_Texts::Pick(t, language_index); };
    // Calling an empty std::function throws, so without What_Goes the question stands alone.
    const QString details = What_Goes ? What_Goes(ID_Refrigerator_Attuale) : QString();
    const QString text =
        pick({"If you remove this Device all its stored data will be deleted\nDo you want to "
              "continue?",
              "Se si rimuove il dispositivo tutti i suoi dati salvati saranno cancellati\nVuoi "
              "continuare?",
              "Wenn Sie dieses Gerät entfernen, werden alle gespeicherten Daten gelöscht.\nWollen "
              "Sie fortfahren?"});
    // Only Yes accepts; another answer returns to the open dialog with the choice unchanged.
    if (User_Prompt::Question(this, pick({"Remove Device", "Rimuovi Dispositivo", "Gerät ausbauen"}),
                              details.isEmpty() ? text : details + QStringLiteral("\n\n") + text) !=
        QMessageBox::Yes) {
        qDebug().noquote() << "Nooooooooooooooooooooooooooo";
        return;
    }
    accept();
}

void Dialog_remove_Refrigerator::on_pushButton_Cancel_clicked() {
    // Clears the flag so that index changes during the next fill aren't taken for choices.
    Bool_Pronto = false;
    reject();
}
