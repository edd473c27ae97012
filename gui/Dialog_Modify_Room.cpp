/*
 * Lets the user pick a room and type a new name for it. The caller runs Prepara, adds the names
 * one by one, opens the dialog and, if it was accepted, reads Indice_Room and Nuovo_Nome. Nothing
 * is renamed here.
 */
#include "gui/Dialog_Modify_Room.h"

#include "gui/Dialog_Texts.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

Dialog_Modify_Room::Dialog_Modify_Room(QWidget *parent) : QDialog(parent) {
    setObjectName("Dialog_Modify_Room");
    comboBox_Room = new QComboBox(this);
    comboBox_Room->setObjectName("comboBox_Room");
    comboBox_Room->setGeometry(60, 20, 241, 25);
    lineEdit_mod_Room = new QLineEdit(this);
    lineEdit_mod_Room->setObjectName("lineEdit_mod_Room");
    lineEdit_mod_Room->setGeometry(60, 60, 241, 25);
    pushButton_Modify_Accept = new QPushButton("Modify Room", this);
    pushButton_Modify_Accept->setObjectName("pushButton_Modify_Accept");
    pushButton_Modify_Accept->setGeometry(40, 100, 141, 45);
    pushButton_Cancel = new QPushButton("Cancel", this);
    pushButton_Cancel->setObjectName("pushButton_Cancel");
    pushButton_Cancel->setGeometry(190, 100, 121, 45);
    connect(comboBox_Room, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Dialog_Modify_Room::Indice_Room_Cambiato);
    setWindowTitle("Modify Room");
    setFixedSize(350, 180);
    QMetaObject::connectSlotsByName(this);
}

// Has to run before the names are added, because it empties the list. Clearing a filled list
// changes the index to -1, which also empties the entry through Indice_Room_Cambiato.
void Dialog_Modify_Room::Prepara(int language) {
    setWindowTitle(Dialog_Texts::Pick({"Modify Room", "Modifica Stanza", "Raum ändern"}, language));
    pushButton_Modify_Accept->setText(
        Dialog_Texts::Pick({"Modify Room", "Modifica Stanza", "Raum ändern"}, language));
    pushButton_Cancel->setText(Dialog_Texts::Pick({"Close", "Chiudi", "Schließen"}, language));
    // Neither field has a caption on screen; their names for assistive technology.
    comboBox_Room->setAccessibleName(
        Dialog_Texts::Pick({"Select Room:", "Selezionare Stanza:", "Raum auswählen:"}, language));
    lineEdit_mod_Room->setAccessibleName(
        Dialog_Texts::Pick({"Insert Room Name:", "Inserire Nome Stanza:", "Raumnamen einfügen:"}, language));
    comboBox_Room->clear();
}

// The first name added to an empty list becomes the current one, so the entry is filled at once.
// Names are appended, so Indice_Room counts them in the order of the calls.
void Dialog_Modify_Room::Aggiungi_Nome_Room(const QString &name) {
    comboBox_Room->addItem(name);
}

// Works by position, so two rooms with the same name remain distinct. Changing the selection
// replaces whatever was typed.
void Dialog_Modify_Room::Indice_Room_Cambiato(int currentIndex) {
    Indice_Room = currentIndex;
    lineEdit_mod_Room->setText(comboBox_Room->currentText());
}

void Dialog_Modify_Room::on_pushButton_Modify_Accept_clicked() {
    // Copied before accept(), so the new name is ready when the caller continues; Cancel leaves
    // Nuovo_Nome as it was.
    Nuovo_Nome = lineEdit_mod_Room->text();
    accept();
}

void Dialog_Modify_Room::on_pushButton_Cancel_clicked() {
    reject();
}
