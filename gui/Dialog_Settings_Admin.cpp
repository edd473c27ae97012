/*
 * Builds the administrator's settings dialog, fills it from the stored settings and checks what
 * was typed before handing it on. Prepara_Dialogo copies the settings into values; the buttons
 * change values or live at the click and call Aggiorna_Dialogo, which redraws texts and colours
 * from both. Save runs its checks in turn, stays open at the first refusal, and at the end writes
 * the fields back and accepts. Leaving without Save goes through reject. Work on rooms, devices,
 * operators, files and test mails is passed on by signals, whose receivers do it.
 */
#include "gui/Dialog_Settings_Admin.h"

#include "gui/Dialog_Idle_Close.h"
#include "gui/Eliding_Label.h"
#include "gui/Settings_Texts.h"
#include "gui/Style_Helpers.h"
#include "gui/User_Prompt.h"
#include "gui/Widget_Factory.h"
#include "notify/Mail_Address.h"
#include "storage/Polling_Setting.h"
#include "supervision/Admin_Settings_Form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

using Settings_Texts::Pick;
using Widget_Factory::Button;
using Widget_Factory::Caption;
using Widget_Factory::Entry;
using Widget_Factory::Group;

namespace {
using Triple = Settings_Texts::Triple;
// Each Triple holds one text in English, Italian and German, in that order; Pick chooses by the
// language index. The placeholders %1 and %2 must stand in all three versions of a text, because
// the same arg call fills whichever was picked.
Triple WINDOW_TITLE = {"Admin Settings", "Impostazioni Amministratore", "Admin-Einstellungen"};
Triple MONTHLY_REPORT = {"Mail the month's excursion report on the 1st",
                         "Report escursioni mensile via e-mail", "Monatlicher Exkursionsbericht per E-Mail"};
Triple ROOM = {"Room", "Stanza", "Raum"};
Triple DEVICE = {"Device", "Dispositivo", "Gerät"};
Triple ADMIN_PASSWORD = {"Admin Password:", "Password Amministratore:", "Administrator-Passwort:"};
Triple PASSWORD_PLACEHOLDER = {"(empty: keep the current password)", "(vuoto: password invariata)",
                               "(leer: Passwort bleibt)"};
// The line break is part of the label: it spreads the words over two rows on a button 131 pixels
// wide and 40 high.
Triple OFFLINE = {"Send E-mail\nwhen Device Offline", "Invio E-mail\nse dispositivo offline",
                  "E-Mail senden\nwenn Gerät offline"};
Triple REPORT = {"Enable\nDaily Report", "Attiva Report\nGiornaliero", "Tagesbericht\naktivieren"};
Triple ADD = {"Add", "Aggiungi", "Hinzufügen"};
Triple REMOVE = {"Remove", "Rimuovi", "Löschen"};
Triple MODIFY = {"Modify", "Modifica", "Ändern"};
Triple ACTIVE = {"Active", "Attiva", "Aktiv"};
Triple DISABLED = {"Disabled", "Non Attiva", "Deaktiviert"};
Triple LOAD_CFG = {"Load cfg File", "Carica File Config.", "cfg Datei hochladen"};
Triple SAVE_CFG = {"Save cfg File", "Salva File Config.", "cfg Datei speichern"};
Triple SERVER = {"SMTP Server Name:", "Nome Server SMTP:", "SMTP-Servername:"};
Triple PORT = {"SMTP Server Port:", "Porta SMTP Server:", "SMTP-Server-Port:"};
Triple USER = {"SMTP User Name:", "Nome Utente SMTP:", "SMTP-Benutzername:"};
Triple SMTP_PASSWORD = {"SMTP Password:", "SMTP Password:", "SMTP-Passwort:"};
Triple TEST = {"Test E-Mail", "Test E-Mail", "E-Mail-Test"};
Triple LOAD_TITLE = {"Load Configuration File?", "Caricare File Configurazione?",
                     "Konfigurationsdatei laden?"};
// Each version must keep its question alone after the last line break: the load slot inserts a
// further line just before that break, so the question stays at the end.
Triple LOAD_TEXT = {"Loading a configuration file will erase the current configuration and all data will be "
                    "lost.\nDo you want to continue?",
                    "Caricando un File verrà persa la configurazione attuale.\nVuoi Continuare?",
                    "Beim Laden einer Konfigurationsdatei wird die aktuelle Konfiguration gelöscht und alle "
                    "Daten gehen verloren.\nWollen Sie fortfahren?"};
Triple SAVE_TITLE = {"Save Configuration File?", "Salvare File Configurazione?",
                     "Konfigurationsdatei speichern?"};
Triple SAVE_TEXT = {"If you made changes to Settings, remember to save data before exporting it",
                    "Se sono stati fatti cambiamenti alla configurazione ricordarsi di salvare prima di "
                    "esportarli",
                    "Wenn Sie Änderungen an den Einstellungen vorgenommen haben, denken Sie daran, die Daten "
                    "vor dem Export zu speichern"};
Triple SAVE_PASSWORDS = {"Include operators' passwords", "Includi le password degli operatori",
                         "Passwörter der Bediener einschließen"};
Triple OPERATORS = {"Operators", "Operatori", "Bediener"};
Triple SIGNED_ACCESS = {"Sign to open the admin settings", "Firma per aprire le impostazioni",
                        "Unterschrift zum Öffnen der Einstellungen"};
// Used both as the accessible name of a recipient field and as the field's name in the address
// messages, so the two always agree.
Triple RECIPIENT = {"E-Mail %1", "E-Mail %1", "E-Mail %1"};
Triple ADDRESS_ERROR_TITLE = {"E-Mail Address Error", "Errore Indirizzo E-Mail", "Fehler E-Mail-Adresse"};
Triple ADDRESS_ERROR_TEXT = {
    "%1: the address must not contain line breaks, other control characters, \"<\" or \">\".",
    "%1: l'indirizzo non deve contenere a capo, altri caratteri di controllo, \"<\" o \">\".",
    "%1: Die Adresse darf keine Zeilenumbrüche, andere Steuerzeichen, \"<\" oder \">\" enthalten."};
Triple NON_ASCII_TITLE = {"E-Mail Address", "Indirizzo E-Mail", "E-Mail-Adresse"};
// %1 is the name of the field and %2 the address as typed, for instance "E-Mail 2" and the text of
// the second field.
Triple NON_ASCII_TEXT = {
    "%1: \"%2\" has characters outside ASCII. Only a mail server that offers SMTPUTF8 takes such an "
    "address; with any other every mail to it fails. Send a test mail to check.\n\nSave it anyway?",
    "%1: \"%2\" contiene caratteri non ASCII. Solo un server di posta che offre SMTPUTF8 accetta un tale "
    "indirizzo; con ogni altro ogni e-mail fallisce. Inviare una e-mail di test per verificare.\n\n"
    "Salvarlo comunque?",
    "%1: \"%2\" enthält Zeichen außerhalb von ASCII. Nur ein Mailserver mit SMTPUTF8 nimmt eine solche "
    "Adresse an; mit jedem anderen schlägt jede E-Mail fehl. Zur Prüfung eine Test-E-Mail senden.\n\n"
    "Trotzdem speichern?"};
Triple AUDIT_TRAIL = {"Audit Trail", "Registro modifiche", "Änderungsprotokoll"};
Triple FIRST_TIME = {"First report time", "Primo orario report", "Erste Berichtszeit"};
Triple SECOND_TIME = {"Second report time", "Secondo orario report", "Zweite Berichtszeit"};
Triple FIRST_TIME_ON = {"First report time used", "Primo orario attivo", "Erste Berichtszeit aktiv"};
Triple SECOND_TIME_ON = {"Second report time used", "Secondo orario attivo", "Zweite Berichtszeit aktiv"};
Triple POLLING = {"Polling", "Interrogazione", "Abfrage"};
// Kept without a colon, since the address message uses it as a field name; Aggiorna_Dialogo adds
// the colon for the caption.
Triple SECOND_LEVEL = {"Second level", "Secondo livello", "Zweite Stufe"};
Triple SECOND_LEVEL_ON = {"Escalated alarms also to the second level",
                          "Allarmi inoltrati anche al secondo livello",
                          "Eskalierte Alarme auch an die zweite Stufe"};
Triple PARALLEL = {"Parallel polling: all devices at once", "Interrogazione parallela: tutti insieme",
                   "Parallele Abfrage: alle Geräte zugleich"};
Triple CONNECTIONS = {"Connections at once:", "Connessioni contemporanee:", "Gleichzeitige Verbindungen:"};
Triple PUBLISHING = {"Publishing", "Pubblicazione", "Veröffentlichung"};
Triple CONNECTIONS_ERROR_TITLE = {"Parallel Polling", "Interrogazione Parallela", "Parallele Abfrage"};
Triple CONNECTIONS_ERROR_TEXT = {"Connections at once: a whole number from 1 to %1.",
                                 "Connessioni contemporanee: un numero intero da 1 a %1.",
                                 "Gleichzeitige Verbindungen: eine ganze Zahl von 1 bis %1."};

// Shows a two-state button: the text given, on green for on and red for off. It changes only the
// look; the state itself stays in values or live, so the caller changes that first and redraws
// after.
void setToggle(QPushButton *b, bool on, const QString &text) {
    b->setText(text);
    b->setStyleSheet(Button_Style(on ? Button_Colour::Green : Button_Colour::Red));
}
} // namespace

