#pragma once

#include "base/Polling_Mode.h"
#include "base/Settings_Values.h"
#include "storage/Second_Level_Store.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class Gateway_Tool;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;

// Admin settings. Keys 16 to 19 (send_offline_email, daily_report, report_is_pdf, time1/2_enabled,
// report_time_1/2) are edited in place in the live settings it is given, so its toggles act at
// once, saved or not. `values` carries the copied keys 1 to 15 while the dialog is open; its
// password is the stored hash, never shown.
class Dialog_Settings_Admin : public QDialog {
    Q_OBJECT
public:
    explicit Dialog_Settings_Admin(QWidget *parent = nullptr);

    // Before each opening: the saved settings and the language of the user dialog.
    void Prepara_Dialogo(const Settings_Values &current, int language);
    // Before each opening, after Prepara_Dialogo: the saved polling mode.
    void Prepara_Polling(const Polling_Mode &mode);
    // Before each opening: the saved second-level recipient of escalated alarms.
    void Prepara_Second_Level(const Second_Level_Recipient &recipient);
    // Texts of the language and the colours of the toggles.
    void Aggiorna_Dialogo();
    // The last failed delivery of each recipient (empty: none), shown beside its address; the
    // reasons (time and why) also in the line under the addresses. A fourth failure is the second
    // level's: its field is framed red and says it as its tooltip and description.
    void Mostra_Esiti_Mail(const QStringList &failures, const QStringList &reasons);

    // The live settings the dialog edits (its own copy until it is given the site's).
    void Use_Live_Settings(Admin_Live_Settings *settings) { live = settings ? settings : &own_live; }
    Admin_Live_Settings &Live() { return *live; }

    Settings_Values values;
    Polling_Mode polling;                // as saved, and as typed once OK took it
    Second_Level_Recipient second_level; // the same
    // What a load would replace and erase, in the language; added to the load question.
    std::function<QString(int language)> load_consequences;
    bool ready_flag = true; // room and device buttons act only while set
    // The save question's "include operators' passwords" as it was left.
    bool include_operator_passwords = false;
    // SIGNED_ADMIN_ACCESS as the check box leaves it (stored at OK) and who opened the dialog
    // ("admin" for the admin password): the changes made here are signed by that login.
    bool signed_access = false;
    QString signed_by = QStringLiteral("admin");
    // Before each opening, after Prepara_Dialogo.
    void Prepara_Accesso(bool signedAccess, const QString &who);
    QPushButton *pushButton_Operators = nullptr;
    QCheckBox *checkBox_Signed_Access = nullptr;
    bool load_done = false; // set by the load when the file went in; a refused one keeps the dialog
    QString port_text;
    Gateway_Tool *gateway_tool = nullptr; // the "RTU/TCP" group's USB exchanges with the gateway

    QGroupBox *groupBox_4 = nullptr;
    QPushButton *pushButton_Language = nullptr;
    QPushButton *pushButton_Sound_Active = nullptr;
    QPushButton *pushButton_Load_config = nullptr;
    QPushButton *pushButton_Save_config = nullptr;
    QLabel *label_Nome_Sito = nullptr;
    QLineEdit *lineEdit_Nome_Sito = nullptr;
    QLabel *label_PSW = nullptr;
    QLineEdit *lineEdit_Admin_PSW = nullptr;

    QGroupBox *groupBox_Room = nullptr;
    QPushButton *pushButton_Add_Room = nullptr;
    QPushButton *pushButton_Remove_Room = nullptr;
    QPushButton *pushButton_Modify_Room = nullptr;
    QGroupBox *groupBox_Refrigerator = nullptr;
    QPushButton *pushButton_Add_Refrigerator = nullptr;
    QPushButton *pushButton_Remove_Refrigerator = nullptr;
    QPushButton *pushButton_Modify_Refrigerator = nullptr;

    // "RTU/TCP": the gateway tool's widgets.
    QGroupBox *groupBox = nullptr;
    QPushButton *pushButton_NXG4710_Stato = nullptr;
    QPushButton *pushButton_Leggi_IP_NXG = nullptr;
    QPushButton *pushButton_Scrivi_IP_NXG = nullptr;
    QLabel *label_RTU_TCP_IP = nullptr;
    QLineEdit *lineEdit_RTUTCP_IP = nullptr;
    QLabel *label_RTU_TCP_Subnetmask = nullptr;
    QLineEdit *lineEdit_RTUTCP_Subnetmask = nullptr;
    QLabel *label_RTU_TCP_Gateway = nullptr;
    QLineEdit *lineEdit_RTUTCP_Gateway = nullptr;

