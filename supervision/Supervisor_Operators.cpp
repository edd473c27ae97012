// The supervisor's operators and signatures: the table is reached here only, a change goes in with
// its audit row in one transaction, and no password or hash is logged or handed to a view.
#include "supervision/Supervisor.h"

#include "base/Clock.h"
#include "storage/Admin_Access_Setting.h"
#include "storage/Audit_Actions.h"
#include "storage/Audit_Trail.h"
#include "storage/Operator_Store.h"
#include "storage/Recording_Pass.h"
#include "storage/Sign_In_Store.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

namespace {
// The open transaction of one change: rolled back unless it was committed, the connection
// closed either way.
class Change_Transaction {
public:
    // BEGIN IMMEDIATE takes the write lock at once, not at the first write, so what a change reads
    // here cannot be altered by another connection before it writes. The database must already be
    // open; the callers get that from Free_For_A_Change. When the lock is not obtained, Begun() is
    // false and Why() holds the driver's text.
    explicit Change_Transaction(Site_Database &database) : database_(database), query_(database.db) {
        begun_ = query_.exec(QStringLiteral("BEGIN IMMEDIATE"));
        if (!begun_)
            why_ = query_.lastError().text();
    }
    // The callers leave by plain returns and count on this to undo their work. The statement is
    // finished first, because an active one can keep SQLite from ending the transaction or closing
    // the file.
    ~Change_Transaction() {
        query_.finish();
        if (begun_ && !committed_)
            database_.db.rollback();
        database_.Close();
    }
    bool Begun() const { return begun_; }
    QSqlQuery &Query() { return query_; }
    // A failed commit leaves committed_ false, so the destructor still rolls back. The text is
    // copied at once because the caller may want it when the connection is already closed.
    bool Commit() {
        query_.finish();
        committed_ = database_.db.commit();
        if (!committed_)
            why_ = database_.db.lastError().text();
        return committed_;
    }
    const QString &Why() const { return why_; }

private:
    Site_Database &database_;
    QSqlQuery query_;
    bool begun_ = false;
    bool committed_ = false;
    QString why_;
};
} // namespace

// Pairs with Close_Unless_In_Use, which the callers reach only after true. borrowed_connection
// carries the choice from one to the other, so a second pair must not start inside the first.
bool Supervisor::Open_Unless_In_Use(const char *operation) {
    // A writing pass holding its transaction keeps the connection: read on it, leave it open.
    borrowed_connection = writer.pass.In_Transaction() && database.db.isOpen();
    return borrowed_connection || database.Open(operation, Recording_Pass::kBusyTimeoutMs);
}

void Supervisor::Close_Unless_In_Use() {
    // Closing a borrowed connection would cut off the writing pass in the middle of its
    // transaction.
    if (!borrowed_connection)
        database.Close();
    borrowed_connection = false;
}

bool Supervisor::Free_For_A_Change(const char *operation) {
    // A change has a transaction of its own; one cannot begin inside a writing pass's.
    if (writer.pass.In_Transaction()) {
        database.Warn(operation, QStringLiteral("a writing pass is under way: try again in a moment"));
        return false;
    }
    return database.Open(operation, Recording_Pass::kBusyTimeoutMs);
}

// The row goes through the caller's query, so it stands or falls with the change it describes. On
// false the caller must leave without committing, or the change would be stored without its
// record.
bool Supervisor::Record_Change(QSqlQuery &q, const QString &who, const QString &action, const QString &object,
                               const QString &oldValue, const QString &newValue, QString *error,
                               QVector<Audit_Row> *written) {
    Audit_Entry e;
    e.at = Clock::now();
    e.who = who;
    e.action = action;
    e.object = object;
    e.old_value = oldValue;
    e.new_value = newValue;
    Audit_Row row;
    if (Audit_Trail::Append(q, e, &row)) {
        // Only collected here: a later step or the commit can still fail, so the caller announces
        // the rows after the commit.
        written->append(row);
        return true;
    }
    if (error)
        *error = q.lastError().text();
    return false;
}

