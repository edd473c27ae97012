/*
 * Lets the user pick a room and one of its devices, edit the device's values and alarm delays, and
 * take them over with OK. The caller sets the lists and clears Bool_Pronto, then Prepara fills the
 * boxes and shows the first room's first device. After that a room choice refills the device box,
 * and a device choice leads to Mostra_Dispositivo, which sets the ID and model that the checks
 * use. OK copies the values into the members only when both checks pass, and Valori reads those
 * members, not the widgets.
 */
#include "gui/Dialog_modify_Refrigerator.h"

#include "gui/Dialog_Texts.h"
#include "gui/Dialog_Widgets.h"
#include "gui/User_Prompt.h"

#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QPushButton>

namespace {
// Indexed by the device's model number, 0 to 4; the range test in Mostra_Dispositivo must change
// with the length of this table.
const char *const kModelNames[] = {"STANDARD", "COMBINED", "BLOOD BANK", "RTU", "PROBE"};
} // namespace

Dialog_modify_Refrigerator::Dialog_modify_Refrigerator(QWidget *parent)
    : QDialog(parent), comboBox_Room(Dialog_Widgets::Combo(this, "comboBox_Room", 200, 20)),
      comboBox_Refrigerator(Dialog_Widgets::Combo(this, "comboBox_Refrigerator", 200, 60)), fields(this, 140),
      delays(this, 410, 14, 380, 392) {
    setObjectName("Dialog_modify_Refrigerator");
    label_Select_Room = Dialog_Widgets::Caption(this, "label_Select_Room", 19, 20, 171, comboBox_Room);
    label_Select_Refrigerator =
        Dialog_Widgets::Caption(this, "label_Select_Refrigerator", 19, 60, 171, comboBox_Refrigerator);
    label_modello_Frigorifero = new QLabel(this);
    label_modello_Frigorifero->setObjectName("label_modello_Frigorifero");
    label_modello_Frigorifero->setGeometry(200, 100, 181, 25);
    label_modello_Frigorifero->setTextFormat(Qt::PlainText);
    label_Model = Dialog_Widgets::Caption(this, "label_Model", 20, 100, 171, nullptr);
    pushButton_OK = new QPushButton(this);
    pushButton_OK->setObjectName("pushButton_OK");
    pushButton_OK->setGeometry(104, 420, 141, 45);
    pushButton_Cancel = new QPushButton(this);
    pushButton_Cancel->setObjectName("pushButton_Cancel");
    pushButton_Cancel->setGeometry(269, 420, 111, 45);
    // Runs before the slots are connected and with empty lists, so it does little more than set
    // the texts and Bool_Pronto.
    Prepara(0);
    setFixedSize(810, 488);
    QMetaObject::connectSlotsByName(this);
}

void Dialog_modify_Refrigerator::Prepara(int language) {
    language_index = language;
    const auto pick = [language](const Dialog_Texts::Triple &t) { return Dialog_Texts::Pick(t, language); };
    setWindowTitle(pick({"Modify Device", "Modifica Dispositivo", "Gerät Modifizieren"}));
    pushButton_OK->setText(pick({"Modify Device", "Modifica Dispositivo", "Gerät Modifizieren"}));
    pushButton_Cancel->setText(pick({"Close", "Chiudi", "Schließen"}));
    label_Select_Room->setText(pick({"Select Room:", "Selezionare Stanza:", "Raum auswählen:"}));
    label_Select_Refrigerator->setText(
        pick({"Select Refrigerator:", "Selezionare Frigorifero:", "Wählen Sie Kühlschrank:"}));
    label_Model->setText(pick({"Model:", "Modello:", "Art:"}));
    fields.Set_Captions(
        pick({"Name:", "Nome:", "Name:"}), pick({"Description:", "Descrizione:", "Beschreibung:"}),
        pick({"IP Address:", "Indirizzo IP:", "IP Adresse:"}),
        pick({"MB Address:", "Indirizzo MB:", "MB-Adresse:"}),
        pick(
            {"High Limit Probe (ex 15.6):", "Limite Sonda MAX (ex 15.6):", "Hohere Grenze Sonde (ex 15.6):"}),
        pick({"Low Limit Probe (ex 10.2):", "Limite Sonda MIN (ex 10.2):", "Untere Grenze Sonde (ex 10.2):"}),
        pick({"Door Alarm:", "Allarme Porta:", "Türalarm"}));
    Dialog_Texts::Fit_Caption(label_Select_Room);
    Dialog_Texts::Fit_Caption(label_Select_Refrigerator);
    Dialog_Texts::Fit_Caption(label_Model);
    delays.Set_Texts(language);
    // Rules checked in an earlier use must not pass for this one's.
    Regole.clear();
    comboBox_Room->clear();
    comboBox_Refrigerator->clear();
    for (const Room_Entry &r : Lista_Room)
        comboBox_Room->addItem(r.name);
    if (!Lista_Room.isEmpty()) {
        // The first addItem moved the index to 0, but the room slot returns while Bool_Pronto is
        // clear, so the first room is chosen here.
        ID_Room_Selezionata = Lista_Room.first().id;
        Riempi_Dispositivi();
    }
    Bool_Pronto = true;
}

