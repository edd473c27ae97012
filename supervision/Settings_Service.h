#pragma once

#include "base/Audit_Entry.h"
#include "base/Polling_Mode.h"
#include "base/Settings_Values.h"
#include "notify/Mail_Job.h"
#include "storage/Second_Level_Store.h"

class QSqlDatabase;
class QSqlError;
class QSqlQuery;

// The live settings of the site: keys 1 to 15 as saved, keys 16 to 19 as the admin toggles left
// them (they act at once, saved or not), and the language in use. Every part of the supervision
// reads them here; the settings dialogs edit them.
class Settings_Service {
public:
    Settings_Values values;
    Admin_Live_Settings live;
    int language_index = 0;
    // PARALLEL_POLLING as saved; the workers take it when they are next rebuilt.
    Polling_Mode polling;
    Second_Level_Recipient second_level; // escalated alarms also go here

    // All 19 keys and the polling row from the table; a clear-text admin password becomes a hash.
    void Read(QSqlQuery &query);
    // Keys 1 to 15 from `next`, 16 to 19 from the live settings, in one checked transaction.
    // Each write goes with one audit row per changed key, signed `who`, in its transaction; the rows
    // in `audited` are to be announced once it committed.
    bool Write_Admin(QSqlDatabase &db, const Settings_Values &next, QSqlError *error,
                     const QString &who = QStringLiteral("admin"),
                     QVector<Audit_Row> *audited = nullptr) const;
    // Keys 1 to 3 from `next`, the same way.
    static bool Write_User(QSqlDatabase &db, const Settings_Values &next, QSqlError *error,
                           const QString &who = QStringLiteral("user"),
                           QVector<Audit_Row> *audited = nullptr);
    // The PARALLEL_POLLING row in a transaction of its own; memory follows once it is stored.
    bool Write_Polling(QSqlDatabase &db, const Polling_Mode &next, QSqlError *error,
                       const QString &who = QStringLiteral("admin"), QVector<Audit_Row> *audited = nullptr);

    // A mail job addressed with the saved settings (never the values being edited in a dialog).
    Mail_Job Mail_Job_For_Address_List() const;
};
