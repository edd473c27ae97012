#pragma once

#include "base/Signer.h"

#include <QDialog>
#include <QString>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class Supervisor;

// An electronic signature: shows what is being signed, takes a login and password, and once they
// are right shows the signer's printed name and the time before the signature is confirmed.
// The password is cleared from the entry after every try and never kept.
class Dialog_Signature : public QDialog {
    Q_OBJECT
public:
    Dialog_Signature(QWidget *parent, Supervisor &supervisor, const QString &meaning, bool adminNeeded);

    // Runs the dialog; the signer when the signature was made and confirmed, else nothing.
    static std::optional<Signer> Ask(QWidget *parent, Supervisor &supervisor, const QString &meaning,
                                     bool adminNeeded = false);

    const std::optional<Signer> &Signed() const { return signer; }
    // What opening the admin settings signs, in the language.
    static QString Admin_Access_Meaning(int language);

    QLabel *label_Meaning = nullptr;
    QLabel *label_Login = nullptr;
    QLineEdit *lineEdit_Login = nullptr;
    QLabel *label_Password = nullptr;
    QLineEdit *lineEdit_Password = nullptr;
    QLabel *label_Result = nullptr;
    QPushButton *pushButton_Sign = nullptr;
    QPushButton *pushButton_Cancel = nullptr;

private slots:
    void on_pushButton_Sign_clicked();
    void on_pushButton_Cancel_clicked();

private:
    Supervisor &supervisor;
    bool admin_needed;
    int language;
    std::optional<Signer> signer;
};
