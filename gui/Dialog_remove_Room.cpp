/*
 * Lets the user pick a room by its position and confirm its removal. Prepara empties the list,
 * then the caller adds the names one at a time with Aggiungi_Nome_Room. Indice_Room follows the
 * box and holds the answer once the dialog is accepted.
 */
#include "gui/Dialog_remove_Room.h"

#include "gui/Dialog_Texts.h"
#include "gui/User_Prompt.h"

#include <QComboBox>
#include <QDebug>
#include <QPushButton>

Dialog_remove_Room::Dialog_remove_Room(QWidget *parent) : QDialog(parent) {
    setObjectName("Dialog_remove_Room");
    comboBox_Rooms = new QComboBox(this);
    comboBox_Rooms->setObjectName("comboBox_Rooms");
    comboBox_Rooms->setGeometry(99, 20, 211, 25);
    pushButton_RemoveRoom = new QPushButton("Remove Room", this);
    pushButton_RemoveRoom->setObjectName("pushButton_RemoveRoom");
    pushButton_RemoveRoom->setGeometry(30, 70, 150, 45);
    pushButton_Cancel = new QPushButton("Cancel", this);
    pushButton_Cancel->setObjectName("pushButton_Cancel");
    pushButton_Cancel->setGeometry(220, 70, 90, 45);
    connect(comboBox_Rooms, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Dialog_remove_Room::Indice_Room_Cambiato);
    setWindowTitle("Remove Room");
    setFixedSize(340, 140);
    QMetaObject::connectSlotsByName(this);
}

void Dialog_remove_Room::Prepara(int language) {
    language_index = language;
    setWindowTitle(Dialog_Texts::Pick({"Remove Room", "Rimuovere Stanza", "Raum Entfernen"}, language));
    pushButton_RemoveRoom->setText(
        Dialog_Texts::Pick({"Remove Room", "Rimuovi Stanza", "Raum Entfernen"}, language));
    pushButton_Cancel->setText(Dialog_Texts::Pick({"Cancel", "Chiudi", "Stornieren"}, language));
    // The list has no caption on screen; its name for assistive technology.
    comboBox_Rooms->setAccessibleName(
        Dialog_Texts::Pick({"Select Room:", "Selezionare Stanza:", "Raum auswählen:"}, language));
    // Sends -1 to Indice_Room_Cambiato if a room was selected, so no choice from an earlier use is
    // left.
    comboBox_Rooms->clear();
}

void Dialog_remove_Room::Aggiungi_Nome_Room(const QString &name) {
    // The first name added to the empty box becomes the current one and sets Indice_Room to 0.
    // Names must come in the order in which What_Goes counts its positions.
    comboBox_Rooms->addItem(name);
}

void Dialog_remove_Room::Indice_Room_Cambiato(int currentIndex) {
    Indice_Room = currentIndex;
}

void Dialog_remove_Room::on_pushButton_RemoveRoom_clicked() {
    const QString title =
        Dialog_Texts::Pick({"Remove Room", "Rimuovi Stanza", "Raum Entfernen"}, language_index);
    const QString text = Dialog_Texts::Pick(
        {"If you remove this Room all the related Refrigerator will be deleted\nDo you want to continue?",
         "Se si rimuove la stanza tutti i relativi frigoriferi saranno cancellati\nVuoi continuare?",
         "Wenn Sie diesen Raum entfernen, wird der gesamte zugehörige Kühlschrank gelöscht.\nWollen Sie "
         "fortfahren?"},
        language_index);
    // What_Goes may be unset, and calling it then would throw. Its text, when there is some, goes
    // before the warning with a blank line between.
    const QString details = What_Goes ? What_Goes(Indice_Room) : QString();
    const QString question = details.isEmpty() ? text : details + QStringLiteral("\n\n") + text;
    // An answer other than Yes leaves the dialog open with the same room chosen.
    if (User_Prompt::Question(this, title, question) == QMessageBox::Yes) {
        qDebug().noquote() << "Yes was clicked";
        accept();
    } else {
        qDebug().noquote() << "Nooooooooooooooooooooooooooo";
    }
}

void Dialog_remove_Room::on_pushButton_Cancel_clicked() {
    reject();
}
