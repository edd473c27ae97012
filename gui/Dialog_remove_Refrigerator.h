#pragma once

#include "base/Device_Entry.h"
#include "base/Room_Entry.h"

#include <QDialog>
#include <QVector>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

// A room, then one of its devices to remove, after a question naming what goes.
class Dialog_remove_Refrigerator : public QDialog {
    Q_OBJECT
public:
    explicit Dialog_remove_Refrigerator(QWidget *parent = nullptr);

    // Texts of the language; fills both lists from Lista_Room and Lista_Refrigerator (given with
    // the ready flag clear) and sets the ready flag.
    void Prepara(int language);

    int language_index = 0;
    int Indice_Room = 0;         // position in Lista_Room
    int Indice_Refrigerator = 0; // position among the devices of the chosen room
    bool Bool_Pronto = false;    // the lists are filled: index changes are choices
    qint32 ID_Room_Selezionata = 0;
    qint32 ID_Refrigerator_Attuale = 0;
    QVector<Room_Entry> Lista_Room;           // rooms that have a device
    QVector<Device_Entry> Lista_Refrigerator; // every device, in registry order
    // What goes with a device (its room, name and stored rows), for the question.
    std::function<QString(qint32 deviceId)> What_Goes;

    QLabel *label_Room_Name;
    QComboBox *comboBox_Room;
    QLabel *label_Frigo_Name;
    QComboBox *comboBox_Refrigerator;
    QLabel *label_Description;
    QPushButton *pushButton_Remove_refrigerator;
    QPushButton *pushButton_Cancel;

private slots:
    void on_pushButton_Remove_refrigerator_clicked();
    void on_pushButton_Cancel_clicked();
    void Indice_Room_Cambiato(int currentIndex);
    void Indice_Refrigerator_Cambiato(int currentIndex_Refrigerator);

private:
    // Lists the devices of the chosen room and shows the first.
    void Riempi_Dispositivi();
    void Mostra(const Device_Entry &d);
};
