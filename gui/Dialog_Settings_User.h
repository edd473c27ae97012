#pragma once

#include "base/Signer.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class Dialog_PSW_Admin;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// User settings: site name, language and sound, plus a read-only view of the mail settings and
// the way (behind the admin password) to the admin settings.
class Dialog_Settings_User : public QDialog {
    Q_OBJECT
public:
    explicit Dialog_Settings_User(QWidget *parent = nullptr);

    // Before each opening: the members below are filled, then this shows them.
    void Prepara_Dialogo();
    void Aggiorna_Dialogo();

    Dialog_PSW_Admin *psw_dialog = nullptr;
    QString smtp_label_text;
    QString admin_password; // the stored form (a hash)
    int language_index = 0;
    QString site_name;
    int sound_active = 1;
    int email_active_1 = 0, email_active_2 = 0, email_active_3 = 0;
    QString email_address_1, email_address_2, email_address_3;
    QString smtp_server;
    bool restart_on_close = true; // false once the way to the admin settings is taken
    // Set by the window: whether the admin settings take a signature (SIGNED_ADMIN_ACCESS) and
    // the signature itself; without them the admin password is asked.
    std::function<bool()> signature_required;
    std::function<std::optional<Signer>(int language)> ask_signature;
    QString admin_signer = QStringLiteral("admin"); // who opened the admin settings last

    QLabel *label_Nome_Sito = nullptr;
    QLineEdit *lineEdit_Nome_Sito = nullptr;
    QPushButton *pushButton_Language = nullptr;
    QPushButton *pushButton_Sound_Active = nullptr;
    QPushButton *pushButton_Admin_Setting = nullptr;
    QGroupBox *groupBox_Network = nullptr;
    QLabel *label_Smtp_Server = nullptr;
    QLabel *label_Active_EMAIL_1 = nullptr;
    QLabel *label_Active_EMAIL_2 = nullptr;
    QLabel *label_Active_EMAIL_3 = nullptr;
    QPushButton *pushButton_ok = nullptr;
    QPushButton *pushButton_Cancel = nullptr;
    QLabel *label_Vers = nullptr;

signals:
    void Closed_Restart_Timer();
    void Go_to_Admin_Settings();
    // The admin password was tried: right (the admin settings open) or wrong.
    void Admin_Password_Tried(bool granted);

private slots:
    void on_pushButton_Cancel_clicked();
    void on_pushButton_ok_clicked();
    void on_pushButton_Language_clicked();
    void on_pushButton_Admin_Setting_clicked();
    void Dialog_Check_PSW_Main();
    void on_pushButton_Sound_Active_clicked();

public slots:
    // The Close button, the window's close box and Escape all end here.
    void reject() override;
};
