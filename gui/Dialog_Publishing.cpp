/*
 * Lets the user edit the settings for publishing to a broker, moving them from a Publishing_Form
 * into the fields and back. The constructor builds the widgets and calls Prepare with a default
 * form; a later Prepare replaces the texts, the field values, the site name and the language. OK
 * reads the fields through Form and has them checked against that site name: an error is shown and
 * the dialog stays open, otherwise it accepts. Nothing is stored here, so the accepted values have
 * to be fetched with Form.
 */
#include "gui/Dialog_Publishing.h"

#include "gui/Widget_Factory.h"
#include "storage/Publishing_Settings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Widget_Factory;

namespace {
struct Triple {
    const char *text[3];
};
const Triple kTitle = {{"Publishing", "Pubblicazione", "Veröffentlichung"}};
const Triple kEnabled = {{"Publish readings, alarms and audit records",
                          "Pubblica letture, allarmi e registro",
                          "Messwerte, Alarme und Protokoll veröffentlichen"}};
const Triple kHost = {{"Broker", "Broker", "Broker"}};
const Triple kPort = {{"Port", "Porta", "Port"}};
const Triple kTls = {{"TLS", "TLS", "TLS"}};
const Triple kCa = {{"CA file (empty: system)", "File CA (vuoto: sistema)", "CA-Datei (leer: System)"}};
const Triple kUser = {{"User", "Utente", "Benutzer"}};
const Triple kPassword = {{"Password", "Password", "Passwort"}};
const Triple kSite = {{"Site id", "Id sito", "Standort-ID"}};
const Triple kPrefix = {{"Topic prefix", "Prefisso topic", "Topic-Präfix"}};
const Triple kDays = {{"Outbox days", "Giorni coda", "Tage Warteschlange"}};
const Triple kCancel = {{"Cancel", "Annulla", "Abbrechen"}};

// An index outside 0 to 2 falls back to English: 2 gives "Veröffentlichung", while 3 and -1 give
// "Publishing". The literals are decoded as UTF-8, which the umlauts need.
QString pick(const Triple &t, int language) {
    return QString::fromUtf8(t.text[language >= 0 && language <= 2 ? language : 0]);
}
} // namespace

