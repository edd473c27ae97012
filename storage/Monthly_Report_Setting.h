#pragma once

#include <QString>

class QSqlError;
class QSqlQuery;

// Settings row MONTHLY_EXCURSION_REPORT: VALUE_INTEGER_1 1 when the excursion report of the month
// before is mailed on the first day of each month, VALUE_TEXT_1 the last month mailed ("yyyy-MM"),
// so that a start later that day does not mail it again. A site without the row has it off.
class Monthly_Report_Setting {
public:
    static const char *const kName; // "MONTHLY_EXCURSION_REPORT"

    struct State {
        bool enabled = false;
        QString last_month;
    };

    static State Read(QSqlQuery &query);
    // Updates the row, or adds it when the site has none.
    static bool Write(QSqlQuery &query, const State &state, QSqlError *error = nullptr);
};
