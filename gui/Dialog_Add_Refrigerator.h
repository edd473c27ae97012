#pragma once

#include "base/Alarm_Rule.h"
#include "base/Device_Entry.h"
#include "gui/Alarm_Delays_Fields.h"
#include "gui/Device_Fields.h"

#include <QDialog>
#include <QString>
#include <QVector>

class QComboBox;
class QLabel;
class QPushButton;

// All fields of a new device, checked by model before the dialog accepts.
class Dialog_Add_Refrigerator : public QDialog {
    Q_OBJECT
public:
    explicit Dialog_Add_Refrigerator(QWidget *parent = nullptr);

    // Texts of the language; empties both lists and every field; the address starts at
    // "192.168.1.199".
    void Prepara(int language);
    void Aggiungi_Nome_Room(const QString &name);
    void Aggiungi_Nome_Modello(const QString &name);

    // What OK stored (the address in its plain form), room ID and device ID not set.
    Device_Entry Valori() const;

    int language_index = 0;
    QString IP_Address;
    QString Nome_Refrigerator;
    QString Description_Refrigerator;
    int Indice_Room = 0; // position in the room list
    int Modello = 0;
    int MB_Address = 0;
    float High_Limit = 0;
    float Low_Limit = 0;
    bool Door_Alarm = true;
    // The alarm delays OK checked, one per compartment of the model (device ID not yet known: 0).
    QVector<Alarm_Rule> Regole;

    QLabel *label_Select_Room;
    QComboBox *comboBox_Room;
    QLabel *label_Select_Model;
    QComboBox *comboBox_Refrigerator_model;
    Device_Fields fields;
    Alarm_Delays_Fields delays;
    QPushButton *pushButton_OK;
    QPushButton *pushButton_Cancel;

private slots:
    void on_pushButton_OK_clicked();
    void on_pushButton_Cancel_clicked();
    void on_comboBox_Refrigerator_model_currentIndexChanged(int index);
};
