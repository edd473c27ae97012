#pragma once

#include "base/Operator_Record.h"

#include <QString>
#include <QVector>

// What the operators' entry fields hold when Add or Modify is pressed, and the first reason it
// cannot be stored. A password is only ever held here until it is hashed.
struct Operator_Form {
    QString login;
    QString full_name;
    QString role; // "operator" or "admin"
    bool active = true;
    QString password; // empty on Modify keeps the password
    QString password_repeated;

    enum class Error {
        None,
        Login_Empty,
        Login_Characters, // letters, digits, '.', '_', '-' only, at most 64
        Login_Reserved,   // "admin", "system"
        Login_Taken,      // given before, to an active or inactive operator
        Name_Empty,
        Role,
        Password_Short,
        Password_Mismatch,
    };

    // For a new operator (`existing` every stored one: a login is never given twice).
    Error First_Error_New(const QVector<Operator_Record> &existing) const;
    // For a change of a stored one (its login is not looked at).
    Error First_Error_Change() const;
    static QString Error_Text(Error error, int language);

    // The fields that differ, as "field: old -> new" parts for the records; a new password is
    // named only as changed.
    static QString Changes(const Operator_Record &before, const Operator_Form &after, QString *oldValue,
                           QString *newValue);
};