    QGroupBox *groupBox_email_settings = nullptr;
    QLabel *label_Server_Name = nullptr;
    QLineEdit *lineEdit_Server_Name = nullptr;
    QLabel *label_Server_Port = nullptr;
    QLineEdit *lineEdit_Server_Port = nullptr;
    QComboBox *comboBox_Type_Connection = nullptr;
    QLabel *label_SMTP_User_Name = nullptr;
    QLineEdit *lineEdit_Smtp_User_name = nullptr;
    QLabel *label_SMTP_PSW = nullptr;
    QLineEdit *lineEdit_SMTP_PSW = nullptr;
    QPushButton *pushButton_Send_Email_Test = nullptr;
    QPushButton *pushButton_Audit_Trail = nullptr;

    QGroupBox *groupBox_2 = nullptr;
    QPushButton *Email_1_Active = nullptr;
    QPushButton *Email_2_Active = nullptr;
    QPushButton *Email_3_Active = nullptr;
    QLineEdit *lineEdit_Email_1 = nullptr;
    QLineEdit *lineEdit_Email_2 = nullptr;
    QLineEdit *lineEdit_Email_3 = nullptr;
    QLabel *label_Email_Failure[3] = {nullptr, nullptr, nullptr}; // "!" beside a failing recipient
    QLabel *label_Email_Failure_Text = nullptr;                   // under the three: what failed
    QPushButton *pushButton_Send_Offline_Email = nullptr;
    QGroupBox *groupBox_3 = nullptr;
    QPushButton *pushButton_Report = nullptr;
    QPushButton *pushButton_Format = nullptr;
    QCheckBox *checkBox = nullptr;
    QTimeEdit *timeEdit = nullptr;
    QCheckBox *checkBox_2 = nullptr;
    QTimeEdit *timeEdit_2 = nullptr;
    // Setting MONTHLY_EXCURSION_REPORT: acts (and is stored) at once, as the toggles above act.
    QCheckBox *checkBox_Monthly_Report = nullptr;

    QGroupBox *groupBox_Polling = nullptr;
    QCheckBox *checkBox_Second_Level = nullptr;
    QLabel *label_Email_Second_Level = nullptr;
    QLineEdit *lineEdit_Email_Second_Level = nullptr;
    QCheckBox *checkBox_Parallel_Polling = nullptr;
    QLabel *label_Parallel_Connections = nullptr;
    QLineEdit *lineEdit_Parallel_Connections = nullptr;
    QPushButton *pushButton_Publishing = nullptr;

    QPushButton *pushButton_OK = nullptr;
    QPushButton *pushButton_Cancel = nullptr;

signals:
    void Closed_Restart_Timer();
    void Monthly_Report_Toggled(bool on);
    void Publishing_Wanted();
    void Admin_Setting_Add_Room();
    void Admin_Setting_Remove_Room();
    void Admin_Setting_Modify_Room();
    void Admin_Setting_Add_Refrigerator();
    void Admin_Setting_Remove_Refrigerator();
    void Admin_Setting_Modify_Refrigerator();
    void Save_Configuration_Admin();
    void Load_Configuration_Admin();
    void Lanch_Dialog_Test_Email();
    void Admin_Setting_Operators();
    void Show_Audit_Trail();

private slots:
    void on_pushButton_Operators_clicked();
    void on_checkBox_Signed_Access_toggled(bool on);
    void on_pushButton_OK_clicked();
    void on_pushButton_Cancel_clicked();
    void on_pushButton_Language_clicked();
    void on_pushButton_Sound_Active_clicked();
    void on_pushButton_Send_Offline_Email_clicked();
    void on_pushButton_Report_clicked();
    void on_pushButton_Format_clicked();
    void on_pushButton_Add_Room_clicked();
    void on_pushButton_Remove_Room_clicked();
    void on_pushButton_Modify_Room_clicked();
    void on_pushButton_Add_Refrigerator_clicked();
    void on_pushButton_Remove_Refrigerator_clicked();
    void on_pushButton_Modify_Refrigerator_clicked();
    void on_pushButton_Load_config_clicked();
    void on_pushButton_Save_config_clicked();
    void on_comboBox_Type_Connection_currentIndexChanged(int index);
    void on_pushButton_Send_Email_Test_clicked();
    void on_Email_1_Active_clicked();
    void on_Email_2_Active_clicked();
    void on_Email_3_Active_clicked();
    void Update_USB_Status();
    void on_pushButton_Leggi_IP_NXG_clicked();
    void on_pushButton_Scrivi_IP_NXG_clicked();

public slots:
    // The Close button, the window's close box and Escape all end here.
    void reject() override;

private:
    Admin_Live_Settings own_live;
    Admin_Live_Settings *live = &own_live;

    void Costruisci_Gruppo_Gateway();
    void Gateway_Apertura();    // opening: buttons and fields disabled, addresses back to defaults
    void Gateway_Testi();       // refresh: state, read and write texts of the language
    void Gateway_Chiusura();    // OK or Close: the gateway is no longer watched
    void Prendi_Campi_Server(); // SMTP server, user, password and port from their fields
};
