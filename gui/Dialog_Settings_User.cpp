/*
 * Shows the site name, language, sound state and mail settings, and leads on to the admin
 * settings. The caller fills the public members, calls Prepara_Dialogo and opens the dialog;
 * Aggiorna_Dialogo then redraws from those members after each language or sound click. The way to
 * the admin settings goes either through a signature or through the password dialog, whose
 * acceptance runs Dialog_Check_PSW_Main. Both ways record who entered, clear restart_on_close,
 * close this dialog and emit Go_to_Admin_Settings. Leaving by Close instead ends in reject(),
 * which emits Closed_Restart_Timer.
 */
#include "gui/Dialog_Settings_User.h"

#include "gui/Dialog_Idle_Close.h"
#include "gui/Dialog_PSW_Admin.h"
#include "gui/Settings_Texts.h"
#include "gui/Style_Helpers.h"
#include "gui/Widget_Factory.h"
#include "storage/Admin_Password.h"

#include <QDebug>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using Settings_Texts::Pick;

namespace {
using Triple = Settings_Texts::Triple;
// The texts stand in the order English, Italian, German, and a new triple must keep it, since the
// same language index is passed to Pick for all of them.
Triple ADMIN = {"Admin Settings", "Impostazioni Amministratore", "Administratoreinstellungen"};
Triple NETWORK = {"Network", "Rete", "Netzwerk"};
Triple WINDOW_TITLE = {"User Settings", "Impostazioni Utente", "Benutzereinstellungen"};

const char *const kVersion = "Version 2.6";

// Gives an empty label without style; Aggiorna_Dialogo sets its text and colour.
QLabel *infoLabel(QWidget *parent, const char *name, const QRect &geometry) {
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(geometry);
    return l;
}
} // namespace

Dialog_Settings_User::Dialog_Settings_User(QWidget *parent) : QDialog(parent) {
    using Widget_Factory::Button;
    setObjectName("Dialog_Settings_User");
    setFixedSize(385, 430);
    psw_dialog = new Dialog_PSW_Admin(this);
    // The password is checked on the accepted signal, so the check runs before psw_dialog->exec()
    // returns, and a cancelled entry is not checked at all.
    connect(psw_dialog, &QDialog::accepted, this, &Dialog_Settings_User::Dialog_Check_PSW_Main);

    label_Nome_Sito = Widget_Factory::Caption(this, "label_Nome_Sito", {10, 10, 131, 30});
    lineEdit_Nome_Sito =
        Widget_Factory::Entry(this, "lineEdit_Nome_Sito", {150, 10, 200, 30}, label_Nome_Sito);
    pushButton_Language = Button(this, "pushButton_Language", {30, 60, 150, 45}, Button_Colour::Blue);
    pushButton_Sound_Active =
        Button(this, "pushButton_Sound_Active", {200, 60, 150, 45}, Button_Colour::Green);
    pushButton_Admin_Setting =
        Button(this, "pushButton_Admin_Setting", {30, 120, 320, 45}, Button_Colour::Blue);
    groupBox_Network = Widget_Factory::Group(this, "groupBox_Network", {30, 180, 320, 155}, QString());
    label_Smtp_Server = infoLabel(groupBox_Network, "label_Smtp_Server", {10, 20, 300, 20});
    label_Active_EMAIL_1 = infoLabel(groupBox_Network, "label_Active_EMAIL_1", {10, 60, 300, 20});
    label_Active_EMAIL_2 = infoLabel(groupBox_Network, "label_Active_EMAIL_2", {10, 90, 300, 20});
    label_Active_EMAIL_3 = infoLabel(groupBox_Network, "label_Active_EMAIL_3", {10, 120, 300, 20});
    pushButton_ok = Button(this, "pushButton_ok", {60, 350, 121, 50}, Button_Colour::Blue);
    pushButton_Cancel = Button(this, "pushButton_Cancel", {200, 350, 121, 50}, Button_Colour::Blue);
    label_Vers = Widget_Factory::Caption(this, "label_Vers", {250, 405, 131, 30});
    QFont small = label_Vers->font();
    small.setPointSize(8);
    small.setBold(false);
    label_Vers->setFont(small);
    label_Vers->setStyleSheet("QLabel {\n\tcolor: rgb(61, 61, 61);\n}");
    label_Vers->setText(kVersion);

    // Binds the on_<object>_<signal> slots by object name, so it must follow the creation of the
    // buttons. Renaming a button or its slot alone breaks the connection without a build error.
    QMetaObject::connectSlotsByName(this);
    // Left open without input, it closes as its Close button would, so monitoring resumes.
    new Dialog_Idle_Close(this, pushButton_Cancel, [this] { return language_index; });
    Aggiorna_Dialogo();
}

// The flag is set again here because the way to the admin settings leaves it false; without this,
// a later Close would not emit Closed_Restart_Timer.
void Dialog_Settings_User::Prepara_Dialogo() {
    restart_on_close = true;
    // The name is put in the field here and not in Aggiorna_Dialogo, which also runs on language
    // and sound clicks and would overwrite a name typed but not yet saved.
    lineEdit_Nome_Sito->setText(site_name);
    Aggiorna_Dialogo();
}