// Creates the widgets at fixed places, then connects the slots and last draws the texts. That
// order matters: the slots are found by the names of children that already exist, and the drawing
// writes to nearly every widget. The drawing also reads live, which therefore has to be valid
// before this body ends.
Dialog_Settings_Admin::Dialog_Settings_Admin(QWidget *parent) : QDialog(parent) {
    setObjectName("Dialog_Settings_Admin");
    // There is no layout: each position is in pixels relative to the widget's own parent, so a new
    // row needs room made by hand. The polling group ends at 597 + 56 = 653 and the bottom row
    // runs from 662 to 694, which leaves 7 pixels below it.
    setFixedSize(975, 701);

    groupBox_4 = Group(this, "groupBox_4", {20, 10, 941, 121}, "General");
    pushButton_Language = Button(groupBox_4, "pushButton_Language", {20, 27, 200, 40}, Button_Colour::Blue);
    pushButton_Sound_Active =
        Button(groupBox_4, "pushButton_Sound_Active", {250, 27, 200, 40}, Button_Colour::Green);
    pushButton_Load_config =
        Button(groupBox_4, "pushButton_Load_config", {20, 72, 200, 40}, Button_Colour::Blue);
    pushButton_Save_config =
        Button(groupBox_4, "pushButton_Save_config", {250, 72, 200, 40}, Button_Colour::Blue);
    label_Nome_Sito = Caption(groupBox_4, "label_Nome_Sito", {410, 40, 190, 25});
    lineEdit_Nome_Sito = Entry(groupBox_4, "lineEdit_Nome_Sito", {605, 40, 280, 25}, label_Nome_Sito);
    label_PSW = Caption(groupBox_4, "label_PSW", {410, 70, 190, 25});
    lineEdit_Admin_PSW = Entry(groupBox_4, "lineEdit_Admin_PSW", {605, 70, 280, 25}, label_PSW);
    // The field shows dots instead of the characters; text() still returns what was typed.
    lineEdit_Admin_PSW->setEchoMode(QLineEdit::Password);

    groupBox_Room = Group(this, "groupBox_Room", {20, 140, 200, 151}, QString());
    pushButton_Add_Room =
        Button(groupBox_Room, "pushButton_Add_Room", {30, 28, 130, 35}, Button_Colour::Blue);
    pushButton_Remove_Room =
        Button(groupBox_Room, "pushButton_Remove_Room", {30, 67, 130, 35}, Button_Colour::Blue);
    pushButton_Modify_Room =
        Button(groupBox_Room, "pushButton_Modify_Room", {30, 106, 130, 35}, Button_Colour::Blue);
    groupBox_Refrigerator = Group(this, "groupBox_Refrigerator", {270, 140, 200, 151}, QString());
    pushButton_Add_Refrigerator =
        Button(groupBox_Refrigerator, "pushButton_Add_Refrigerator", {30, 28, 130, 35}, Button_Colour::Blue);
    pushButton_Remove_Refrigerator = Button(groupBox_Refrigerator, "pushButton_Remove_Refrigerator",
                                            {30, 67, 130, 35}, Button_Colour::Blue);
    pushButton_Modify_Refrigerator = Button(groupBox_Refrigerator, "pushButton_Modify_Refrigerator",
                                            {30, 106, 130, 35}, Button_Colour::Blue);

    Costruisci_Gruppo_Gateway();

    groupBox_email_settings = Group(this, "groupBox_email_settings", {500, 140, 461, 221}, "E-Mail Setup");
    // The captions start left of the group; the group clips what their right-aligned text leaves.
    label_Server_Name = Caption(groupBox_email_settings, "label_Server_Name", {-55, 40, 190, 25});
    // The captions in this group end at -55 + 190 = 135, five pixels before the fields at 140.
    lineEdit_Server_Name =
        Entry(groupBox_email_settings, "lineEdit_Server_Name", {140, 40, 280, 25}, label_Server_Name);
    label_Server_Port = Caption(groupBox_email_settings, "label_Server_Port", {-55, 70, 190, 25});
    lineEdit_Server_Port =
        Entry(groupBox_email_settings, "lineEdit_Server_Port", {140, 70, 141, 25}, label_Server_Port);
    comboBox_Type_Connection = new QComboBox(groupBox_email_settings);
    comboBox_Type_Connection->setObjectName("comboBox_Type_Connection");
    comboBox_Type_Connection->setGeometry(300, 70, 121, 25);
    // The position of an entry is the value kept in smtp_type_connection: 0 for TCP, 1 for SSL, 2
    // for TLS/STARTTLS. Reordering them would change the meaning of stored settings, and a new
    // entry needs the range check in Prepara_Dialogo widened. The first entry added becomes
    // current and emits currentIndexChanged, but the slot is not connected yet, so values stays
    // untouched.
    comboBox_Type_Connection->addItems({"TCP", "SSL", "TLS/STARTTLS"});
    comboBox_Type_Connection->setAccessibleName("Connection type");
    label_SMTP_User_Name = Caption(groupBox_email_settings, "label_SMTP_User_Name", {-55, 100, 190, 25});
    lineEdit_Smtp_User_name =
        Entry(groupBox_email_settings, "lineEdit_Smtp_User_name", {140, 100, 280, 25}, label_SMTP_User_Name);
    label_SMTP_PSW = Caption(groupBox_email_settings, "label_SMTP_PSW", {-55, 130, 190, 25});
    lineEdit_SMTP_PSW =
        Entry(groupBox_email_settings, "lineEdit_SMTP_PSW", {140, 130, 280, 25}, label_SMTP_PSW);
    lineEdit_SMTP_PSW->setEchoMode(QLineEdit::Password);
    pushButton_Send_Email_Test = Button(groupBox_email_settings, "pushButton_Send_Email_Test",
                                        {140, 160, 281, 41}, Button_Colour::Blue);

    groupBox_2 = Group(this, "groupBox_2", {500, 370, 461, 221}, "E-Mail Options");
    Email_1_Active = Button(groupBox_2, "Email_1_Active", {29, 30, 121, 30}, Button_Colour::Red);
    Email_2_Active = Button(groupBox_2, "Email_2_Active", {29, 65, 121, 30}, Button_Colour::Red);
    Email_3_Active = Button(groupBox_2, "Email_3_Active", {29, 100, 121, 30}, Button_Colour::Red);
    lineEdit_Email_1 = Entry(groupBox_2, "lineEdit_Email_1", {160, 30, 261, 30}, nullptr);
    lineEdit_Email_2 = Entry(groupBox_2, "lineEdit_Email_2", {160, 65, 261, 30}, nullptr);
    lineEdit_Email_3 = Entry(groupBox_2, "lineEdit_Email_3", {160, 100, 261, 30}, nullptr);
    // One "!" per recipient, hidden until Mostra_Esiti_Mail has a failure to show for it.
    for (int i = 0; i < 3; ++i) {
        label_Email_Failure[i] = new QLabel(QStringLiteral("!"), groupBox_2);
        label_Email_Failure[i]->setObjectName(QStringLiteral("label_Email_%1_Failure").arg(i + 1));
        // The marks follow the rows of the address fields, which are 35 pixels apart: 30, 65 and
        // 100. The fields end at 160 + 261 = 421, so a mark at 426 stands just to the right of its
        // address.
        label_Email_Failure[i]->setGeometry(426, 30 + 35 * i, 24, 30);
        label_Email_Failure[i]->setAlignment(Qt::AlignCenter);
        label_Email_Failure[i]->setStyleSheet(
            "QLabel { color: rgb(200, 0, 0); font-weight: bold; font-size: 16pt; }");
        label_Email_Failure[i]->hide();
    }
    label_Email_Failure_Text = new Eliding_Label(groupBox_2);
    label_Email_Failure_Text->setObjectName(QStringLiteral("label_Email_Failure_Text"));
    // This line fits into the gap between the third address, which ends at 130, and the report
    // group, which starts at 150: it takes 131 to 149.
    label_Email_Failure_Text->setGeometry(10, 131, 441, 18);
    label_Email_Failure_Text->setStyleSheet("QLabel { color: rgb(200, 0, 0); }");
    pushButton_Send_Offline_Email =
        Button(groupBox_2, "pushButton_Send_Offline_Email", {10, 160, 131, 40}, Button_Colour::Red);
    // A child of groupBox_2, so its position counts from that group and not from the dialog. It
    // holds two pairs, checkBox with timeEdit and checkBox_2 with timeEdit_2: the box says whether
    // the time beside it is used.
    groupBox_3 = Group(groupBox_2, "groupBox_3", {150, 150, 291, 61}, QString());
    pushButton_Report = Button(groupBox_3, "pushButton_Report", {10, 10, 141, 40}, Button_Colour::Red);
    pushButton_Format = Button(groupBox_3, "pushButton_Format", {160, 19, 41, 21}, Button_Colour::Green);
    checkBox = new QCheckBox(groupBox_3);
    checkBox->setObjectName("checkBox");
    checkBox->setGeometry(210, 8, 16, 22);
    timeEdit = new QTimeEdit(groupBox_3);
    timeEdit->setObjectName("timeEdit");
    timeEdit->setGeometry(228, 6, 51, 25);
    checkBox_2 = new QCheckBox(groupBox_3);
    checkBox_2->setObjectName("checkBox_2");
    checkBox_2->setGeometry(210, 31, 16, 22);
    timeEdit_2 = new QTimeEdit(groupBox_3);
    timeEdit_2->setObjectName("timeEdit_2");
    timeEdit_2->setGeometry(228, 30, 51, 25);
    // At 51 pixels the arrows would hide the minutes; the arrow keys still step the time.
    for (QTimeEdit *t : {timeEdit, timeEdit_2}) {
        t->setButtonSymbols(QAbstractSpinBox::NoButtons);
        t->setDisplayFormat("HH:mm");
    }

    groupBox_Polling = Group(this, "groupBox_Polling", {20, 597, 941, 56}, QString());
    checkBox_Parallel_Polling = new QCheckBox(groupBox_Polling);
    checkBox_Parallel_Polling->setObjectName("checkBox_Parallel_Polling");
    checkBox_Parallel_Polling->setGeometry(20, 22, 440, 25);
    label_Parallel_Connections = Caption(groupBox_Polling, "label_Parallel_Connections", {470, 22, 250, 25});
    lineEdit_Parallel_Connections = Entry(groupBox_Polling, "lineEdit_Parallel_Connections",
                                          {725, 22, 80, 25}, label_Parallel_Connections);
    // This limits the length alone; letters or a number out of range can still be typed and are
    // refused at Save.
    lineEdit_Parallel_Connections->setMaxLength(3);
    // Beside the operators' row: the caption, the switch and the address of the second level.
    label_Email_Second_Level = Caption(this, "label_Email_Second_Level", {640, 665, 120, 25});
    checkBox_Second_Level = new QCheckBox(this);
    checkBox_Second_Level->setObjectName("checkBox_Second_Level");
    checkBox_Second_Level->setGeometry(762, 667, 20, 22);
    lineEdit_Email_Second_Level =
        Entry(this, "lineEdit_Email_Second_Level", {785, 665, 170, 25}, label_Email_Second_Level);
    // The publishing settings have a dialog of their own (Dialog_Publishing).
    pushButton_Publishing =
        Button(groupBox_Polling, "pushButton_Publishing", {815, 16, 116, 34}, Button_Colour::Blue);
    // Connected by hand because the target's name does not follow the on_name_signal pattern that
    // connectSlotsByName looks for. The audit trail button and the monthly report box are
    // connected by hand for the same reason.
    connect(pushButton_Publishing, &QPushButton::clicked, this, &Dialog_Settings_Admin::Publishing_Wanted);
    checkBox_Monthly_Report = new QCheckBox(this);
    checkBox_Monthly_Report->setObjectName("checkBox_Monthly_Report");
    checkBox_Monthly_Report->setGeometry(20, 498, 460, 25);
    // toggled is emitted for a change made by code as well as for a click, so code that only wants
    // to show a stored state has to block the box's signals while it sets it.
    connect(checkBox_Monthly_Report, &QCheckBox::toggled, this,
            &Dialog_Settings_Admin::Monthly_Report_Toggled);

    // Operators and the signature for this dialog, on a row of their own at the bottom.
    pushButton_Operators = Button(this, "pushButton_Operators", {20, 662, 130, 32}, Button_Colour::Blue);
    checkBox_Signed_Access = new QCheckBox(this);
    checkBox_Signed_Access->setObjectName("checkBox_Signed_Access");
    checkBox_Signed_Access->setGeometry(170, 662, 320, 32);
    pushButton_Audit_Trail = Button(this, "pushButton_Audit_Trail", {495, 662, 140, 32}, Button_Colour::Blue);
    connect(pushButton_Audit_Trail, &QPushButton::clicked, this, &Dialog_Settings_Admin::Show_Audit_Trail);
    pushButton_OK = Button(this, "pushButton_OK", {100, 530, 150, 50}, Button_Colour::Blue);
    pushButton_Cancel = Button(this, "pushButton_Cancel", {260, 530, 150, 50}, Button_Colour::Blue);

    // Connects the slots named on_name_signal to the children whose object name fits the middle
    // part. It sees only children that exist by now, so widgets with such a slot must be created
    // above. Renaming a widget's object name or its slot alone breaks the link, with at most a
    // warning at run time and no compile error.
    QMetaObject::connectSlotsByName(this);
    // Left open without input, it closes as its Close button would, so monitoring resumes.
    new Dialog_Idle_Close(this, pushButton_Cancel, [this] { return values.language_index; });
    // Gives the widgets their first texts, before Prepara_Dialogo has brought any settings; it
    // runs again at the end of that call.
    Aggiorna_Dialogo();
}

