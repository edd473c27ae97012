#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;

// Which room to rename, and its new name (any text, an empty one too).
class Dialog_Modify_Room : public QDialog {
    Q_OBJECT
public:
    explicit Dialog_Modify_Room(QWidget *parent = nullptr);

    // Texts of the language; empties the room list.
    void Prepara(int language);
    void Aggiungi_Nome_Room(const QString &name);

    int Indice_Room = -1; // position of the chosen room in the room list
    QString Nuovo_Nome;

    QComboBox *comboBox_Room;
    QLineEdit *lineEdit_mod_Room;
    QPushButton *pushButton_Modify_Accept;
    QPushButton *pushButton_Cancel;

private slots:
    void Indice_Room_Cambiato(int currentIndex);
    void on_pushButton_Cancel_clicked();
    void on_pushButton_Modify_Accept_clicked();
};