// Works in three steps: fetch the tally and the operator, let Verify judge the password against
// them, then store whatever changed. The connection is given back before Verify runs, and the
// storing is left to Flush_Audit.
Sign_In::Result Supervisor::Sign(const QString &login, const QString &password, bool adminNeeded) {
    const QString key = Sign_In::Tally_Key(login);
    std::optional<Operator_Record> found;
    const auto waiting = sign_in_pending.constFind(key);
    // A waiting tally is newer than the stored one and is used in its place; reading the table
    // here would forget wrong passwords not yet written. With neither a waiting tally nor a
    // database, the count starts from an empty tally.
    Sign_In_Tally tally = waiting != sign_in_pending.constEnd() ? *waiting : Sign_In_Tally();
    if (Open_Unless_In_Use("Sign_In")) {
        QSqlQuery q(database.db);
        if (waiting == sign_in_pending.constEnd())
            tally = Sign_In_Store::Read(q, key);
        // A locked login and the admin login need no operator record. For them, and when the
        // database cannot be opened, `found` stays empty and Verify decides without one.
        if (!sign_in.Is_Locked(tally) &&
            login.compare(QLatin1String(Sign_In::kAdminLogin), Qt::CaseInsensitive) != 0)
            found = Operator_Store::Find(q, login);
        q.finish();
        Close_Unless_In_Use();
    }
    // Verify works on a copy, so comparing it with `tally` shows whether this attempt changed the
    // count or the lock. An unchanged tally is not queued.
    Sign_In_Tally after = tally;
    const Sign_In::Result result =
        sign_in.Verify(login, password, found, site.settings.values.password_admin, adminNeeded, after);
    if (after != tally)
        sign_in_pending.insert(key, after);
    if (result.locked_now) {
        qDebug().noquote() << "Sign_In  login locked until" << result.locked_until.toString(Qt::ISODate)
                           << ":" << login;
        Audit_Entry e;
        e.who = QLatin1String(Audit_Actions::kSystem);
        e.action = QLatin1String(Audit_Actions::kLoginLocked);
        e.object = login;
        e.new_value = QStringLiteral("locked until %1").arg(Operator_Store::Time_Text(result.locked_until));
        e.reason = QStringLiteral("%1 wrong passwords in a row").arg(Sign_In::kMaxFailures);
        // Queued without trying to write, so that the flush below finds the tally and this row
        // together.
        Queue_Audit(e);
    }
    // The tally and the lock's record go in one transaction, or wait together.
    if (!sign_in_pending.isEmpty())
        Flush_Audit();
    return result;
}

// Stops at the first tally that cannot be written, and false tells the caller its transaction is
// incomplete. The entries are not removed here, so a failed attempt loses none of them.
bool Supervisor::Write_Sign_In_Tallies(QSqlQuery &query) {
    for (auto it = sign_in_pending.constBegin(); it != sign_in_pending.constEnd(); ++it) {
        QSqlError error;
        if (!Sign_In_Store::Write(query, it.key(), it.value(), &error)) {
            qDebug().noquote() << "Sign_In  tally not written:" << error.text();
            return false;
        }
    }
    return true;
}

bool Supervisor::Operators(QVector<Operator_Record> &list) {
    list.clear();
    if (!Open_Unless_In_Use("Operators"))
        return false;
    QSqlQuery q(database.db);
    const bool read = Operator_Store::List(q, list);
    // Taken before the query is finished and the connection given back, since the warning is
    // raised only after both.
    const QString why = q.lastError().text();
    q.finish();
    Close_Unless_In_Use();
    if (!read) {
        database.Warn("Operators", why);
        return false;
    }
    for (Operator_Record &r : list)
        r.password_hash.clear();
    return true;
}

bool Supervisor::Add_Operator(const Operator_Form &form, const QString &who, QString *error) {
    const int language = site.settings.language_index;
    if (!Free_For_A_Change("Add_Operator"))
        return false;
    QVector<Audit_Row> rows;
    Operator_Record written;
    {
        // The inner block ends the transaction and closes the connection before the rows are
        // announced below.
        Change_Transaction t(database);
        QSqlQuery &q = t.Query();
        QString why = t.Why();
        // Every failure leaves through `return fail(...)`: the reason is copied while the query
        // still exists, then the destructor of `t` rolls back and closes.
        auto fail = [&](const QString &reason) {
            if (error)
                *error = reason;
            return false;
        };
        if (!t.Begun())
            return fail(why);
        // Checked again inside the write lock: a login given meanwhile elsewhere is refused too.
        QVector<Operator_Record> existing;
        if (!Operator_Store::List(q, existing))
            return fail(q.lastError().text());
        const Operator_Form::Error bad = form.First_Error_New(existing);
        if (bad != Operator_Form::Error::None)
            return fail(Operator_Form::Error_Text(bad, language));
        Operator_Record r;
        r.login = form.login;
        r.full_name = form.full_name.trimmed();
        r.role = form.role;
        r.active = form.active;
        r.created_at = Operator_Store::Time_Text(Clock::now());
        if (!Operator_Store::Add(q, r, form.password, &written, &why))
            return fail(why);
        // The record is built from `written`, which Add filled, not from the form. There is no old
        // value, as the operator did not exist before.
        if (!Record_Change(q, who, QLatin1String(Audit_Actions::kOperatorAdded), written.login, QString(),
                           QStringLiteral("FULL_NAME=%1; ROLE=%2; ACTIVE=%3")
                               .arg(written.full_name, written.role, written.active ? "1" : "0"),
                           &why, &rows))
            return fail(why);
        if (!t.Commit())
            return fail(t.Why());
    }
    Announce_Audit(rows);
    qDebug().noquote() << "Add_Operator" << written.login << written.role;
    return true;
}