// Fills the dialog for one opening. The settings are copied into values, so what was left there by
// an earlier opening is replaced, while the report times and their switches come from live.
// Polling, the second level and the signed access are not part of it: each has its own Prepara
// method.
void Dialog_Settings_Admin::Prepara_Dialogo(const Settings_Values &current, int language) {
    values = current;
    // The language passed in replaces the one inside current, and has to do so before
    // Aggiorna_Dialogo below picks the texts by it.
    values.language_index = language;
    lineEdit_Email_1->setText(values.email_1_adress);
    lineEdit_Email_2->setText(values.email_2_adress);
    lineEdit_Email_3->setText(values.email_3_adress);
    lineEdit_Nome_Sito->setText(values.nome_centrale);
    // Only the hash is stored; the field is for a new password and starts empty.
    lineEdit_Admin_PSW->clear();
    lineEdit_Server_Name->setText(values.smtp_server_name);
    lineEdit_Server_Port->setText(QString::number(values.smtp_server_port));
    lineEdit_Smtp_User_name->setText(values.smtp_user_name);
    lineEdit_SMTP_PSW->setText(values.smtp_password);
    Gateway_Apertura();
    // A stored value outside 0 to 2 has no entry in the box: the box then keeps its former choice,
    // and values keeps the stored number until another entry is picked.
    if (values.smtp_type_connection >= 0 && values.smtp_type_connection <= 2) {
        // Showing the stored choice is not a choice by the user, so the slot that writes to values
        // stays quiet until the end of this block.
        const QSignalBlocker quiet(comboBox_Type_Connection);
        comboBox_Type_Connection->setCurrentIndex(values.smtp_type_connection);
    }
    timeEdit->setTime(live->report_time_1);
    timeEdit_2->setTime(live->report_time_2);
    checkBox->setChecked(live->time1_enabled);
    checkBox_2->setChecked(live->time2_enabled);
    // The format button is green for PDF and for CSV alike, because neither is an "off" state;
    // only its text changes, in Aggiorna_Dialogo.
    pushButton_Format->setStyleSheet(Button_Style(Button_Colour::Green));
    Aggiorna_Dialogo();
}

