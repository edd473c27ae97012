#pragma once

#include "base/Operator_Record.h"
#include "supervision/Operator_Form.h"

#include <QDialog>
#include <QString>
#include <QVector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class Supervisor;

// The site's operators: the list, and the fields to add one or to change the chosen one (name,
// role, active, a new password). Nobody is deleted and a login, once given, is never given again.
// Every change is signed by `who` (the one who opened the admin settings).
class Dialog_Operators : public QDialog {
    Q_OBJECT
public:
    Dialog_Operators(QWidget *parent, Supervisor &supervisor, const QString &who);

    QTableWidget *tableWidget_Operators = nullptr;
    QLabel *label_Login = nullptr;
    QLineEdit *lineEdit_Login = nullptr;
    QLabel *label_Full_Name = nullptr;
    QLineEdit *lineEdit_Full_Name = nullptr;
    QLabel *label_Role = nullptr;
    QComboBox *comboBox_Role = nullptr;
    QCheckBox *checkBox_Active = nullptr;
    QLabel *label_Password = nullptr;
    QLineEdit *lineEdit_Password = nullptr;
    QLabel *label_Password_Again = nullptr;
    QLineEdit *lineEdit_Password_Again = nullptr;
    QLabel *label_Outcome = nullptr;
    QPushButton *pushButton_New = nullptr;
    QPushButton *pushButton_Add = nullptr;
    QPushButton *pushButton_Modify = nullptr;
    QPushButton *pushButton_Deactivate = nullptr;
    QPushButton *pushButton_Close = nullptr;

private slots:
    void on_pushButton_New_clicked();
    void on_pushButton_Add_clicked();
    void on_pushButton_Modify_clicked();
    void on_pushButton_Deactivate_clicked();
    void on_pushButton_Close_clicked();
    void Row_Chosen();

private:
    void Reload();
    Operator_Form Form() const;
    void Say(bool failed, const QString &text);
    const Operator_Record *Chosen() const;

    Supervisor &supervisor;
    QString who;
    int language;
    QVector<Operator_Record> operators;
};
