#pragma once

class QSqlError;
class QSqlQuery;

// The setting SIGNED_ADMIN_ACCESS (column VALUE_INTEGER_1, 0 or 1): when on, opening the admin
// settings takes the signature of an active admin operator (the admin password still signs as
// "admin"). Off while its row is missing.
class Admin_Access_Setting {
public:
    static const char *const kName; // "SIGNED_ADMIN_ACCESS"
    static bool Read(QSqlQuery &query);
    // Writes the row (adding it when missing) inside the caller's transaction.
    static bool Write(QSqlQuery &query, bool on, QSqlError *error);
};