// Keeps the mode and shows it. Ticking the box or typing a number does not change polling; Save
// reads both widgets and builds a new mode from them.
void Dialog_Settings_Admin::Prepara_Polling(const Polling_Mode &mode) {
    polling = mode;
    checkBox_Parallel_Polling->setChecked(mode.parallel);
    lineEdit_Parallel_Connections->setText(QString::number(mode.connections));
}

// Keeps the recipient and shows it; as with the polling mode, the widgets are read back at Save.
// The address is shown even when the recipient is switched off, so it can be kept for later.
void Dialog_Settings_Admin::Prepara_Second_Level(const Second_Level_Recipient &recipient) {
    second_level = recipient;
    checkBox_Second_Level->setChecked(recipient.active);
    lineEdit_Email_Second_Level->setText(recipient.address);
}

// Redraws whatever depends on the language or on a switch, and is called after each change of
// either. It leaves the typed site name, passwords, server fields, addresses and times alone, so
// changing the language in the middle of an edit loses none of them.
void Dialog_Settings_Admin::Aggiorna_Dialogo() {
    const int l = values.language_index;
    setWindowTitle(Pick(WINDOW_TITLE, l));
    Gateway_Testi();
    label_Nome_Sito->setText(Pick(Settings_Texts::SITE_NAME, l));
    label_PSW->setText(Pick(ADMIN_PASSWORD, l));
    checkBox_Monthly_Report->setText(Pick(MONTHLY_REPORT, l));
    lineEdit_Admin_PSW->setPlaceholderText(Pick(PASSWORD_PLACEHOLDER, l));
    label_Server_Name->setText(Pick(SERVER, l));
    label_Server_Port->setText(Pick(PORT, l));
    label_SMTP_User_Name->setText(Pick(USER, l));
    label_SMTP_PSW->setText(Pick(SMTP_PASSWORD, l));
    groupBox_Polling->setTitle(Pick(POLLING, l));
    label_Email_Second_Level->setText(Pick(SECOND_LEVEL, l) + QLatin1Char(':'));
    checkBox_Second_Level->setAccessibleName(Pick(SECOND_LEVEL_ON, l));
    checkBox_Second_Level->setToolTip(Pick(SECOND_LEVEL_ON, l));
    pushButton_Publishing->setText(Pick(PUBLISHING, l));
    // The accessible name is a copy of the visible text, so it has to be set after the text and
    // again at each change of language.
    pushButton_Publishing->setAccessibleName(pushButton_Publishing->text());
    checkBox_Parallel_Polling->setText(Pick(PARALLEL, l));
    label_Parallel_Connections->setText(Pick(CONNECTIONS, l));
    for (QLabel *caption : {label_Nome_Sito, label_PSW, label_Server_Name, label_Server_Port,
                            label_SMTP_User_Name, label_SMTP_PSW, label_Parallel_Connections})
        Widget_Factory::Fit_Caption(caption);
    groupBox_Room->setTitle(Pick(ROOM, l));
    groupBox_Refrigerator->setTitle(Pick(DEVICE, l));
    for (QPushButton *b : {pushButton_Add_Room, pushButton_Add_Refrigerator})
        b->setText(Pick(ADD, l));
    for (QPushButton *b : {pushButton_Remove_Room, pushButton_Remove_Refrigerator})
        b->setText(Pick(REMOVE, l));
    for (QPushButton *b : {pushButton_Modify_Room, pushButton_Modify_Refrigerator})
        b->setText(Pick(MODIFY, l));
    pushButton_Send_Email_Test->setText(Pick(TEST, l));
    pushButton_Audit_Trail->setText(Pick(AUDIT_TRAIL, l));
    pushButton_Language->setText(Pick(Settings_Texts::LANGUAGE, l));
    pushButton_Load_config->setText(Pick(LOAD_CFG, l));
    pushButton_Save_config->setText(Pick(SAVE_CFG, l));
    pushButton_Operators->setText(Pick(OPERATORS, l));
    pushButton_Operators->setAccessibleName(pushButton_Operators->text());
    checkBox_Signed_Access->setText(Pick(SIGNED_ACCESS, l));
    pushButton_OK->setText(Pick(Settings_Texts::SAVE, l));
    pushButton_Cancel->setText(Pick(Settings_Texts::CLOSE, l));

    // The three arrays run in step: index i is recipient i + 1 in each of them. The flags are
    // numbers, and any value but 0 counts as on.
    const int flags[3] = {values.email_1_active, values.email_2_active, values.email_3_active};
    QPushButton *const active[3] = {Email_1_Active, Email_2_Active, Email_3_Active};
    QLineEdit *const addresses[3] = {lineEdit_Email_1, lineEdit_Email_2, lineEdit_Email_3};
    for (int i = 0; i < 3; ++i) {
        // The number keeps the three buttons apart: with the second flag at 0 the English text is
        // "2 Disabled", on red.
        setToggle(active[i], flags[i] != 0,
                  QString::number(i + 1) + QLatin1Char(' ') + Pick(flags[i] ? ACTIVE : DISABLED, l));
        addresses[i]->setAccessibleName(Pick(RECIPIENT, l).arg(i + 1));
    }
    setToggle(pushButton_Sound_Active, values.sound_active != 0,
              Pick(values.sound_active ? Settings_Texts::SOUND_ON : Settings_Texts::SOUND_OFF, l));
    // These three states are read from live and not from values, since their slots change them
    // there.
    setToggle(pushButton_Send_Offline_Email, live->send_offline_email, Pick(OFFLINE, l));
    setToggle(pushButton_Report, live->daily_report, Pick(REPORT, l));
    pushButton_Format->setText(live->report_is_pdf ? "PDF" : "CSV");
    // Widgets without a caption of their own.
    timeEdit->setAccessibleName(Pick(FIRST_TIME, l));
    timeEdit_2->setAccessibleName(Pick(SECOND_TIME, l));
    checkBox->setAccessibleName(Pick(FIRST_TIME_ON, l));
    checkBox_2->setAccessibleName(Pick(SECOND_TIME_ON, l));
}

