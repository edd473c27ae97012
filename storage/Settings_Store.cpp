/*
 * Moves 19 numbered settings between table Settings and two structures in memory. integerField and
 * textField map keys 1 to 15 to fields of Settings_Values; keys 16 to 19 belong to
 * Admin_Live_Settings and are handled case by case. A new database gets keys 1 to 16 from
 * Scrittura_Default_Settings, and Lettura_dati_Settings adds the later ones when it finds them
 * missing. Upgrade_Admin_Password works on the password held in memory, so it belongs after that
 * read. Write_Admin and Write_User wrap the matching Aggiorna_ method in a transaction.
 */
#include "storage/Settings_Store.h"

#include "storage/Admin_Password.h"

#include <QDebug>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Key n is the name at index n - 1. The switches below and the tests on 16 to 19 use these
// numbers, so moving a name would send its value to another setting.
const char *const kKeys[Settings_Store::kKeyCount] = {
    "NOME_CENTRALE",      "LANGUAGE",          "SOUND_ACTIVE",         "PASSWORD_ADMIN",  "EMAIL_1_ACTIVE",
    "EMAIL_1_ADRESS",     "EMAIL_2_ACTIVE",    "EMAIL_2_ADRESS",       "EMAIL_3_ACTIVE",  "EMAIL_3_ADRESS",
    "SMTP_SERVER_NAME",   "SMTP_SERVER_PORT",  "SMTP_TYPE_CONNECTION", "SMTP_USER_NAME",  "SMTP_PASSWORD",
    "SEND_OFFLINE_EMAIL", "SEND_DAILY_REPORT", "SEND_DAILY_TIME1",     "SEND_DAILY_TIME2"};

const QString kInsertPrefix =
    QStringLiteral("INSERT INTO Settings ( NAME,VALUE_TEXT_1,VALUE_INTEGER_1) VALUES ( ");

// Integer rows carry '---' as filler text: ("LANGUAGE", 1) ends in VALUES ( 'LANGUAGE', '---' , 1
// );
QString fixedIntegerRow(const char *key, int value) {
    return kInsertPrefix + QStringLiteral("'%1', '---' , %2 );").arg(QLatin1String(key)).arg(value);
}

// The name is one of the constants above and can go into the statement text; the value is left as
// a placeholder for the caller to bind.
QString textRowWithBoundValue(const char *key) {
    return kInsertPrefix + QStringLiteral("'%1', ? , 0 );").arg(QLatin1String(key));
}

// The integer keys: pointer into Settings_Values.
int *integerField(Settings_Values &v, int key) {
    // Null means the key is not an integer of Settings_Values. Callers use that answer to pick the
    // column, so a key must not appear both here and in textField.
    switch (key) {
    case 2:
        return &v.language_index;
    case 3:
        return &v.sound_active;
    case 5:
        return &v.email_1_active;
    case 7:
        return &v.email_2_active;
    case 9:
        return &v.email_3_active;
    case 12:
        return &v.smtp_server_port;
    case 13:
        return &v.smtp_type_connection;
    default:
        return nullptr;
    }
}

// The text keys, with the same null rule. Between them the two functions cover keys 1 to 15; 16 to
// 19 get null from both.
QString *textField(Settings_Values &v, int key) {
    switch (key) {
    case 1:
        return &v.nome_centrale;
    case 4:
        return &v.password_admin;
    case 6:
        return &v.email_1_adress;
    case 8:
        return &v.email_2_adress;
    case 10:
        return &v.email_3_adress;
    case 11:
        return &v.smtp_server_name;
    case 14:
        return &v.smtp_user_name;
    case 15:
        return &v.smtp_password;
    default:
        return nullptr;
    }
}

// Needs a key from 1 to 19, as the index is not checked. It leaves the text column alone: key 12
// with 587 sets VALUE_INTEGER_1 = 587 where NAME is 'SMTP_SERVER_PORT'.
QString integerUpdate(int key, int value) {
    return QStringLiteral("UPDATE Settings SET VALUE_INTEGER_1 = %1 WHERE NAME = '%2' ")
        .arg(value)
        .arg(QLatin1String(kKeys[key - 1]));
}

QString textUpdate(int key) {
    return QStringLiteral("UPDATE Settings SET VALUE_TEXT_1 = ? WHERE NAME = '%1' ")
        .arg(QLatin1String(kKeys[key - 1]));
}

} // namespace

