#pragma once

#include "base/Publishing_Values.h"

class QSqlError;
class QSqlQuery;
class QString;

// Table Publishing_Settings (one row, ID 1) and the OUTBOX_DAYS row of table Settings. A site
// that never saved them reads the defaults; the table is made by the first Write.
class Publishing_Settings {
public:
    static const char *const kCreateTable;
    static constexpr int kDefaultOutboxDays = 7;
    static const char *const kOutboxDaysName; // "OUTBOX_DAYS"

    static void Check_Table(QSqlQuery &query);
    // The stored row, or the defaults; an empty site id stays empty (see Effective_Site_Id).
    static Publishing_Values Read(QSqlQuery &query);
    // Writes the one row (in the caller's transaction); false with the driver's error.
    static bool Write(QSqlQuery &query, const Publishing_Values &values, QSqlError *error = nullptr);

    // Settings row OUTBOX_DAYS (VALUE_INTEGER_1), the default when missing or out of 1..365.
    static int Outbox_Days(QSqlQuery &query);
    // A stored VALUE_INTEGER_1 as the bound in days.
    static int Outbox_Days_Of(qint64 stored);
    static bool Write_Outbox_Days(QSqlQuery &query, int days, QSqlError *error = nullptr);

    // The site name as a topic level: lower-case letters and digits, every other run of
    // characters one "-", none at either end ("Store 12 / Milano" -> "store-12-milano"); "site"
    // when nothing is left.
    static QString Site_Id_From_Name(const QString &siteName);
    static QString Effective_Site_Id(const Publishing_Values &values, const QString &siteName);

    // A topic level may not be empty nor hold "/", "+" or "#"; a prefix may hold "/" between
    // levels. Empty when valid, otherwise what is wrong (English, for the log).
    static QString Site_Id_Problem(const QString &site);
    static QString Prefix_Problem(const QString &prefix);
};
