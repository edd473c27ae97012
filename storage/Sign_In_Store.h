#pragma once

#include "base/Sign_In_Tally.h"

#include <QString>

class QSqlError;
class QSqlQuery;

// Table Sign_In_Tally: one row per login (in lower case, as the sign-in compares them) that has
// wrong passwords in a row or a lock. The configuration file never carries it, so a load neither
// locks nor frees anybody. LOCKED_UNTIL is ISO 8601 with the UTC offset and is read back as an
// instant.
class Sign_In_Store {
public:
    static const char *const kCreate;

    // The row of `key`; a clear tally when there is none or it cannot be read (`read` says which).
    static Sign_In_Tally Read(QSqlQuery &query, const QString &key, bool *read = nullptr);
    // Inside the caller's transaction; a clear tally removes the row.
    static bool Write(QSqlQuery &query, const QString &key, const Sign_In_Tally &tally,
                      QSqlError *error = nullptr);
    // LOCKED_UNTIL's text, rounded up to the second: a lock is never shorter than it was given.
    static QString Time_Text(const QDateTime &at);
};
