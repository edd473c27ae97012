#pragma once

#include <QDialog>
#include <functional>

class QComboBox;
class QPushButton;

// Which room to remove (with all its devices), after a question.
class Dialog_remove_Room : public QDialog {
    Q_OBJECT
public:
    explicit Dialog_remove_Room(QWidget *parent = nullptr);

    // Texts of the language; empties the room list.
    void Prepara(int language);
    void Aggiungi_Nome_Room(const QString &name);

    int language_index = 0;
    int Indice_Room = -1; // position of the chosen room in the room list
    // What goes with the room at a position (its name, devices and stored rows), for the question.
    std::function<QString(int position)> What_Goes;

    QComboBox *comboBox_Rooms;
    QPushButton *pushButton_RemoveRoom;
    QPushButton *pushButton_Cancel;

private slots:
    void Indice_Room_Cambiato(int currentIndex);
    void on_pushButton_RemoveRoom_clicked();
    void on_pushButton_Cancel_clicked();
};
