#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the admin password before the admin settings. Created once, prepared before each use.
class Dialog_PSW_Admin : public QDialog {
    Q_OBJECT
public:
    explicit Dialog_PSW_Admin(QWidget *parent = nullptr);

    // Clears the entry, gives it the focus and loads the texts of `language`.
    void Prepara_Dialogo(int language);

    QString entered_password; // never logged

    QLabel *label_PSW = nullptr;
    QLineEdit *lineEdit_PSW = nullptr;
    QPushButton *pushButton_OK_PSW = nullptr;

private slots:
    void on_pushButton_OK_PSW_clicked();
};
