/*
 * Checks the typed admin settings and copies them into Settings_Values. The checks report a field
 * number or 0 and change nothing; Apply_To does not call the address checks, so the caller runs
 * them first.
 */
#include "supervision/Admin_Settings_Form.h"

#include "notify/Mail_Address.h"
#include "notify/Mail_Failure.h"
#include "storage/Admin_Password.h"

int Admin_Settings_Form::Port_From_Text(const QString &text) {
    bool ok = false;
    const int port = text.toInt(&ok, 10);
    // "70000" parses but is out of range, and "" or "25a" does not parse; each gives 0.
    return ok && port >= 1 && port <= 65535 ? port : 0;
}

int Admin_Settings_Form::First_Unsafe_Address() const {
    // The position in this array is the number returned, so the order must match the one in
    // First_Non_Ascii_Address.
    const QString *const fields[4] = {&email_address_1, &email_address_2, &email_address_3, &smtp_user};
    for (int i = 0; i < 4; ++i) {
        if (!Is_Safe_Mail_Address(*fields[i]))
            return i + 1;
    }
    return 0;
}

int Admin_Settings_Form::First_Non_Ascii_Address() const {
    const QString *const fields[4] = {&email_address_1, &email_address_2, &email_address_3, &smtp_user};
    for (int i = 0; i < 4; ++i) {
        if (!Mail_Failure::Is_Ascii(*fields[i]))
            return i + 1;
    }
    return 0;
}

void Admin_Settings_Form::Apply_To(Settings_Values &values) const {
    values.nome_centrale = site_name;
    // Takes the stored password as input, so `values` must hold the current settings on entry.
    values.password_admin = Admin_Password::Replacement(values.password_admin, typed_password);
    values.smtp_server_name = smtp_server;
    values.smtp_server_port = Port_From_Text(smtp_port);
    values.smtp_user_name = smtp_user;
    values.smtp_password = smtp_password;
    values.email_1_adress = email_address_1;
    values.email_2_adress = email_address_2;
    values.email_3_adress = email_address_3;
}
