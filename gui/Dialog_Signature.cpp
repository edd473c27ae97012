/*
 * Asks for a login and password and turns them into a confirmed electronic signature. Ask runs the
 * dialog modally and hands back the signer, or nothing if it was not confirmed. The Sign button
 * works in two steps: the first successful press has the Supervisor check the credentials and
 * shows the signer's name and the time, the second accepts the dialog. The optional signer member
 * tells the two steps apart, so it must stay empty until the check succeeds.
 */
#include "gui/Dialog_Signature.h"

#include "base/Clock.h"
#include "gui/Settings_Texts.h"
#include "gui/Widget_Factory.h"
#include "supervision/Supervisor.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
using Settings_Texts::Pick;
using Triple = Settings_Texts::Triple;

Triple TITLE = {"Electronic Signature", "Firma Elettronica", "Elektronische Unterschrift"};
Triple SIGNING = {"You are signing: %1", "State firmando: %1", "Sie unterschreiben: %1"};
Triple LOGIN = {"Login:", "Login:", "Benutzername:"};
Triple PASSWORD = {"Password:", "Password:", "Passwort:"};
Triple SIGN = {"Sign", "Firma", "Unterschreiben"};
Triple CONFIRM = {"Confirm", "Conferma", "Bestätigen"};
Triple CANCEL = {"Cancel", "Annulla", "Abbrechen"};
Triple ADMIN_ACCESS = {"Open the admin settings", "Aprire le impostazioni amministratore",
                       "Admin-Einstellungen öffnen"};
// The places are full name, login and time. They are numbered, so a translation may reorder them
// but must keep all three.
Triple SIGNED = {"Signed by %1 (%2) on %3", "Firmato da %1 (%2) il %3", "Unterschrieben von %1 (%2) am %3"};

// Sets both texts together, so that assistive tools also hear the change from "Sign" to "Confirm".
void name(QPushButton *b, const QString &text) {
    b->setText(text);
    b->setAccessibleName(text);
}
} // namespace

// The Supervisor is held by reference and must outlive the dialog. The language is read once here,
// so the texts keep it until the dialog closes.
Dialog_Signature::Dialog_Signature(QWidget *parent, Supervisor &s, const QString &meaning, bool adminNeeded)
    : QDialog(parent), supervisor(s), admin_needed(adminNeeded), language(s.Data().language()) {
    setObjectName("Dialog_Signature");
    setFixedSize(520, 262);
    setWindowTitle(Pick(TITLE, language));
    label_Meaning = new QLabel(this);
    label_Meaning->setObjectName("label_Meaning");
    label_Meaning->setGeometry(20, 10, 480, 60);
    label_Meaning->setWordWrap(true);
    // Plain text keeps markup characters in the meaning from being interpreted.
    label_Meaning->setTextFormat(Qt::PlainText);
    label_Meaning->setText(Pick(SIGNING, language).arg(meaning));
    label_Login = Widget_Factory::Caption(this, "label_Login", {20, 80, 150, 30});
    lineEdit_Login = Widget_Factory::Entry(this, "lineEdit_Login", {180, 80, 300, 30}, label_Login);
    label_Password = Widget_Factory::Caption(this, "label_Password", {20, 120, 150, 30});
    lineEdit_Password = Widget_Factory::Entry(this, "lineEdit_Password", {180, 120, 300, 30}, label_Password);
    lineEdit_Password->setEchoMode(QLineEdit::Password);
    label_Login->setText(Pick(LOGIN, language));
    label_Password->setText(Pick(PASSWORD, language));
    label_Result = new QLabel(this);
    label_Result->setObjectName("label_Result");
    label_Result->setGeometry(20, 156, 480, 44); // two lines: a name and a time
    label_Result->setWordWrap(true);
    label_Result->setTextFormat(Qt::PlainText);
    pushButton_Sign =
        Widget_Factory::Button(this, "pushButton_Sign", {180, 208, 145, 40}, Button_Colour::Blue);
    pushButton_Cancel =
        Widget_Factory::Button(this, "pushButton_Cancel", {335, 208, 145, 40}, Button_Colour::Blue);
    name(pushButton_Sign, Pick(SIGN, language));
    name(pushButton_Cancel, Pick(CANCEL, language));
    // Enter in either entry signs, as the Sign button does.
    pushButton_Sign->setDefault(true);
    QMetaObject::connectSlotsByName(this);
    lineEdit_Login->setFocus();
}

QString Dialog_Signature::Admin_Access_Meaning(int language) {
    return Pick(ADMIN_ACCESS, language);
}

std::optional<Signer> Dialog_Signature::Ask(QWidget *parent, Supervisor &supervisor, const QString &meaning,
                                            bool adminNeeded) {
    Dialog_Signature d(parent, supervisor, meaning, adminNeeded);
    // The dialog result decides, not the signer member: after a successful check, Escape closes
    // the dialog with signer still set, and the caller must still get nothing.
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return d.signer;
}

void Dialog_Signature::on_pushButton_Sign_clicked() {
    if (signer) {
        accept(); // the printed name was shown: the signature is confirmed
        return;
    }
    // The password is copied and its field emptied before the check, so it does not stay on screen
    // whatever the outcome. The login stays for another try; spaces around it are dropped, while
    // the password is passed exactly as typed.
    const QString password = lineEdit_Password->text();
    lineEdit_Password->clear();
    const Sign_In::Result r = supervisor.Sign(lineEdit_Login->text().trimmed(), password, admin_needed);
    if (r.outcome != Sign_In::Outcome::Signed) {
        label_Result->setStyleSheet(QStringLiteral("QLabel { color: #C40000; font-weight:bold; }"));
        label_Result->setText(Sign_In::Refusal_Text(r, language));
        lineEdit_Password->setFocus();
        return;
    }
    // From here on the next press of the button takes the branch at the top and confirms.
    signer = r.signer;
    label_Result->setStyleSheet(QStringLiteral("QLabel { color: #006B24; font-weight:bold; }"));
    // The three values go in with one arg() call, so a "%2" inside a name is left as it is;
    // chained calls would replace it. The time is read here for display.
    label_Result->setText(Pick(SIGNED, language)
                              .arg(signer->full_name, signer->login,
                                   Clock::now().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))));
    // The entries are locked so that the login on screen stays the one that was checked.
    lineEdit_Login->setEnabled(false);
    lineEdit_Password->setEnabled(false);
    name(pushButton_Sign, Pick(CONFIRM, language));
    // Lets Enter or Space confirm, since the entry that had the focus is now disabled.
    pushButton_Sign->setFocus();
}

void Dialog_Signature::on_pushButton_Cancel_clicked() {
    // Cancelling after a successful check also empties signer, so the dialog ends without one.
    signer.reset();
    reject();
}