void Dialog_Settings_User::Aggiorna_Dialogo() {
    smtp_label_text = QStringLiteral("SMTP Server: %1").arg(smtp_server);
    label_Smtp_Server->setText(smtp_label_text);
    label_Smtp_Server->setStyleSheet(Label_Style(10, "#1000A5"));
    // The three arrays run in parallel: index i must mean the same recipient in flags, addresses
    // and labels. A nonzero flag gives a green address, zero a red one.
    const int flags[3] = {email_active_1, email_active_2, email_active_3};
    const QString *const addresses[3] = {&email_address_1, &email_address_2, &email_address_3};
    QLabel *const labels[3] = {label_Active_EMAIL_1, label_Active_EMAIL_2, label_Active_EMAIL_3};
    for (int i = 0; i < 3; ++i) {
        // Plain text: an address is never read as markup.
        labels[i]->setTextFormat(Qt::PlainText);
        labels[i]->setText(*addresses[i]);
        labels[i]->setStyleSheet(Label_Style(10, flags[i] ? "#00C341" : "#C40000"));
    }
    const int l = language_index;
    label_Nome_Sito->setText(Pick(Settings_Texts::SITE_NAME, l));
    Widget_Factory::Fit_Caption(label_Nome_Sito);
    pushButton_Language->setText(Pick(Settings_Texts::LANGUAGE, l));
    pushButton_Admin_Setting->setText(Pick(ADMIN, l));
    pushButton_ok->setText(Pick(Settings_Texts::SAVE, l));
    pushButton_Cancel->setText(Pick(Settings_Texts::CLOSE, l));
    setWindowTitle(Pick(WINDOW_TITLE, l));
    groupBox_Network->setTitle(Pick(NETWORK, l));
    // The button shows the present state, not what a click will do: any nonzero sound_active gives
    // the "on" text in green, zero the "off" text in red.
    pushButton_Sound_Active->setText(
        Pick(sound_active ? Settings_Texts::SOUND_ON : Settings_Texts::SOUND_OFF, l));
    pushButton_Sound_Active->setStyleSheet(
        Button_Style(sound_active ? Button_Colour::Green : Button_Colour::Red));
}

// Only here does the typed name reach site_name. accept() does not pass through reject(), so this
// path does not emit Closed_Restart_Timer.
void Dialog_Settings_User::on_pushButton_ok_clicked() {
    site_name = lineEdit_Nome_Sito->text();
    accept();
}

void Dialog_Settings_User::on_pushButton_Cancel_clicked() {
    // For a visible dialog, QDialog's close handling calls reject(), so the signal is emitted
    // there and must not be emitted here too.
    close();
}

void Dialog_Settings_User::reject() {
    if (restart_on_close)
        emit Closed_Restart_Timer();
    QDialog::reject();
}

// The language member changes at the click, before any save; closing without saving does not put
// the old value back here.
void Dialog_Settings_User::on_pushButton_Language_clicked() {
    language_index = Settings_Texts::Next_Language(language_index);
    Aggiorna_Dialogo();
}

void Dialog_Settings_User::on_pushButton_Sound_Active_clicked() {
    // The negation yields only 0 or 1, so a stored 2 becomes 0 and the next click makes it 1.
    sound_active = !sound_active;
    Aggiorna_Dialogo();
}

void Dialog_Settings_User::on_pushButton_Admin_Setting_clicked() {
    qDebug().noquote() << "Lanch_Dialogo_PSW_Admin_Settings";
    // Both functions are tested before the call because calling an empty std::function throws. If
    // either is unset, or no signature is required, the password dialog below is used.
    if (signature_required && ask_signature && signature_required()) {
        const std::optional<Signer> signer = ask_signature(language_index);
        // A signature not given leaves this dialog open and unchanged; it does not fall back to
        // the password.
        if (!signer)
            return;
        admin_signer = signer->login;
        // Must precede close(), which runs reject() at once: with the flag still true,
        // Closed_Restart_Timer would be emitted on the way to the admin settings.
        restart_on_close = false;
        close();
        emit Go_to_Admin_Settings();
        return;
    }
    psw_dialog->Prepara_Dialogo(language_index);
    psw_dialog->exec();
}

void Dialog_Settings_User::Dialog_Check_PSW_Main() {
    // An empty entry opens for nobody, whatever is stored.
    const bool ok = !psw_dialog->entered_password.isEmpty() &&
                    Admin_Password::Matches(admin_password, psw_dialog->entered_password);
    // Taken before the clear below, which would make it false for every entry. An empty entry thus
    // emits no Admin_Password_Tried, while a wrong one emits it with false and leaves this dialog
    // open.
    const bool tried = !psw_dialog->entered_password.isEmpty();
    psw_dialog->entered_password.clear();
    if (tried)
        emit Admin_Password_Tried(ok);
    if (!ok)
        return;
    // Replaces the login left by an earlier signed entry, so that the password way is not credited
    // to that signer.
    admin_signer = QStringLiteral("admin");
    restart_on_close = false;
    close();
    emit Go_to_Admin_Settings();
}
