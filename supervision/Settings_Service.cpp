/*
 * Loads the site's settings into memory and writes changed ones back. Each write hands its
 * statements as a lambda to Settings_Audit::Write, together with the signer and the list that
 * takes the audit rows. Of the three writers, Write_Polling alone updates memory; Write_Admin and
 * Write_User leave the values held here as they were, so their caller has to bring them up to
 * date.
 */
#include "supervision/Settings_Service.h"

#include "storage/Polling_Setting.h"
#include "storage/Settings_Audit.h"
#include "storage/Settings_Store.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

void Settings_Service::Read(QSqlQuery &query) {
    Settings_Store::Lettura_dati_Settings(query, values, live);
    // Works on the values just read, so it has to follow the load.
    Settings_Store::Upgrade_Admin_Password(query, values);
    // The language in use is a second copy beside the saved one; after a read both agree.
    language_index = values.language_index;
    polling = Polling_Setting::Read(query);
}

bool Settings_Service::Write_Polling(QSqlDatabase &db, const Polling_Mode &next, QSqlError *error,
                                     const QString &who, QVector<Audit_Row> *audited) {
    if (!Settings_Audit::Write(
            db, who, [&](QSqlQuery &query) { return Polling_Setting::Write(query, next, error); }, error,
            audited))
        return false;
    // Not reached when the write failed, so the mode in memory stays the one in the table.
    polling = next;
    return true;
}

bool Settings_Service::Write_Admin(QSqlDatabase &db, const Settings_Values &next, QSqlError *error,
                                   const QString &who, QVector<Audit_Row> *audited) const {
    return Settings_Audit::Write(
        db, who,
        [&](QSqlQuery &query) {
            return Settings_Store::Aggiorna_DB_Settings_Admin(query, next, live, error);
        },
        error, audited);
}

bool Settings_Service::Write_User(QSqlDatabase &db, const Settings_Values &next, QSqlError *error,
                                  const QString &who, QVector<Audit_Row> *audited) {
    return Settings_Audit::Write(
        db, who,
        [&](QSqlQuery &query) { return Settings_Store::Aggiorna_DB_Settings_User(query, next, error); },
        error, audited);
}

Mail_Job Settings_Service::Mail_Job_For_Address_List() const {
    const Settings_Values &s = values;
    Mail_Job job;
    job.kind = Mail_Job::Address_List;
    job.site_name = s.nome_centrale;
    job.language_index = s.language_index;
    job.smtp_server = s.smtp_server_name;
    job.smtp_port = s.smtp_server_port;
    job.connection_type = s.smtp_type_connection;
    job.smtp_user = s.smtp_user_name;
    job.smtp_password = s.smtp_password;
    // An address is handed over even when it is switched off, so the user of the job has to look
    // at its flag.
    job.email_active_1 = s.email_1_active;
    job.email_active_2 = s.email_2_active;
    job.email_active_3 = s.email_3_active;
    job.email_address_1 = s.email_1_adress;
    job.email_address_2 = s.email_2_adress;
    job.email_address_3 = s.email_3_adress;
    return job;
}