// A number outside the range gives an empty string, not null.
const char *Settings_Store::Key_Name(int key) {
    return key >= 1 && key <= kKeyCount ? kKeys[key - 1] : "";
}

const Settings_Values &Settings_Store::Defaults() {
    // Built once, on the first call. Fields not set here, such as the language and the admin
    // password, keep the initial values of Settings_Values.
    static const Settings_Values d = [] {
        Settings_Values v;
        v.nome_centrale = QStringLiteral("Corvalenti Monitoring System");
        v.sound_active = 1;
        v.email_1_adress = QStringLiteral("first.recipient@example.com");
        v.email_2_adress = QStringLiteral("second.recipient@example.com");
        v.email_3_adress = QStringLiteral("third.recipient@example.com");
        v.smtp_server_name = QStringLiteral("smtp.example.com");
        v.smtp_server_port = 565;
        v.smtp_type_connection = 2;
        v.smtp_user_name = QStringLiteral("SMTP User Name");
        v.smtp_password = QStringLiteral("SMTP Password");
        return v;
    }();
    return d;
}

void Settings_Store::Scrittura_Default_Settings(QSqlQuery &query, int languageIndex) {
    const Settings_Values &d = Defaults();
    // Stops at 16: the three report rows are added by the first Lettura_dati_Settings.
    for (int key = 1; key <= 16; ++key) {
        QString statement;
        QString bound;
        bool hasBound = false;
        switch (key) {
        case 2:
            statement = fixedIntegerRow("LANGUAGE", languageIndex);
            break;
        case 3:
            // This value, the port and the connection type repeat what Defaults() holds, so a new
            // default has to be changed in both places.
            statement = fixedIntegerRow("SOUND_ACTIVE", 1);
            break;
        case 5:
            statement = fixedIntegerRow("EMAIL_1_ACTIVE", 0);
            break;
        case 7:
            statement = fixedIntegerRow("EMAIL_2_ACTIVE", 0);
            break;
        case 9:
            statement = fixedIntegerRow("EMAIL_3_ACTIVE", 0);
            break;
        case 12:
            statement = fixedIntegerRow("SMTP_SERVER_PORT", 565);
            break;
        case 13:
            statement = fixedIntegerRow("SMTP_TYPE_CONNECTION", 2);
            break;
        case 16:
            statement = kInsertPrefix + QStringLiteral("'SEND_OFFLINE_EMAIL', '---', 0 );");
            break;
        default: {
            // The keys that get here are 1, 4, 6, 8, 10, 11, 14 and 15, and textField has a field
            // for each, so the dereference below never meets null. A new integer key among the
            // first 16 needs a case of its own above.
            statement = textRowWithBoundValue(kKeys[key - 1]);
            hasBound = true;
            // The password row takes the hash of the initial password, not the field in
            // Defaults(). The const_cast just lets the non-const textField be reused; the defaults
            // are read, not written.
            bound = key == 4 ? Admin_Password::Hash(Admin_Password::Initial_Password())
                             : *textField(const_cast<Settings_Values &>(d), key);
        }
        }
        // One row that does not prepare is logged and skipped; the loop goes on with the others.
        if (!query.prepare(statement)) {
            qDebug().noquote() << QStringLiteral("Errore   Default Settings %1").arg(key);
            continue;
        }
        if (hasBound)
            query.addBindValue(bound);
        query.exec();
        if (key == 1)
            qDebug().noquote() << QStringLiteral("--------   %1").arg(statement);
    }
}