// Shows how the last mails to each recipient went. Entries 0 to 2 of both lists belong to the
// three recipients and entry 3 of failures to the second level; an empty text means no failure.
// Each call replaces the whole display, so a call with empty lists clears it.
void Dialog_Settings_Admin::Mostra_Esiti_Mail(const QStringList &failures, const QStringList &reasons) {
    QLineEdit *const addresses[3] = {lineEdit_Email_1, lineEdit_Email_2, lineEdit_Email_3};
    QString shown;
    for (int i = 0; i < 3; ++i) {
        // value() returns an empty string past the end of the list, so a short list is allowed and
        // its absent entries count as no failure.
        const QString failure = failures.value(i);
        label_Email_Failure[i]->setVisible(!failure.isEmpty());
        label_Email_Failure[i]->setToolTip(failure);
        label_Email_Failure[i]->setAccessibleName(failure);
        addresses[i]->setAccessibleDescription(failure);
        // There is one line of text for three recipients, so the first failure takes it and the
        // others show in their marks and tooltips. With failures at entries 1 and 2 it reads "2: "
        // and the reason of entry 1. When reasons is too short for the entry, the full failure
        // text stands in.
        if (shown.isEmpty() && !failure.isEmpty())
            shown = QStringLiteral("%1: %2").arg(i + 1).arg(reasons.value(i, failure));
    }
    label_Email_Failure_Text->setText(shown);
    // The second level has no mark and no part in the line above; its failure shows as a red
    // border, a tooltip and an accessible description.
    const QString second = failures.value(3);
    lineEdit_Email_Second_Level->setToolTip(second);
    lineEdit_Email_Second_Level->setAccessibleDescription(second);
    // An empty style sheet takes the red border away again once the failure is gone.
    lineEdit_Email_Second_Level->setStyleSheet(
        second.isEmpty() ? QString() : QStringLiteral("QLineEdit { border: 2px solid rgb(200, 0, 0); }"));
}

