#pragma once

#include "base/Alarm_Rule.h"
#include "base/Device_Entry.h"
#include "base/Room_Entry.h"
#include "gui/Alarm_Delays_Fields.h"
#include "gui/Device_Fields.h"

#include <QDialog>
#include <QHash>
#include <QPair>
#include <QString>
#include <QVector>

class QComboBox;
class QLabel;
class QPushButton;

// A room and one of its devices, its values shown for editing and checked like a new device's.
// Model and room are shown, never changed.
class Dialog_modify_Refrigerator : public QDialog {
    Q_OBJECT
public:
    explicit Dialog_modify_Refrigerator(QWidget *parent = nullptr);

    // Texts of the language; fills both lists from Lista_Room and Lista_Refrigerator (given with
    // the ready flag clear), shows the first device and sets the ready flag.
    void Prepara(int language);

    // What OK stored (the address in its plain form), with the chosen device's ID, room and model.
    Device_Entry Valori() const;

    int language_index = 0;
    int Indice_Refrigerator = 0; // position among the devices of the chosen room
    bool Bool_Pronto = false;
    qint32 ID_Room_Selezionata = 0;
    qint32 ID_Refrigerator_Selezionato = 0;
    qint32 Modello_Selezionato = 0;
    QString Nome_Refrigerator;
    QString Description_Refrigerator;
    QString IP_Address;
    int MB_Address = 0;
    float High_Limit = 0;
    float Low_Limit = 0;
    bool Door_Alarm = true;
    QVector<Room_Entry> Lista_Room;
    QVector<Device_Entry> Lista_Refrigerator;
    // Given with the lists: the site's stored alarm rules, and per device ID the distance between
    // the limits last read of compartments A and B (a device not read yet is not in it).
    QVector<Alarm_Rule> Lista_Regole;
    QHash<qint32, QPair<double, double>> Distanze_Limiti;
    // The alarm delays OK checked, one per compartment of the device's model.
    QVector<Alarm_Rule> Regole;

    QLabel *label_Select_Room;
    QComboBox *comboBox_Room;
    QLabel *label_Select_Refrigerator;
    QComboBox *comboBox_Refrigerator;
    QLabel *label_Model;
    QLabel *label_modello_Frigorifero;
    Device_Fields fields;
    Alarm_Delays_Fields delays;
    QPushButton *pushButton_OK;
    QPushButton *pushButton_Cancel;

private slots:
    void on_pushButton_OK_clicked();
    void on_pushButton_Cancel_clicked();
    void on_comboBox_Refrigerator_currentIndexChanged(int index);
    void on_comboBox_Room_currentIndexChanged(int index);

private:
    void Riempi_Dispositivi();
    void Mostra_Dispositivo(const Device_Entry &d);
};
