/*
 * Takes a password from the user and leaves it in entered_password, without comparing it to
 * anything. Prepara_Dialogo wipes what the last use left, and OK fills it again and accepts.
 */
#include "gui/Dialog_PSW_Admin.h"

#include "gui/Settings_Texts.h"
#include "gui/Widget_Factory.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
Settings_Texts::Triple PROMPT = {"Insert Admin Password:", "Inserire Password:", "Passwort eingeben:"};
Settings_Texts::Triple TITLE = {"Insert Admin Password", "Inserire Password Amministratore",
                                "Geben Sie das Admin-Passwort ein"};
} // namespace

Dialog_PSW_Admin::Dialog_PSW_Admin(QWidget *parent) : QDialog(parent) {
    setObjectName("Dialog_PSW_Admin");
    setFixedSize(520, 75);
    label_PSW = Widget_Factory::Caption(this, "label_PSW", {15, 20, 190, 30});
    lineEdit_PSW = Widget_Factory::Entry(this, "lineEdit_PSW", {210, 20, 181, 30}, label_PSW);
    lineEdit_PSW->setEchoMode(QLineEdit::Password);
    pushButton_OK_PSW = new QPushButton("OK", this);
    pushButton_OK_PSW->setObjectName("pushButton_OK_PSW");
    pushButton_OK_PSW->setGeometry(400, 20, 101, 30);
    // Enter in the entry confirms, as OK does.
    pushButton_OK_PSW->setDefault(true);
    QMetaObject::connectSlotsByName(this);
    // Gives the dialog texts in language 0 until its user prepares it.
    Prepara_Dialogo(0);
}

void Dialog_PSW_Admin::Prepara_Dialogo(int language) {
    // Wiped at the start, so a dialog closed without OK leaves an empty password and not the one
    // from the use before.
    entered_password.clear();
    lineEdit_PSW->clear();
    lineEdit_PSW->setFocus();
    label_PSW->setText(Settings_Texts::Pick(PROMPT, language));
    Widget_Factory::Fit_Caption(label_PSW);
    setWindowTitle(Settings_Texts::Pick(TITLE, language));
}

void Dialog_PSW_Admin::on_pushButton_OK_PSW_clicked() {
    entered_password = lineEdit_PSW->text();
    // The text has been taken, so the hidden entry need not keep a second copy.
    lineEdit_PSW->clear();
    accept();
}
