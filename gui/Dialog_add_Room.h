#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// Name of a new room.
class Dialog_add_Room : public QDialog {
    Q_OBJECT
public:
    explicit Dialog_add_Room(QWidget *parent = nullptr);

    // Empties the name and sets the texts of the language (0 English, 1 Italian, 2 German).
    void Prepara(int language);

    int language_index = 0;
    QString Nome_Room; // as typed, stored when OK is pressed

    QLineEdit *lineEdit_Name_room;
    QLabel *label_Room_Name;
    QPushButton *pushButton_OK;
    QPushButton *pushButton_Cancel;

private slots:
    void on_pushButton_OK_clicked();
    void on_pushButton_Cancel_clicked();
};
