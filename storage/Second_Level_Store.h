#pragma once

#include <QString>

class QSqlError;
class QSqlQuery;

// The second-level recipient of escalated alarms: the Settings row EMAIL_SECOND_LEVEL (address in
// VALUE_TEXT_1, on/off in VALUE_INTEGER_1). A file without the row has none.
struct Second_Level_Recipient {
    bool active = false;
    QString address;
    bool operator==(const Second_Level_Recipient &o) const {
        return active == o.active && address == o.address;
    }
};

class Second_Level_Store {
public:
    static const char *const kName; // "EMAIL_SECOND_LEVEL"
    static Second_Level_Recipient Read(QSqlQuery &query);
    // Updates the row, or adds it the first time; inside the caller's transaction.
    static bool Write(QSqlQuery &query, const Second_Level_Recipient &recipient, QSqlError *error = nullptr);
};
