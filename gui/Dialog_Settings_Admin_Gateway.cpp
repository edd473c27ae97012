// The "RTU/TCP" group of the admin dialog: the RS485 gateway's network settings over USB.
#include "gui/Dialog_Settings_Admin.h"

#include "gui/Gateway_Tool.h"
#include "gui/Style_Helpers.h"
#include "gui/Widget_Factory.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Builds the group box and then the tool that drives it. Gateway_Apertura, Gateway_Testi,
// Gateway_Chiusura and the slots below use gateway_tool without a null check, so this has to run
// before any of them.
void Dialog_Settings_Admin::Costruisci_Gruppo_Gateway() {
    using Widget_Factory::Button;
    using Widget_Factory::Caption;
    using Widget_Factory::Entry;
    // Child geometry is relative to the group. The three entry rows are 35 pixels apart (75, 110,
    // 145) and the last ends at 145 + 25 = 170, inside the height of 191.
    groupBox = Widget_Factory::Group(this, "groupBox", {20, 300, 451, 191}, "RTU/TCP");
    pushButton_NXG4710_Stato =
        Button(groupBox, "pushButton_NXG4710_Stato", {20, 30, 130, 35}, Button_Colour::Red);
    pushButton_Leggi_IP_NXG =
        Button(groupBox, "pushButton_Leggi_IP_NXG", {160, 30, 130, 35}, Button_Colour::Red);
    pushButton_Scrivi_IP_NXG =
        Button(groupBox, "pushButton_Scrivi_IP_NXG", {300, 30, 130, 35}, Button_Colour::Red);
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
    // Created last because it is handed the widget pointers by value: they must already point to
    // the finished buttons and fields.
    gateway_tool =
        new Gateway_Tool({this, pushButton_NXG4710_Stato, pushButton_Leggi_IP_NXG, pushButton_Scrivi_IP_NXG,
                          lineEdit_RTUTCP_IP, lineEdit_RTUTCP_Subnetmask, lineEdit_RTUTCP_Gateway},
                         this);
}

// The language is read from values at the moment of the call, so values must be filled before the
// opening.
void Dialog_Settings_Admin::Gateway_Apertura() {
    gateway_tool->Start(values.language_index);
}

void Dialog_Settings_Admin::Gateway_Testi() {
    gateway_tool->Refresh_Texts(values.language_index);
}

void Dialog_Settings_Admin::Gateway_Chiusura() {
    gateway_tool->Close();
}

// The name does not follow the on_<object>_<signal> pattern, so connectSlotsByName does not bind
// this slot; it needs an explicit connection.
void Dialog_Settings_Admin::Update_USB_Status() {
    gateway_tool->Update_USB_Status();
}

void Dialog_Settings_Admin::on_pushButton_Leggi_IP_NXG_clicked() {
    gateway_tool->Read_IP();
}

void Dialog_Settings_Admin::on_pushButton_Scrivi_IP_NXG_clicked() {
    gateway_tool->Write_IP();
}
