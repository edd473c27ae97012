/*
 * Keeps the operators in an SQLite table whose own constraints and triggers guard the rules on
 * logins and roles. Check_Table has to have run before the other database methods can work. Add
 * hashes a plain password, Modify changes a row by ID, and Merge takes a record whose password is
 * already hashed and finds its row by login. Failures of these writes come back as false with a
 * text for the caller, and the caller's query is reused throughout.
 */
#include "storage/Operator_Store.h"

#include "storage/Admin_Password.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

const char *const Operator_Store::kRoleOperator = "operator";
const char *const Operator_Store::kRoleAdmin = "admin";

namespace {
const char *const kCreate = "CREATE TABLE Operators ( ID INTEGER PRIMARY KEY AUTOINCREMENT, LOGIN TEXT NOT "
                            "NULL UNIQUE COLLATE NOCASE, "
                            "FULL_NAME TEXT NOT NULL, ROLE TEXT NOT NULL CHECK (ROLE IN ('operator', "
                            "'admin')), PASSWORD_HASH TEXT NOT "
                            "NULL, ACTIVE INTEGER NOT NULL DEFAULT 1, CREATED_AT TEXT NOT NULL);";
// A removed row would free its login for someone else; a changed login would rename a signer.
const char *const kNoDelete = "CREATE TRIGGER Operators_No_Delete BEFORE DELETE ON Operators BEGIN SELECT "
                              "RAISE(ABORT, 'operators are never deleted'); END;";
// IS NOT also compares NULL properly, and an UPDATE that writes the same login again passes.
// Modify and Merge leave LOGIN out of their updates, so they do not set this trigger off.
const char *const kNoRename =
    "CREATE TRIGGER Operators_Login_Kept BEFORE UPDATE OF LOGIN ON Operators WHEN NEW.LOGIN IS NOT OLD.LOGIN "
    "BEGIN SELECT RAISE(ABORT, 'a login is never changed'); END;";
// fromRow reads these columns by position, so a change of order or a new column has to be made in
// both places.
const char *const kColumns = "ID, LOGIN, FULL_NAME, ROLE, PASSWORD_HASH, ACTIVE, CREATED_AT";

Operator_Record fromRow(const QSqlQuery &q) {
    Operator_Record r;
    r.id = q.value(0).toLongLong();
    r.login = q.value(1).toString();
    r.full_name = q.value(2).toString();
    r.role = q.value(3).toString();
    r.password_hash = q.value(4).toString();
    r.active = q.value(5).toInt() != 0;
    r.created_at = q.value(6).toString();
    return r;
}

// Executes a statement already prepared and bound. The driver's text is taken here, before a
// caller's finish() clears it.
bool run(QSqlQuery &q, QString *error) {
    if (q.exec())
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

// Looks in SQLite's own catalogue. A query that fails also counts as not present; the CREATE that
// Check_Table then tries is refused by SQLite if the object exists.
bool present(QSqlQuery &q, const QString &type, const QString &name) {
    q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = ? AND name = ?"));
    q.addBindValue(type);
    q.addBindValue(name);
    const bool found = q.exec() && q.next();
    q.finish();
    return found;
}
} // namespace

void Operator_Store::Check_Table(QSqlQuery &query) {
    // The table comes first because both triggers are made on it. Each part is looked up
    // separately, so a database that has the table but lacks a trigger gets just the trigger.
    const struct {
        const char *type, *name, *create;
    } parts[] = {{"table", "Operators", kCreate},
                 {"trigger", "Operators_No_Delete", kNoDelete},
                 {"trigger", "Operators_Login_Kept", kNoRename}};
    for (const auto &p : parts) {
        if (present(query, QLatin1String(p.type), QLatin1String(p.name)))
            continue;
        if (query.exec(QLatin1String(p.create)))
            qDebug().noquote() << p.create;
    }
}

bool Operator_Store::List(QSqlQuery &query, QVector<Operator_Record> &operators) {
    // Emptied before the query runs, so a failure leaves an empty list and not the rows of an
    // earlier call.
    operators.clear();
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT %1 FROM Operators ORDER BY ID").arg(QLatin1String(kColumns))))
        return false;
    while (query.next())
        operators.append(fromRow(query));
    query.finish();
    return true;
}

// The NOCASE collation of column LOGIN makes the comparison ignore case, for ASCII letters only:
// "KEEPER" finds "keeper". UNIQUE under the same collation means one row at most. An unknown login
// and a failed query both give an empty result.
std::optional<Operator_Record> Operator_Store::Find(QSqlQuery &query, const QString &login) {
    query.prepare(QStringLiteral("SELECT %1 FROM Operators WHERE LOGIN = ?").arg(QLatin1String(kColumns)));
    query.addBindValue(login);
    std::optional<Operator_Record> found;
    if (query.exec() && query.next())
        found = fromRow(query);
    query.finish();
    return found;
}

bool Operator_Store::Add(QSqlQuery &query, const Operator_Record &record, const QString &password,
                         Operator_Record *written, QString *error) {
    Operator_Record r = record;
    // Replaces whatever hash the caller's record carried; the plain password itself is not stored.
    r.password_hash = Admin_Password::Hash(password);
    query.prepare(QStringLiteral("INSERT INTO Operators ( LOGIN, FULL_NAME, ROLE, PASSWORD_HASH, ACTIVE, "
                                 "CREATED_AT) VALUES ( ?, ?, ?, ?, ?, ? );"));
    query.addBindValue(r.login);
    query.addBindValue(r.full_name);
    query.addBindValue(r.role);
    query.addBindValue(r.password_hash);
    query.addBindValue(r.active ? 1 : 0);
    query.addBindValue(r.created_at);
    // A login already in use breaks UNIQUE and an unknown role breaks the CHECK; both end here as
    // a failed statement, and `written` is left untouched.
    if (!run(query, error))
        return false;
    // Has to be read before finish(), which makes the query inactive; Qt then no longer gives the
    // new ID.
    r.id = query.lastInsertId().toLongLong();
    query.finish();
    if (written)
        *written = r;
    return true;
}

// Changes the row in one statement, chosen by whether a new password is given. The login cannot be
// changed here, and a role outside the two allowed ones is refused by the table's CHECK.
bool Operator_Store::Modify(QSqlQuery &query, qint64 id, const QString &fullName, const QString &role,
                            bool active, const QString &newPassword, QString *error) {
    const bool newHash = !newPassword.isEmpty();
    query.prepare(
        newHash ? QStringLiteral("UPDATE Operators SET FULL_NAME = ?, ROLE = ?, ACTIVE = ?, "
                                 "PASSWORD_HASH = ? WHERE ID = ?")
                : QStringLiteral("UPDATE Operators SET FULL_NAME = ?, ROLE = ?, ACTIVE = ? WHERE ID = ?"));
    query.addBindValue(fullName);
    query.addBindValue(role);
    query.addBindValue(active ? 1 : 0);
    // Values are bound by position, so the hash goes between ACTIVE and ID, just as in the longer
    // statement.
    if (newHash)
        query.addBindValue(Admin_Password::Hash(newPassword));
    query.addBindValue(id);
    if (!run(query, error))
        return false;
    // Read before finish(), after which Qt reports -1. ID is the primary key, so the count is 1 or
    // 0; 0 means no such operator, which is reported as a failure although the statement ran.
    const bool changed = query.numRowsAffected() == 1;
    query.finish();
    if (!changed && error)
        *error = QStringLiteral("no operator with ID %1").arg(id);
    return changed;
}

// Unlike Add, this stores the record's hash as it comes, without hashing it again. An operator
// already there keeps ID, login and CREATED_AT, and also the stored hash when the record has none.
bool Operator_Store::Merge(QSqlQuery &query, const Operator_Record &record, const QString &now,
                           QString *error) {
    // The lookup ignores case, so a record that spells a known login in other capitals updates
    // that row and the stored spelling stays.
    const std::optional<Operator_Record> there = Find(query, record.login);
    const bool withHash = !record.password_hash.isEmpty();
    if (!there) {
        query.prepare(QStringLiteral("INSERT INTO Operators ( LOGIN, FULL_NAME, ROLE, PASSWORD_HASH, ACTIVE, "
                                     "CREATED_AT) VALUES ( ?, ?, ?, ?, ?, ? );"));
        query.addBindValue(record.login);
        query.addBindValue(record.full_name);
        query.addBindValue(record.role);
        // Without a hash nobody can sign as this operator until an admin gives a password.
        query.addBindValue(record.password_hash);
        query.addBindValue(record.active ? 1 : 0);
        // `now` serves only a new row whose record has no creation time.
        query.addBindValue(record.created_at.isEmpty() ? now : record.created_at);
    } else {
        query.prepare(withHash
                          ? QStringLiteral("UPDATE Operators SET FULL_NAME = ?, ROLE = ?, ACTIVE = ?, "
                                           "PASSWORD_HASH = ? WHERE ID = ?")
                          : QStringLiteral("UPDATE Operators SET FULL_NAME = ?, ROLE = ?, ACTIVE = ? WHERE "
                                           "ID = ?"));
        query.addBindValue(record.full_name);
        query.addBindValue(record.role);
        query.addBindValue(record.active ? 1 : 0);
        if (withHash)
            query.addBindValue(record.password_hash);
        query.addBindValue(there->id);
    }
    const bool ok = run(query, error);
    query.finish();
    return ok;
}

// Exact match, case included, like the CHECK in the table: "Admin" is no role.
bool Operator_Store::Is_Role(const QString &role) {
    return role == QLatin1String(kRoleOperator) || role == QLatin1String(kRoleAdmin);
}

// Case is ignored because logins compare that way in the table; "Admin" is as reserved as "admin".
bool Operator_Store::Is_Reserved_Login(const QString &login) {
    return login.compare(QLatin1String("admin"), Qt::CaseInsensitive) == 0 ||
           login.compare(QLatin1String("system"), Qt::CaseInsensitive) == 0;
}

// The sign is split off first so that hours and minutes come from a positive number: an offset of
// -12600 seconds gives 210 minutes, written "-03:30". Converting to the time's own offset leaves
// the clock reading as it was.
QString Operator_Store::Time_Text(const QDateTime &t) {
    const int offset = t.offsetFromUtc();
    const int minutes = qAbs(offset) / 60;
    return t.toOffsetFromUtc(offset).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           QString::asprintf("%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
}
