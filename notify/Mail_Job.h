#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Everything one mail job needs, copied at hand-over so that a later job or a settings change
// never touches a delivery under way.
struct Mail_Job {
    enum Kind { Test = 2, Address_List = 3 };
    int kind = Address_List;

    QString site_name;
    int language_index = 0;
    QString smtp_server;
    int smtp_port = 0;
    int connection_type = 0; // 0 plain TCP, 1 TLS from the first byte, 2 STARTTLS
    QString smtp_user;       // also the sender address
    QString smtp_password;

    int email_active_1 = 0, email_active_2 = 0, email_active_3 = 0;
    QString email_address_1, email_address_2, email_address_3;
    // The second-level recipient, for the mails of an escalated alarm only.
    int email_active_4 = 0;
    QString email_address_4;
    QString test_address; // Test jobs only

    QStringList body_lines;       // content lines; a trailing "\n" is one more line end
    QStringList attachment_lines; // report: ready-made base64 lines
    bool report_is_pdf = false;
    QDateTime report_time; // report: when it was built (its subject names the day)
};