// Takes the typed server settings into values without a Save, for the test mail. The connection
// type is not read here because its slot has already put it into values.
void Dialog_Settings_Admin::Prendi_Campi_Server() {
    values.smtp_server_name = lineEdit_Server_Name->text();
    values.smtp_user_name = lineEdit_Smtp_User_name->text();
    values.smtp_password = lineEdit_SMTP_PSW->text();
    // The port is kept twice: as typed in port_text and as a number in values. The text still
    // shows what was entered when it does not make a usable number.
    port_text = lineEdit_Server_Port->text();
    values.smtp_server_port = Admin_Settings_Form::Port_From_Text(port_text);
}

// Checks first, takes afterwards: the typed fields go into a form, and values is written only once
// no check has sent the user back. Each refusal returns with the dialog open and the input still
// in its fields. A new check belongs before Gateway_Chiusura, where closing starts.
void Dialog_Settings_Admin::on_pushButton_OK_clicked() {
    Admin_Settings_Form form;
    form.site_name = lineEdit_Nome_Sito->text();
    form.typed_password = lineEdit_Admin_PSW->text();
    form.smtp_server = lineEdit_Server_Name->text();
    form.smtp_port = lineEdit_Server_Port->text();
    form.smtp_user = lineEdit_Smtp_User_name->text();
    form.smtp_password = lineEdit_SMTP_PSW->text();
    form.email_address_1 = lineEdit_Email_1->text();
    form.email_address_2 = lineEdit_Email_2->text();
    form.email_address_3 = lineEdit_Email_3->text();
    // Such an address would become extra SMTP commands and header lines: nothing is taken and
    // the dialog stays open.
    if (const int unsafe = form.First_Unsafe_Address()) {
        const int l = values.language_index;
        // The check returns 0 when nothing is wrong, 1 to 3 for a recipient and a higher number
        // for the SMTP user name: 2 gives "E-Mail 2". For the user name the caption is borrowed,
        // already in the right language. text() returns a copy, so removing the colon does not
        // alter the label.
        const QString field =
            unsafe <= 3 ? Pick(RECIPIENT, l).arg(unsafe) : label_SMTP_User_Name->text().remove(':');
        User_Prompt::Warning(this, Pick(ADDRESS_ERROR_TITLE, l), Pick(ADDRESS_ERROR_TEXT, l).arg(field),
                             QMessageBox::Cancel);
        return;
    }
    // Such an address works only where the server offers SMTPUTF8, which Save cannot know: it is
    // kept only when the administrator says so, and the mail worker refuses it with a clear reason
    // where the server lacks it.
    if (const int wide = form.First_Non_Ascii_Address()) {
        const int l = values.language_index;
        const QString field =
            wide <= 3 ? Pick(RECIPIENT, l).arg(wide) : label_SMTP_User_Name->text().remove(':');
        // The order must match the numbers the form returns: 1 to 3 are the recipients and 4 is
        // the user name, so 4 reads texts[3].
        const QString *const texts[4] = {&form.email_address_1, &form.email_address_2, &form.email_address_3,
                                         &form.smtp_user};
        // Anything but Yes, closing the question included, goes back to the dialog. Both texts are
        // given to one arg call, which fills them in a single pass; in two chained calls, a "%2"
        // inside the first text would be replaced as well.
        if (User_Prompt::Question(this, Pick(NON_ASCII_TITLE, l),
                                  Pick(NON_ASCII_TEXT, l).arg(field, *texts[wide - 1])) != QMessageBox::Yes)
            return;
    }
    const int connections = Polling_Setting::Connections_From_Text(lineEdit_Parallel_Connections->text());
    // 0 is the answer for text that is not an allowed number, and so can never be a valid count.
    // The check applies even with parallel polling unticked, because the number is stored in
    // either case.
    if (connections == 0) {
        const int l = values.language_index;
        User_Prompt::Warning(this, Pick(CONNECTIONS_ERROR_TITLE, l),
                             Pick(CONNECTIONS_ERROR_TEXT, l).arg(Polling_Mode::kMaxConnections),
                             QMessageBox::Cancel);
        lineEdit_Parallel_Connections->setFocus();
        return;
    }
    polling = Polling_Mode{checkBox_Parallel_Polling->isChecked(), connections};
    // The second-level address takes the recipients' check; switched on, it must be there.
    const QString secondAddress = lineEdit_Email_Second_Level->text().trimmed();
    // Empty and unticked passes, empty and ticked is refused, and an address that is present is
    // checked even when unticked. Blanks alone count as empty, because the text was trimmed above.
    if ((!secondAddress.isEmpty() && !Is_Safe_Mail_Address(secondAddress)) ||
        (checkBox_Second_Level->isChecked() && secondAddress.isEmpty())) {
        const int l = values.language_index;
        User_Prompt::Warning(this, Pick(ADDRESS_ERROR_TITLE, l),
                             Pick(ADDRESS_ERROR_TEXT, l).arg(Pick(SECOND_LEVEL, l)), QMessageBox::Cancel);
        lineEdit_Email_Second_Level->setFocus();
        return;
    }
    // Stores the trimmed address, the same text that was checked, and not the raw content of the
    // field.
    second_level = Second_Level_Recipient{checkBox_Second_Level->isChecked(), secondAddress};
    // From here on nothing can refuse the Save. It is the counterpart of Gateway_Apertura and runs
    // on both ways out, here and in reject; the refusals above return before it, while the dialog
    // stays open.
    Gateway_Chiusura();
    port_text = form.smtp_port;
    form.Apply_To(values);
    // The form has its own copy of the password, which Apply_To has used by now; the plain text
    // should not stay in a hidden dialog's field.
    lineEdit_Admin_PSW->clear();
    // The times and their two switches reach live only here, unlike the offline mail, the daily
    // report and the format, which change live at the click.
    live->report_time_1 = timeEdit->time();
    live->report_time_2 = timeEdit_2->time();
    live->time1_enabled = checkBox->isChecked();
    live->time2_enabled = checkBox_2->isChecked();
    // accept() does not pass through reject(), so Closed_Restart_Timer is not emitted on this
    // path; whoever opened the dialog learns of the Save from its result or its accepted signal.
    accept();
}