void Dialog_modify_Refrigerator::Riempi_Dispositivi() {
    if (const Device_Entry *first =
            Device_Fields::Fill_Room_Devices(comboBox_Refrigerator, Lista_Refrigerator, ID_Room_Selezionata))
        Mostra_Dispositivo(*first);
}

void Dialog_modify_Refrigerator::Mostra_Dispositivo(const Device_Entry &d) {
    ID_Refrigerator_Selezionato = d.id;
    Modello_Selezionato = d.model;
    fields.Show(d);
    delays.Apply_Model(d.model);
    QVector<Alarm_Rule> rules;
    // A device without stored rules hands the delay fields an empty list.
    for (const Alarm_Rule &r : Lista_Regole)
        if (r.device_id == d.id)
            rules.append(r);
    delays.Show(rules);
    label_modello_Frigorifero->setText(d.model >= 0 && d.model < 5 ? kModelNames[d.model] : "");
}

void Dialog_modify_Refrigerator::on_comboBox_Room_currentIndexChanged(int index) {
    qDebug().noquote() << QString::asprintf("Indice_Room_Cambiato   %i ", index);
    if (!Bool_Pronto || index < 0 || index >= Lista_Room.size())
        return;
    // Emptying the box sends -1 to the device slot, which ignores it. The room ID has to be set
    // before the refill, which selects the devices by it.
    comboBox_Refrigerator->clear();
    ID_Room_Selezionata = Lista_Room[index].id;
    Riempi_Dispositivi();
}

void Dialog_modify_Refrigerator::on_comboBox_Refrigerator_currentIndexChanged(int index) {
    qDebug().noquote() << QString::asprintf("Indice_REfrigerator_Cambiato   %i ", index);
    // -1 comes when the list is emptied: there is no device to show.
    if (index < 0)
        return;
    Indice_Refrigerator = index;
    if (!Bool_Pronto)
        return;
    // The index counts only the chosen room's devices. With devices in rooms 1, 2, 1 and room 1
    // chosen, index 1 skips the second entry and shows the third. The box must therefore list them
    // in the order of Lista_Refrigerator.
    int seen = 0;
    for (const Device_Entry &d : Lista_Refrigerator) {
        if (d.room_id != ID_Room_Selezionata)
            continue;
        if (seen++ == index) {
            Mostra_Dispositivo(d);
            return;
        }
    }
}

Device_Entry Dialog_modify_Refrigerator::Valori() const {
    Device_Entry d;
    d.id = ID_Refrigerator_Selezionato;
    d.room_id = ID_Room_Selezionata;
    d.model = Modello_Selezionato;
    d.name = Nome_Refrigerator;
    d.description = Description_Refrigerator;
    d.ip_address = IP_Address;
    d.mb_address = MB_Address;
    d.high_limit = High_Limit;
    d.low_limit = Low_Limit;
    d.door_alarm = Door_Alarm;
    return d;
}

void Dialog_modify_Refrigerator::on_pushButton_OK_clicked() {
    Device_Entry checked;
    if (!fields.Check(this, Modello_Selezionato, Device_Form::MODIFY, language_index, &checked))
        return;
    // A PROBE's limits are the typed ones; another model's are those it last sent.
    const QPair<double, double> live = Distanze_Limiti.value(ID_Refrigerator_Selezionato, {0, 0});
    // A PROBE with limits 15.5 and 10.5 gives 5.0 as the first distance. For another model that
    // has not been read yet, both distances are 0.
    const double distances[2] = {
        Modello_Selezionato == MODEL_PROBE ? double(checked.high_limit) - checked.low_limit : live.first,
        live.second};
    if (!delays.Check(this, Modello_Selezionato, ID_Refrigerator_Selezionato, distances, language_index,
                      &Regole))
        return;
    // Reached only when both checks have passed, so a refused delay leaves the stored device
    // values as they were.
    Take_Checked_Device(*this, checked);
    accept();
}

void Dialog_modify_Refrigerator::on_pushButton_Cancel_clicked() {
    reject();
}