Dialog_Publishing::Dialog_Publishing(QWidget *parent) : QDialog(parent) {
    setObjectName("Dialog_Publishing");
    setFixedSize(560, 420);
    groupBox_Publishing = Group(this, "groupBox_Publishing", {10, 10, 540, 340}, QString());
    checkBox_Publishing_Enabled = new QCheckBox(groupBox_Publishing);
    checkBox_Publishing_Enabled->setObjectName("checkBox_Publishing_Enabled");
    checkBox_Publishing_Enabled->setGeometry(20, 25, 500, 25);
    // Makes one caption and its entry, returning the entry and handing the caption out through
    // `label`. The caption ends at x 200 and the entry starts at 210. The caption has to be made
    // first because Entry is given it.
    auto row = [this](const char *caption, const char *entry, int y, int width, QLabel *&label) {
        label = Caption(groupBox_Publishing, caption, {10, y, 190, 25});
        return Entry(groupBox_Publishing, entry, {210, y, width, 25}, label);
    };
    lineEdit_Broker_Host = row("label_Broker_Host", "lineEdit_Broker_Host", 58, 300, label_Broker_Host);
    lineEdit_Broker_Port = row("label_Broker_Port", "lineEdit_Broker_Port", 88, 80, label_Broker_Port);
    // Five characters are enough for the highest port, 65535. This limits the length and not the
    // value.
    lineEdit_Broker_Port->setMaxLength(5);
    checkBox_Broker_TLS = new QCheckBox(groupBox_Publishing);
    checkBox_Broker_TLS->setObjectName("checkBox_Broker_TLS");
    // Shares the line of the port, whose entry ends at 210 + 80 = 290.
    checkBox_Broker_TLS->setGeometry(310, 88, 120, 25);
    lineEdit_CA_File = row("label_CA_File", "lineEdit_CA_File", 118, 300, label_CA_File);
    lineEdit_Broker_User = row("label_Broker_User", "lineEdit_Broker_User", 148, 300, label_Broker_User);
    lineEdit_Broker_Password =
        row("label_Broker_Password", "lineEdit_Broker_Password", 178, 300, label_Broker_Password);
    lineEdit_Broker_Password->setEchoMode(QLineEdit::Password);
    lineEdit_Site_Id = row("label_Site_Id", "lineEdit_Site_Id", 208, 300, label_Site_Id);
    lineEdit_Topic_Prefix = row("label_Topic_Prefix", "lineEdit_Topic_Prefix", 238, 300, label_Topic_Prefix);
    lineEdit_Outbox_Days = row("label_Outbox_Days", "lineEdit_Outbox_Days", 268, 80, label_Outbox_Days);
    lineEdit_Outbox_Days->setMaxLength(3);
    label_Publishing_Error = new QLabel(groupBox_Publishing);
    label_Publishing_Error->setObjectName("label_Publishing_Error");
    // Lies below the last row, which ends at 268 + 25 = 293, and ends at 330, inside the group's
    // height of 340.
    label_Publishing_Error->setGeometry(20, 300, 500, 30);
    label_Publishing_Error->setWordWrap(true);
    label_Publishing_Error->setStyleSheet("QLabel { color: rgb(200, 0, 0); }");
    pushButton_Publishing_OK =
        Button(this, "pushButton_Publishing_OK", {140, 360, 130, 45}, Button_Colour::Blue);
    pushButton_Publishing_OK->setText("OK");
    pushButton_Publishing_OK->setDefault(true);
    pushButton_Publishing_Cancel =
        Button(this, "pushButton_Publishing_Cancel", {290, 360, 130, 45}, Button_Colour::Blue);
    connect(pushButton_Publishing_OK, &QPushButton::clicked, this, &Dialog_Publishing::Ok_Clicked);
    connect(pushButton_Publishing_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Gives the widgets their texts from the start, in language 0, before the first real Prepare.
    Prepare(Publishing_Form(), QString(), 0);
}

// Overwrites whatever was typed before, so it belongs before a showing and not during one. The
// site name and language are kept because Ok_Clicked needs them later.
void Dialog_Publishing::Prepare(const Publishing_Form &f, const QString &siteName, int l) {
    site_name = siteName;
    language = l;
    setWindowTitle(pick(kTitle, l));
    groupBox_Publishing->setTitle(pick(kTitle, l));
    checkBox_Publishing_Enabled->setText(pick(kEnabled, l));
    label_Broker_Host->setText(pick(kHost, l));
    label_Broker_Port->setText(pick(kPort, l));
    checkBox_Broker_TLS->setText(pick(kTls, l));
    label_CA_File->setText(pick(kCa, l));
    label_Broker_User->setText(pick(kUser, l));
    label_Broker_Password->setText(pick(kPassword, l));
    label_Site_Id->setText(pick(kSite, l));
    label_Topic_Prefix->setText(pick(kPrefix, l));
    label_Outbox_Days->setText(pick(kDays, l));
    pushButton_Publishing_Cancel->setText(pick(kCancel, l));
    // Copied after the text is set, so that screen readers get the name in the current language.
    pushButton_Publishing_Cancel->setAccessibleName(pushButton_Publishing_Cancel->text());
    pushButton_Publishing_OK->setAccessibleName(pushButton_Publishing_OK->text());
    // Has to follow the texts above, since it is the translated caption that must fit.
    for (QLabel *c : {label_Broker_Host, label_Broker_Port, label_CA_File, label_Broker_User,
                      label_Broker_Password, label_Site_Id, label_Topic_Prefix, label_Outbox_Days})
        Fit_Caption(c);
    checkBox_Publishing_Enabled->setChecked(f.enabled);
    lineEdit_Broker_Host->setText(f.host);
    lineEdit_Broker_Port->setText(f.port);
    checkBox_Broker_TLS->setChecked(f.tls);
    lineEdit_CA_File->setText(f.ca_file);
    lineEdit_Broker_User->setText(f.username);
    lineEdit_Broker_Password->setText(f.password);
    lineEdit_Site_Id->setText(f.site_id);
    // Shown in grey only while the site id is empty, as a hint of the id made from the site's
    // name. Form still returns the empty text then, not this hint.
    lineEdit_Site_Id->setPlaceholderText(Publishing_Settings::Site_Id_From_Name(siteName));
    lineEdit_Topic_Prefix->setText(f.topic_prefix);
    lineEdit_Outbox_Days->setText(f.outbox_days);
    // Removes the error of an earlier attempt that was ended with Cancel.
    label_Publishing_Error->clear();
}

// Port and outbox days stay text, so a wrong entry reaches the check as it was typed instead of
// being turned into a number such as 0.
Publishing_Form Dialog_Publishing::Form() const {
    Publishing_Form f;
    f.enabled = checkBox_Publishing_Enabled->isChecked();
    f.host = lineEdit_Broker_Host->text();
    f.port = lineEdit_Broker_Port->text();
    f.tls = checkBox_Broker_TLS->isChecked();
    f.ca_file = lineEdit_CA_File->text();
    f.username = lineEdit_Broker_User->text();
    f.password = lineEdit_Broker_Password->text();
    f.site_id = lineEdit_Site_Id->text();
    f.topic_prefix = lineEdit_Topic_Prefix->text();
    f.outbox_days = lineEdit_Outbox_Days->text();
    return f;
}

// Reports one error per press: with two wrong fields, the second shows up only after the first is
// corrected and OK is pressed again.
void Dialog_Publishing::Ok_Clicked() {
    const Publishing_Form::Error error = Form().Check(site_name);
    if (error != Publishing_Form::Error::None) {
        label_Publishing_Error->setText(Publishing_Form::Error_Text(error, language));
        return;
    }
    label_Publishing_Error->clear();
    accept();
}
