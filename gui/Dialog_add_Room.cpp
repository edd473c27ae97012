/*
 * Asks for the name of a new room and closes as accepted only when Room_Form finds no error in it.
 * The constructor places the widgets, Prepara empties the entry and sets the texts for the next
 * use, and the typed name is left in Nome_Room to be read after acceptance.
 */
#include "gui/Dialog_add_Room.h"

#include "gui/Dialog_Texts.h"
#include "gui/Room_Form.h"
#include "gui/User_Prompt.h"

#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

Dialog_add_Room::Dialog_add_Room(QWidget *parent) : QDialog(parent) {
    setObjectName("Dialog_add_Room");
    lineEdit_Name_room = new QLineEdit(this);
    lineEdit_Name_room->setObjectName("lineEdit_Name_room");
    lineEdit_Name_room->setGeometry(210, 20, 180, 25);
    label_Room_Name = new QLabel(this);
    label_Room_Name->setObjectName("label_Room_Name");
    label_Room_Name->setGeometry(50, 20, 150, 25);
    label_Room_Name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label_Room_Name->setBuddy(lineEdit_Name_room);
    label_Room_Name->setText("Enter Room Name:");
    pushButton_OK = new QPushButton("Add Room", this);
    pushButton_OK->setObjectName("pushButton_OK");
    pushButton_OK->setGeometry(140, 60, 125, 45);
    pushButton_Cancel = new QPushButton("Cancel", this);
    pushButton_Cancel->setObjectName("pushButton_Cancel");
    pushButton_Cancel->setGeometry(300, 60, 90, 45);
    setWindowTitle("Add Room");
    setFixedSize(415, 125);
    // Connects the on_pushButton slots by object name, so it has to run after the buttons exist
    // and have their names.
    QMetaObject::connectSlotsByName(this);
}

void Dialog_add_Room::Prepara(int language) {
    language_index = language;
    lineEdit_Name_room->clear();
    label_Room_Name->setText(
        Dialog_Texts::Pick({"Insert Room Name:", "Inserire Nome Stanza:", "Raumnamen einfügen:"}, language));
    setWindowTitle(Dialog_Texts::Pick({"Add Room", "Inserimento Stanza", "Raum Hinzufügen"}, language));
    pushButton_OK->setText(Dialog_Texts::Pick({"Add Room", "Aggiungi Stanza", "Raum Hinzufügen"}, language));
    pushButton_Cancel->setText(Dialog_Texts::Pick({"Close", "Chiudi", "Schließen"}, language));
}

void Dialog_add_Room::on_pushButton_OK_clicked() {
    // Stored before the check, so a refused name is in Nome_Room too; it counts only once the
    // dialog is accepted.
    Nome_Room = lineEdit_Name_room->text();
    const Room_Form::Error error = Room_Form{Nome_Room}.Check();
    if (error == Room_Form::NONE) {
        // Nome_Room keeps its own copy, so emptying the entry loses nothing.
        lineEdit_Name_room->clear();
        accept();
        return;
    }
    qDebug().noquote() << "Nome_Room.trimmed().isEmpty()    ";
    // The dialog stays open with the typed text still in the entry, to be corrected.
    User_Prompt::Warning(this, Room_Form::Title(language_index), Room_Form::Message(error, language_index),
                         QMessageBox::Cancel);
}

void Dialog_add_Room::on_pushButton_Cancel_clicked() {
    reject();
}