void Settings_Store::Lettura_dati_Settings(QSqlQuery &query, Settings_Values &values,
                                           Admin_Live_Settings &admin) {
    static const char *const kAddLines[4] = {"adding offline_email entry", "adding report entry",
                                             "adding report time 1", "adding report time 2"};
    // Both arrays are indexed by key - 16 and must follow the order of kKeys. The report row gets
    // 0 in its text column, which reads back as not PDF, since PDF is the text "1".
    static const char *const kAddRows[4] = {
        "'SEND_OFFLINE_EMAIL', '---', 0 );", "'SEND_DAILY_REPORT', 0, 0 );",
        "'SEND_DAILY_TIME1', '08:00', 0 );", "'SEND_DAILY_TIME2', '20:00', 0 );"};
    for (int key = 1; key <= kKeyCount; ++key) {
        const QString select =
            QStringLiteral("SELECT * FROM Settings WHERE NAME='%1';").arg(QLatin1String(kKeys[key - 1]));
        if (!query.prepare(select)) {
            qDebug().noquote() << QStringLiteral("Errore Lettura_dati Settings %1\n").arg(key);
            continue;
        }
        // A query that did not run says nothing about the row: adding one then could duplicate it.
        if (!query.exec())
            continue;
        int rows = 0;
        // With several rows of one name, the last one read wins. With none, the field keeps the
        // value the caller passed in.
        while (query.next()) {
            ++rows;
            // Columns are taken by position from SELECT *, so the table must keep the text value
            // third and the integer value fourth.
            const QVariant text = query.value(2);
            const QVariant integer = query.value(3);
            if (QString *t = textField(values, key))
                *t = text.toString();
            else if (int *i = integerField(values, key))
                *i = integer.toInt();
            else if (key == 16)
                admin.send_offline_email = integer.toInt() != 0;
            else if (key == 17) {
                // This row uses both columns: the integer switches the report on, the text chooses
                // its format.
                admin.daily_report = integer.toInt() != 0;
                admin.report_is_pdf = text.toString() == QLatin1String("1");
            } else if (key == 18) {
                admin.time1_enabled = integer.toInt() != 0;
                // Text that is not a time in this form gives a null QTime;
                // Aggiorna_DB_Settings_Admin turns that into the default time when it saves.
                admin.report_time_1 = QTime::fromString(text.toString(), "hh:mm");
            } else if (key == 19) {
                admin.time2_enabled = integer.toInt() != 0;
                admin.report_time_2 = QTime::fromString(text.toString(), "hh:mm");
            }
        }
        // Adds just the rows that newer keys need in an existing database. The new row is not read
        // back in this pass, so `admin` keeps what it held for that key.
        if (key >= 16 && rows == 0) {
            qDebug().noquote() << kAddLines[key - 16];
            if (!query.prepare(kInsertPrefix + QLatin1String(kAddRows[key - 16]))) {
                qDebug().noquote() << QStringLiteral("Errore Default Settings %1").arg(key);
                continue;
            }
            query.exec();
        }
    }
}

void Settings_Store::Upgrade_Admin_Password(QSqlQuery &query, Settings_Values &values) {
    // An empty or already hashed password is left alone, so calling this again does not hash a
    // hash.
    if (values.password_admin.isEmpty() || Admin_Password::Is_Hashed(values.password_admin))
        return;
    const QString hashed = Admin_Password::Hash(values.password_admin);
    if (!query.prepare(textUpdate(4)))
        return;
    query.addBindValue(hashed);
    // Memory changes only after the row is written. If the update fails, both still hold the clear
    // text and a later call can try again.
    if (query.exec()) {
        values.password_admin = hashed;
        qDebug().noquote() << "PASSWORD_ADMIN stored as a hash";
    }
}

QTime Settings_Store::Default_Report_Time(int which) {
    // Any number other than 1 gives the second time.
    return which == 1 ? QTime(8, 0) : QTime(20, 0);
}

