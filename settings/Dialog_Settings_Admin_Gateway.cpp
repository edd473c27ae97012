// The "RTU/TCP" group of the admin dialog: the RS485 gateway's network settings over USB.
#include "Dialog_Settings_Admin.h"

#include "Settings_Texts.h"
#include "Style_Helpers.h"
#include "Widget_Factory.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using Settings_Texts::Pick;

namespace {
using Triple = Settings_Texts::Triple;
// The order is English, Italian, German, because Pick uses the language index as the position in
// the array.
Triple CONNECTED = {"Connected", "Connesso", "Verbunden"};
Triple NOT_CONNECTED = {"Not Connected", "Non Connesso", "Nicht verbunden"};
Triple READ_IP = {"Read IP", "Leggi IP", "IP Lesen"};
Triple WRITE_IP = {"Write IP", "Scrivi IP", "IP Schreiben"};

// Gateway_Apertura puts these in the entry fields; they are starting texts, not values read from a
// gateway.
const char *const kDefaultIp = "192.168.1.199";
const char *const kDefaultMask = "255.255.255.0";
const char *const kDefaultGateway = "192.168.1.1";
} // namespace

// Builds the group once and leaves it in its opening state. The widgets belong to groupBox through
// Qt's parent link, and their positions count from its corner. The three buttons get no text here:
// Gateway_Testi supplies it for the current language.
void Dialog_Settings_Admin::Costruisci_Gruppo_Gateway() {
    using Widget_Factory::Button;
    using Widget_Factory::Caption;
    using Widget_Factory::Entry;
    groupBox = Widget_Factory::Group(this, "groupBox", {20, 300, 451, 191}, "RTU/TCP");
    pushButton_NXG4710_Stato =
        Button(groupBox, "pushButton_NXG4710_Stato", {20, 30, 130, 35}, Button_Colour::Red);
    pushButton_NXG4710_Stato->setEnabled(false); // an indicator, never pressed
    pushButton_Leggi_IP_NXG =
        Button(groupBox, "pushButton_Leggi_IP_NXG", {160, 30, 130, 35}, Button_Colour::Red);
    pushButton_Scrivi_IP_NXG =
        Button(groupBox, "pushButton_Scrivi_IP_NXG", {300, 30, 130, 35}, Button_Colour::Red);
    // The caption spans x 20 to 210 and its field starts at 220, which leaves a gap of 10; the two
    // rows below keep the same columns.
    label_RTU_TCP_IP = Caption(groupBox, "label_RTU_TCP_IP", {20, 75, 190, 25});
    label_RTU_TCP_IP->setText("IP:");
    lineEdit_RTUTCP_IP = Entry(groupBox, "lineEdit_RTUTCP_IP", {220, 75, 131, 25}, label_RTU_TCP_IP);
    label_RTU_TCP_Subnetmask = Caption(groupBox, "label_RTU_TCP_Subnetmask", {20, 110, 190, 25});
    label_RTU_TCP_Subnetmask->setText("Subnetmask");
    lineEdit_RTUTCP_Subnetmask =
        Entry(groupBox, "lineEdit_RTUTCP_Subnetmask", {220, 110, 131, 25}, label_RTU_TCP_Subnetmask);
    label_RTU_TCP_Gateway = Caption(groupBox, "label_RTU_TCP_Gateway", {20, 145, 190, 25});
    label_RTU_TCP_Gateway->setText("Gateway");
    lineEdit_RTUTCP_Gateway =
        Entry(groupBox, "lineEdit_RTUTCP_Gateway", {220, 145, 131, 25}, label_RTU_TCP_Gateway);
    for (QLineEdit *e : {lineEdit_RTUTCP_IP, lineEdit_RTUTCP_Subnetmask, lineEdit_RTUTCP_Gateway})
        e->setInputMask("000.000.000.000");
    // Has to come last, since it uses the buttons and fields created above.
    Gateway_Apertura();
}

// Puts the controls back to disabled, red and default addresses, dropping whatever the fields
// held. It leaves gateway_connected and the button texts alone.
void Dialog_Settings_Admin::Gateway_Apertura() {
    for (QWidget *w : std::initializer_list<QWidget *>{pushButton_Leggi_IP_NXG, pushButton_Scrivi_IP_NXG,
                                                       lineEdit_RTUTCP_IP, lineEdit_RTUTCP_Subnetmask,
                                                       lineEdit_RTUTCP_Gateway})
        w->setEnabled(false);
    for (QPushButton *b : {pushButton_NXG4710_Stato, pushButton_Leggi_IP_NXG, pushButton_Scrivi_IP_NXG})
        b->setStyleSheet(Button_Style(Button_Colour::Red));
    lineEdit_RTUTCP_IP->setText(kDefaultIp);
    lineEdit_RTUTCP_Subnetmask->setText(kDefaultMask);
    lineEdit_RTUTCP_Gateway->setText(kDefaultGateway);
}

// Needs the buttons to exist already. Call it again after a change of language or of
// gateway_connected, because the texts don't follow either by themselves.
void Dialog_Settings_Admin::Gateway_Testi() {
    const int l = values.language_index;
    pushButton_Leggi_IP_NXG->setText(Pick(READ_IP, l));
    pushButton_Scrivi_IP_NXG->setText(Pick(WRITE_IP, l));
    pushButton_NXG4710_Stato->setText(Pick(gateway_connected ? CONNECTED : NOT_CONNECTED, l));
}

// Clears only the flag; the status button keeps its old text until Gateway_Testi runs.
void Dialog_Settings_Admin::Gateway_Chiusura() {
    gateway_connected = 0;
}
