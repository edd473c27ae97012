#pragma once

#include <QDialog>

class QPushButton;

// First-run language choice. Closed without a button (Escape), the choice stays English.
class Dialog_Lingua_Iniziale : public QDialog {
    Q_OBJECT
public:
    explicit Dialog_Lingua_Iniziale(QWidget *parent = nullptr);
    int Lingua_Scelta = 0;

    static QString Language_Button_Style();

private slots:
    void on_pushButton_ENG_clicked();
    void on_pushButton_ITA_clicked();
    void on_pushButton_DEU_clicked();

private:
    QPushButton *pushButton_ENG = nullptr;
    QPushButton *pushButton_ITA = nullptr;
    QPushButton *pushButton_DEU = nullptr;
};
