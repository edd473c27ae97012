#pragma once

#include <QString>
#include <QTime>

// In-memory copies of settings keys 1 to 15 (kept by the main window).
struct Settings_Values {
    QString nome_centrale;        // 1 NOME_CENTRALE
    int language_index = 0;       // 2 LANGUAGE
    int sound_active = 0;         // 3 SOUND_ACTIVE
    QString password_admin;       // 4 PASSWORD_ADMIN (stored form: a salted hash)
    int email_1_active = 0;       // 5
    QString email_1_adress;       // 6
    int email_2_active = 0;       // 7
    QString email_2_adress;       // 8
    int email_3_active = 0;       // 9
    QString email_3_adress;       // 10
    QString smtp_server_name;     // 11
    int smtp_server_port = 0;     // 12
    int smtp_type_connection = 0; // 13: 0 TCP, 1 SSL, 2 STARTTLS
    QString smtp_user_name;       // 14
    QString smtp_password;        // 15
};

// Settings keys 16 to 19; their home is the admin settings dialog, which the cycle reads.
struct Admin_Live_Settings {
    bool send_offline_email = false; // 16 SEND_OFFLINE_EMAIL
    bool daily_report = false;       // 17 SEND_DAILY_REPORT, integer column
    bool report_is_pdf = false;      // 17, text column "1"/"0"
    bool time1_enabled = false;      // 18 SEND_DAILY_TIME1
    bool time2_enabled = false;      // 19 SEND_DAILY_TIME2
    QTime report_time_1;
    QTime report_time_2;
};