// close() on a visible QDialog ends in reject(), so the cleaning up is done there and need not be
// repeated here.
void Dialog_Settings_Admin::on_pushButton_Cancel_clicked() {
    close();
}

// The common way out without Save: the Close button, the window's own close button, the Escape key
// and a finished load all arrive here. Anything that must happen on leaving without Save belongs
// here and not in the button's slot.
void Dialog_Settings_Admin::reject() {
    Gateway_Chiusura();
    lineEdit_Admin_PSW->clear();
    // Emitted before QDialog::reject() hides the dialog, so a directly connected receiver runs
    // while it is still on screen.
    emit Closed_Restart_Timer();
    qDebug().noquote() << "Dialog_Settings_Admin    closeEvent (QCloseEvent *event) ";
    // Has to be called for the dialog to close at all: the base class hides it, sets the result
    // and emits rejected and finished.
    QDialog::reject();
}

void Dialog_Settings_Admin::on_pushButton_Language_clicked() {
    // Only the copy in values changes, and the redraw shows the new language at once. The idle
    // timer's function reads the same field when it is called, so it follows the change.
    values.language_index = Settings_Texts::Next_Language(values.language_index);
    Aggiorna_Dialogo();
}

void Dialog_Settings_Admin::on_pushButton_Sound_Active_clicked() {
    // Negation turns any value but 0 into 0, and 0 into 1. The recipients' switches below work the
    // same way.
    values.sound_active = !values.sound_active;
    Aggiorna_Dialogo();
}

