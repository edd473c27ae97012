#pragma once

#include <QDialog>

class QPushButton;

// The Export button's choice between the events and the data of the device on the screen.
class Dialog_Choose_Export : public QDialog {
    Q_OBJECT
public:
    explicit Dialog_Choose_Export(QWidget *parent = nullptr);
    // Button texts and title in the language given.
    void Imposta_Testi(int language_index);

    QPushButton *pushButton_Event = nullptr;
    QPushButton *pushButton_Dati = nullptr;
    QPushButton *pushButton_Cancel = nullptr;

signals:
    void Export_Data_Chose();
    void Export_Event_Chose();

private slots:
    void on_pushButton_Cancel_clicked();
    void on_pushButton_Event_clicked();
    void on_pushButton_Dati_clicked();
};