bool Supervisor::Change_Operator(qint64 id, const Operator_Form &form, const QString &who, QString *error) {
    const int language = site.settings.language_index;
    auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    // This check needs no list of operators, so a bad form is refused before the database is
    // opened or locked.
    const Operator_Form::Error bad = form.First_Error_Change();
    if (bad != Operator_Form::Error::None)
        return fail(Operator_Form::Error_Text(bad, language));
    if (!Free_For_A_Change("Change_Operator"))
        return false;
    QVector<Audit_Row> rows;
    QString login;
    {
        Change_Transaction t(database);
        QSqlQuery &q = t.Query();
        QString why;
        if (!t.Begun())
            return fail(t.Why());
        QVector<Operator_Record> existing;
        if (!Operator_Store::List(q, existing))
            return fail(q.lastError().text());
        // Points into `existing`, which must stay unchanged as long as `before` is used.
        const Operator_Record *before = nullptr;
        for (const Operator_Record &r : existing) {
            if (r.id == id)
                before = &r;
        }
        if (!before)
            return fail(QStringLiteral("no operator with ID %1").arg(id));
        // The login comes from the stored record. Modify is not given one, so a login differing in
        // the form is not stored.
        login = before->login;
        QString oldValue, newValue;
        // Leaving here without a commit rolls back a transaction that has only read. No audit row
        // is written or announced, yet the caller gets true.
        if (Operator_Form::Changes(*before, form, &oldValue, &newValue).isEmpty())
            return true; // nothing to change, nothing to record
        if (!Operator_Store::Modify(q, id, form.full_name.trimmed(), form.role, form.active, form.password,
                                    &why))
            return fail(why);
        if (!Record_Change(q, who, QLatin1String(Audit_Actions::kOperatorChanged), login, oldValue, newValue,
                           &why, &rows))
            return fail(why);
        if (!t.Commit())
            return fail(t.Why());
    }
    Announce_Audit(rows);
    qDebug().noquote() << "Change_Operator" << login;
    return true;
}

bool Supervisor::Signed_Admin_Access() {
    if (!Open_Unless_In_Use("Signed_Admin_Access"))
        return false;
    QSqlQuery q(database.db);
    const bool on = Admin_Access_Setting::Read(q);
    q.finish();
    Close_Unless_In_Use();
    return on;
}

// The block has no early return: `stored` carries the success from step to step and `why` brings
// the reason out, so the warning is raised after the connection is closed.
bool Supervisor::Set_Signed_Admin_Access(bool on, const QString &who) {
    if (!Free_For_A_Change("Dialog_Settings_Admin_Accepted"))
        return false;
    QVector<Audit_Row> rows;
    QString why;
    {
        Change_Transaction t(database);
        QSqlQuery &q = t.Query();
        bool stored = t.Begun();
        why = t.Why();
        // Read under the write lock, so the old value in the record is the one being replaced.
        // Switching from off to on records "0" and "1"; asking for on when it is on skips the
        // write and the record and commits an empty transaction.
        const bool was = stored && Admin_Access_Setting::Read(q);
        if (stored && was != on) {
            QSqlError error;
            stored = Admin_Access_Setting::Write(q, on, &error);
            why = error.text();
            stored = stored && Record_Change(q, who, QLatin1String(Audit_Actions::kSettingChanged),
                                             QLatin1String(Admin_Access_Setting::kName), was ? "1" : "0",
                                             on ? "1" : "0", &why, &rows);
        }
        if (stored && !t.Commit()) {
            stored = false;
            why = t.Why();
        }
        // The test after the block goes by this text alone, so success has to leave it empty.
        if (stored)
            why.clear();
    }
    if (!why.isEmpty()) {
        database.Warn("Dialog_Settings_Admin_Accepted", why);
        return false;
    }
    Announce_Audit(rows);
    return true;
}
