#pragma once

#include "base/Settings_Values.h"

#include <QString>

// What the admin dialog's entry fields hold when OK is pressed, and how it becomes settings.
struct Admin_Settings_Form {
    QString site_name;
    QString typed_password; // empty keeps the stored password
    QString smtp_server;
    QString smtp_port;
    QString smtp_user;
    QString smtp_password;
    QString email_address_1, email_address_2, email_address_3;

    // The first address field whose text could break a mail's commands or header lines: 1 to 3
    // the recipients, 4 the SMTP user (the sender); 0 when all are safe.
    int First_Unsafe_Address() const;
    // The first address field, numbered the same way, with a character outside ASCII: only a
    // server that offers SMTPUTF8 takes it; 0 when none.
    int First_Non_Ascii_Address() const;
    // The port as stored: a number from 1 to 65535, else 0 (no silent wrap to another port).
    static int Port_From_Text(const QString &text);
    // The typed values into `values` (the enabled flags, language, sound, connection type and
    // the report settings are the dialog's own and stay as they are).
    void Apply_To(Settings_Values &values) const;
};