namespace {
bool failed(QSqlQuery &query, QSqlError *error) {
    // The made-up error makes sure the caller gets a valid QSqlError even when the driver reports
    // none; Settings_Audit::Write tests isValid() to see whether one has been set. The false
    // result lets callers return this call directly.
    if (error)
        *error = query.lastError().isValid()
                     ? query.lastError()
                     : QSqlError(QString(), QStringLiteral("statement failed"), QSqlError::StatementError);
    return false;
}

// Runs `write` inside a transaction; commits when it succeeded, rolls back otherwise.
template <typename Write> bool inTransaction(QSqlDatabase &db, QSqlError *error, Write write) {
    if (!db.transaction()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    bool ok = false;
    {
        // The block ends the query's life before commit or rollback, because an active statement
        // can make either fail in SQLite.
        QSqlQuery query(db);
        ok = write(query);
        query.finish();
    }
    if (ok && !db.commit()) {
        if (error)
            *error = db.lastError();
        ok = false;
    }
    // A failed commit gets here too, since SQLite can leave the transaction open after one. The
    // error was copied before, so the rollback cannot replace it.
    if (!ok)
        db.rollback();
    return ok;
}
} // namespace

bool Settings_Store::Aggiorna_DB_Settings_Admin(QSqlQuery &query, const Settings_Values &values,
                                                const Admin_Live_Settings &admin, QSqlError *error) {
    // A copy, because the field lookups take a non-const reference.
    Settings_Values v = values;
    for (int key = 1; key <= kKeyCount; ++key) {
        QString statement;
        QVariantList bound;
        if (int *i = integerField(v, key)) {
            statement = integerUpdate(key, *i);
        } else if (QString *t = textField(v, key)) {
            statement = textUpdate(key);
            bound << *t;
        } else if (key == 16) {
            statement = integerUpdate(key, admin.send_offline_email ? 1 : 0);
        } else if (key == 17) {
            // The format goes in as 1 or 0 and is compared with the text "1" on reading;
            // toString() gives that whether the column kept a number or a text.
            statement =
                QStringLiteral("UPDATE Settings SET VALUE_TEXT_1 = %1, VALUE_INTEGER_1 = %2 WHERE NAME = "
                               "'SEND_DAILY_REPORT' ")
                    .arg(admin.report_is_pdf ? 1 : 0)
                    .arg(admin.daily_report ? 1 : 0);
        } else {
            // Just 18 and 19 are left here, so whatever is not 18 is the second time.
            const bool first = key == 18;
            const QTime time = first ? admin.report_time_1 : admin.report_time_2;
            statement =
                QStringLiteral("UPDATE Settings SET VALUE_TEXT_1 = ?, VALUE_INTEGER_1 = ? WHERE NAME = '%1' ")
                    .arg(QLatin1String(kKeys[key - 1]));
            // The flag is stored apart from the time: a second time that is null and disabled is
            // written as "20:00" and 0.
            bound << (time.isValid() ? time : Default_Report_Time(first ? 1 : 2)).toString("hh:mm")
                  << ((first ? admin.time1_enabled : admin.time2_enabled) ? 1 : 0);
        }
        if (!query.prepare(statement)) {
            qDebug().noquote() << QStringLiteral("Dialog_Settings_Admin_Accepted %1 ERRORRRRRRRRR").arg(key);
            return failed(query, error);
        }
        // The values wait in `bound` until now because prepare() discards earlier bindings. Their
        // order must be that of the question marks.
        for (const QVariant &b : bound)
            query.addBindValue(b);
        // An UPDATE that finds no row also counts as success. Missing rows are added by
        // Lettura_dati_Settings, not here.
        if (!query.exec())
            return failed(query, error);
    }
    return true;
}

bool Settings_Store::Aggiorna_DB_Settings_User(QSqlQuery &query, const Settings_Values &values,
                                               QSqlError *error) {
    const QString statements[3] = {textUpdate(1), integerUpdate(2, values.language_index),
                                   integerUpdate(3, values.sound_active)};
    for (int k = 0; k < 3; ++k) {
        if (!query.prepare(statements[k])) {
            qDebug().noquote() << "Aggiorna_DB_Settings_User ERRORRRRRRRRR";
            return failed(query, error);
        }
        // The name is the only one of the three with a placeholder; the two integers are already
        // in their statements.
        if (k == 0)
            query.addBindValue(values.nome_centrale);
        if (!query.exec())
            return failed(query, error);
        qDebug().noquote() << statements[k];
    }
    return true;
}

bool Settings_Store::Write_Admin(QSqlDatabase &db, const Settings_Values &values,
                                 const Admin_Live_Settings &admin, QSqlError *error) {
    // The same `error` goes to both levels. inTransaction writes it just when the transaction
    // cannot begin or commit, so the error of a failed statement survives.
    return inTransaction(
        db, error, [&](QSqlQuery &query) { return Aggiorna_DB_Settings_Admin(query, values, admin, error); });
}

bool Settings_Store::Write_User(QSqlDatabase &db, const Settings_Values &values, QSqlError *error) {
    return inTransaction(db, error,
                         [&](QSqlQuery &query) { return Aggiorna_DB_Settings_User(query, values, error); });
}

int Settings_Store::Language_In_File(const QString &path) {
    if (!QFileInfo(path).isFile())
        return 0; // opening would create it
    const QString name = QStringLiteral("language_in_file");
    int language = 0;
    {
        // The connection and its query must be gone before removeDatabase(), or Qt warns that the
        // connection is still in use; hence the block. The name is fixed, so two calls must not
        // overlap.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // Waits up to 1000 ms for a database that another connection has locked before giving up.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=1000"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT VALUE_INTEGER_1 FROM Settings WHERE NAME = 'LANGUAGE'")) &&
                q.next()) {
                const int value = q.value(0).toInt();
                // An index outside 0 to 2 is dropped and the result stays 0; so does text that is
                // no number, as toInt() makes it 0.
                if (value >= 0 && value <= 2)
                    language = value;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return language;
}