void Dialog_Settings_Admin::on_pushButton_Send_Offline_Email_clicked() {
    // Written to live at the click and not held back for Save; the daily report and the format do
    // the same.
    live->send_offline_email = !live->send_offline_email;
    Aggiorna_Dialogo();
}

void Dialog_Settings_Admin::on_pushButton_Report_clicked() {
    live->daily_report = !live->daily_report;
    Aggiorna_Dialogo();
}

void Dialog_Settings_Admin::on_pushButton_Format_clicked() {
    live->report_is_pdf = !live->report_is_pdf;
    Aggiorna_Dialogo();
}

void Dialog_Settings_Admin::on_Email_1_Active_clicked() {
    values.email_1_active = !values.email_1_active;
    Aggiorna_Dialogo();
}

void Dialog_Settings_Admin::on_Email_2_Active_clicked() {
    values.email_2_active = !values.email_2_active;
    Aggiorna_Dialogo();
}

void Dialog_Settings_Admin::on_Email_3_Active_clicked() {
    values.email_3_active = !values.email_3_active;
    Aggiorna_Dialogo();
}

// Keeps the choice in values as soon as it is made, which is why Save does not read the box. It
// runs only for changes after the constructor, and not for the one made in Prepara_Dialogo, where
// signals are blocked.
void Dialog_Settings_Admin::on_comboBox_Type_Connection_currentIndexChanged(int index) {
    values.smtp_type_connection = index;
}

// The six room and device buttons only pass the wish on, and only while ready_flag is set;
// otherwise the click has no effect, apart from a log line for the two Add buttons.
void Dialog_Settings_Admin::on_pushButton_Add_Room_clicked() {
    if (ready_flag)
        emit Admin_Setting_Add_Room();
    else
        qDebug().noquote() << "on_pushButton_Add_Room_clicked   NON PRONTO";
}

void Dialog_Settings_Admin::on_pushButton_Remove_Room_clicked() {
    if (ready_flag)
        emit Admin_Setting_Remove_Room();
}

void Dialog_Settings_Admin::on_pushButton_Modify_Room_clicked() {
    if (ready_flag)
        emit Admin_Setting_Modify_Room();
}

void Dialog_Settings_Admin::on_pushButton_Add_Refrigerator_clicked() {
    if (ready_flag)
        emit Admin_Setting_Add_Refrigerator();
    else
        qDebug().noquote() << "on_pushButton_Add_Refrigerator_clicked   NON PRONTO";
}

void Dialog_Settings_Admin::on_pushButton_Remove_Refrigerator_clicked() {
    if (ready_flag)
        emit Admin_Setting_Remove_Refrigerator();
}

void Dialog_Settings_Admin::on_pushButton_Modify_Refrigerator_clicked() {
    if (ready_flag)
        emit Admin_Setting_Modify_Refrigerator();
}

// Asks first, then lets the receiver of the signal load the file, and closes only if that worked.
void Dialog_Settings_Admin::on_pushButton_Load_config_clicked() {
    qDebug().noquote() << "on_pushButton_Load_config_clicked";
    const int l = values.language_index;
    // The question names what goes, before its last line that asks.
    QString text = Pick(LOAD_TEXT, l);
    // load_consequences is optional. Its text goes in front of the last line break: "A\nB" with
    // the consequence "C" becomes "A\nC\nB", so the question B still comes last.
    if (load_consequences)
        text.insert(text.lastIndexOf(QLatin1Char('\n')), QLatin1Char('\n') + load_consequences(l));
    if (User_Prompt::Question(this, Pick(LOAD_TITLE, l), text) != QMessageBox::Yes) {
        qDebug().noquote() << "Nooooooooooooooooooooooooooo";
        return;
    }
    // Reset before the signal, or the success of an earlier load would close the dialog after a
    // failed one. The receiver must set load_done while the signal is being handled, so the
    // connection has to be direct: with a queued one the test below would still see false.
    load_done = false;
    emit Load_Configuration_Admin();
    // A refused or cancelled load leaves the settings open, to try another file or go on.
    if (load_done)
        close();
}

// The tick for the operators' passwords is written to include_operator_passwords by the question
// itself, so it is settled before the signal goes out and the receiver can read it. Any answer but
// Yes sends no signal.
void Dialog_Settings_Admin::on_pushButton_Save_config_clicked() {
    qDebug().noquote() << "on_pushButton_Save_config_clicked";
    const int l = values.language_index;
    if (User_Prompt::Question_With_Check(this, Pick(SAVE_TITLE, l), Pick(SAVE_TEXT, l),
                                         Pick(SAVE_PASSWORDS, l),
                                         &include_operator_passwords) != QMessageBox::Yes) {
        qDebug().noquote() << "Nooooooooooooooooooooooooooo";
        return;
    }
    emit Save_Configuration_Admin();
}

// Takes over whether opening needs a signature and who signed. The box is set with its signals
// blocked, so that showing the stored state does not count as a change by the user.
void Dialog_Settings_Admin::Prepara_Accesso(bool signedAccess, const QString &who) {
    signed_access = signedAccess;
    signed_by = who;
    const QSignalBlocker quiet(checkBox_Signed_Access);
    checkBox_Signed_Access->setChecked(signedAccess);
}

void Dialog_Settings_Admin::on_pushButton_Operators_clicked() {
    emit Admin_Setting_Operators();
}

// The new state is held from the tick on; Save does not read this box.
void Dialog_Settings_Admin::on_checkBox_Signed_Access_toggled(bool on) {
    signed_access = on;
}

void Dialog_Settings_Admin::on_pushButton_Send_Email_Test_clicked() {
    qDebug().noquote() << "on_pushButton_Send_Email_Test_clicked";
    // Must come before the signal, so that the receiver finds the settings as typed now and the
    // administrator can try them before saving.
    Prendi_Campi_Server();
    emit Lanch_Dialog_Test_Email();
}
