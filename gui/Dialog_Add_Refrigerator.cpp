/*
 * Collects the room, model, fields and alarm delays of a new device and stores them only once they
 * pass the checks. Prepara() comes first, because it empties both lists; the caller then adds the
 * room and model names. Choosing a model adapts the fields and the delays to it. OK checks the
 * fields, then the delays, and copies the result into the members that Valori() reads.
 */
#include "gui/Dialog_Add_Refrigerator.h"

#include "gui/Dialog_Texts.h"
#include "gui/Dialog_Widgets.h"
#include "gui/User_Prompt.h"

#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The widgets made in the initializer list follow the member order in the class, not the order
// written here. Qt's default tab order follows creation, so moving those members also changes how
// Tab walks through the dialog.
Dialog_Add_Refrigerator::Dialog_Add_Refrigerator(QWidget *parent)
    : QDialog(parent), comboBox_Room(Dialog_Widgets::Combo(this, "comboBox_Room", 200, 20)),
      comboBox_Refrigerator_model(Dialog_Widgets::Combo(this, "comboBox_Refrigerator_model", 200, 60)),
      fields(this, 100), delays(this, 410, 14, 380, 352) {
    setObjectName("Dialog_Add_Refrigerator");
    label_Select_Room = Dialog_Widgets::Caption(this, "label_Select_Room", 19, 20, 171, comboBox_Room);
    label_Select_Model =
        Dialog_Widgets::Caption(this, "label_Select_Model", 19, 60, 171, comboBox_Refrigerator_model);
    pushButton_OK = new QPushButton(this);
    pushButton_OK->setObjectName("pushButton_OK");
    pushButton_OK->setGeometry(104, 378, 141, 45);
    pushButton_Cancel = new QPushButton(this);
    pushButton_Cancel->setObjectName("pushButton_Cancel");
    pushButton_Cancel->setGeometry(269, 378, 111, 45);
    // Runs before connectSlotsByName(), so clearing the lists here does not yet reach the model
    // slot.
    Prepara(0);
    setFixedSize(810, 449);
    QMetaObject::connectSlotsByName(this);
}

void Dialog_Add_Refrigerator::Prepara(int language) {
    language_index = language;
    const auto pick = [language](const Dialog_Texts::Triple &t) { return Dialog_Texts::Pick(t, language); };
    setWindowTitle(pick({"Add Device", "Aggiungi Dispositivo", "Gerät hinzufügen"}));
    pushButton_OK->setText(pick({"Add Device", "Aggiungi Dispositivo", "Gerät hinzufügen"}));
    pushButton_Cancel->setText(pick({"Close", "Chiudi", "Schließen"}));
    label_Select_Room->setText(pick({"Select Room:", "Selezionare Stanza:", "Raum auswählen:"}));
    label_Select_Model->setText(pick({"Select Category:", "Selezionare Tipologia:", "Kategorie wählen:"}));
    fields.Set_Captions(pick({"Set Name:", "Selezionare Nome:", "Name einsetzen:"}),
                        pick({"Set Description:", "Descrizione:", "Beschreibung:"}),
                        pick({"Set IP Address:", "Selezionare Indirizzo IP:", "IP Adresse:"}),
                        pick({"MB Address:", "Indirizzo MB:", "MB-Adresse:"}),
                        pick({"High Limit Probe:", "Limite Sonda MAX:", "Hohere Grenze Sonde:"}),
                        pick({"Low Limit Probe:", "Limite Sonda MIN:", "Untere Grenze Sonde:"}),
                        pick({"Door Alarm:", "Allarme Porta:", "Türalarm"}));
    Dialog_Texts::Fit_Caption(label_Select_Room);
    Dialog_Texts::Fit_Caption(label_Select_Model);
    delays.Set_Texts(language);
    // Clearing a filled model list moves its index to -1, which runs the model slot with -1. The
    // fields and delays are therefore reset after both lists are cleared, not before.
    comboBox_Room->clear();
    comboBox_Refrigerator_model->clear();
    fields.Clear();
    delays.Clear();
    delays.Apply_Model(MODEL_STANDARD);
    Regole.clear();
    IP_Address = "192.168.1.199";
    fields.lineEdit_IP_Adress->setText(IP_Address);
}

void Dialog_Add_Refrigerator::Aggiungi_Nome_Room(const QString &name) {
    comboBox_Room->addItem(name);
}

// The position in the list is used as the model number, so names must be added in model order from
// 0. The first name added to the empty list becomes the current one and runs the model slot with
// 0.
void Dialog_Add_Refrigerator::Aggiungi_Nome_Modello(const QString &name) {
    comboBox_Refrigerator_model->addItem(name);
}

void Dialog_Add_Refrigerator::on_comboBox_Refrigerator_model_currentIndexChanged(int index) {
    qDebug().noquote() << QString::asprintf("on_comboBox_Refrigerator_model_currentIndexChanged   %i ",
                                            index);
    fields.Apply_Model(index);
    delays.Apply_Model(index);
}

// Meaningful only after OK has accepted: Prepara() resets the address and Regole, but the other
// stored values stay as the last accepted device left them.
Device_Entry Dialog_Add_Refrigerator::Valori() const {
    Device_Entry d;
    d.name = Nome_Refrigerator;
    d.description = Description_Refrigerator;
    d.ip_address = IP_Address;
    d.model = Modello;
    d.mb_address = MB_Address;
    d.high_limit = High_Limit;
    d.low_limit = Low_Limit;
    d.door_alarm = Door_Alarm;
    return d;
}

void Dialog_Add_Refrigerator::on_pushButton_OK_clicked() {
    // Both positions are -1 when their list is empty. They are stored before the checks, so they
    // change even when OK is refused.
    Indice_Room = comboBox_Room->currentIndex();
    Modello = comboBox_Refrigerator_model->currentIndex();
    Device_Entry checked;
    if (!fields.Check(this, Modello, Device_Form::ADD, language_index, &checked))
        return;
    // A new device's limits are known only for a PROBE, whose limits are typed here.
    const double distances[2] = {Modello == MODEL_PROBE ? double(checked.high_limit) - checked.low_limit : 0,
                                 0};
    // For a PROBE with limits 8 and 2 the first distance is 6; for the other models both are 0.
    // The limits come from `checked`, so the field check has to run first.
    if (!delays.Check(this, Modello, 0, distances, language_index, &Regole))
        return;
    // Reached only when both checks pass, so a refused OK leaves the device values behind
    // Valori(), other than the model, untouched.
    Take_Checked_Device(*this, checked);
    accept();
}

void Dialog_Add_Refrigerator::on_pushButton_Cancel_clicked() {
    qDebug().noquote() << "Dialog_Add_Refrigerator::on_pushButton_Cancel_clicked()     ";
    reject();
}
