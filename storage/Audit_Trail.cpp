/*
 * Writes audit rows as a hash chain and checks that chain later. Append takes the last row's ID
 * and hash, builds the next row on them, hashes it and inserts it, then passes it to the follower,
 * a callback held once for the whole process. Verify walks the rows by ID, recomputes what Append
 * computed and stops checking at the first mismatch; its result feeds the texts of Verdict,
 * Break_Text and Report_Line. The byte layout and the time text are part of what is hashed or
 * stored, so changing how a row is encoded would make existing rows fail.
 */
#include "storage/Audit_Trail.h"

#include "base/Clock.h"

#include <QCryptographicHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <QtEndian>

const char *const Audit_Trail::kCreateTable =
    "CREATE TABLE Audit_Trail ( ID INTEGER PRIMARY KEY, AT TEXT NOT NULL, WHO TEXT NOT NULL, ACTION TEXT "
    "NOT NULL, OBJECT TEXT NOT NULL, OLD_VALUE TEXT NOT NULL, NEW_VALUE TEXT NOT NULL, REASON TEXT NOT "
    "NULL, PREV_HASH TEXT NOT NULL, HASH TEXT NOT NULL);";
// IF NOT EXISTS lets Restore_Guards run both statements when only one trigger is gone. ABORT
// undoes the refused statement but leaves the caller's transaction open.
const char *const Audit_Trail::kCreateNoUpdate =
    "CREATE TRIGGER IF NOT EXISTS Audit_Trail_No_Update BEFORE UPDATE ON Audit_Trail BEGIN SELECT "
    "RAISE(ABORT, 'audit trail rows cannot be changed'); END;";
const char *const Audit_Trail::kCreateNoDelete =
    "CREATE TRIGGER IF NOT EXISTS Audit_Trail_No_Delete BEFORE DELETE ON Audit_Trail BEGIN SELECT "
    "RAISE(ABORT, 'audit trail rows cannot be removed'); END;";

namespace {
// readRow, the binding in Append and the hash taken as value 9 in Verify all go by this order.
const char *const kColumns = "ID, AT, WHO, ACTION, OBJECT, OLD_VALUE, NEW_VALUE, REASON, PREV_HASH, HASH";

// A null text binds as NULL, which the columns refuse: every field is stored as text.
QVariant text(const QString &s) {
    return QVariant(s.isNull() ? QString(QLatin1String("")) : s);
}

// The length in front keeps field borders in the hash: without it "ab" and "c" would give the same
// bytes as "a" and "bc". "ab" becomes 00 00 00 02 61 62. A null and an empty text both give length
// 0, so a row hashed with null fields still matches once it is read back with empty ones.
void appendField(QByteArray &out, const QString &field) {
    const QByteArray bytes = field.toUtf8();
    uchar length[4];
    qToBigEndian<quint32>(quint32(bytes.size()), length);
    out.append(reinterpret_cast<const char *>(length), 4);
    out.append(bytes);
}

// A row as read; false when a column holds no text (a NULL put there behind the program's back).
bool readRow(const QSqlQuery &q, Audit_Row &r) {
    // All ten columns are tested before any is copied, so on false `r` is left as it came and the
    // caller has to fetch the ID itself.
    for (int c = 0; c < 10; ++c) {
        if (q.isNull(c))
            return false;
    }
    r.id = q.value(0).toLongLong();
    r.at = q.value(1).toString();
    r.who = q.value(2).toString();
    r.action = q.value(3).toString();
    r.object = q.value(4).toString();
    r.old_value = q.value(5).toString();
    r.new_value = q.value(6).toString();
    r.reason = q.value(7).toString();
    r.prev_hash = q.value(8).toString();
    r.hash = q.value(9).toString();
    return true;
}
} // namespace

QString Audit_Trail::Genesis_Hash() {
    return QString(64, QLatin1Char('0'));
}

// An invalid time stands for now. The result goes into the hash as text, so its form must not
// depend on the kind of time passed in.
QString Audit_Trail::At_Text(const QDateTime &at) {
    const QDateTime t = at.isValid() ? at : Clock::now();
    // An offset-from-UTC time prints its offset, "+00:00" included, where a local time prints none.
    QDateTime fixed = t.toOffsetFromUtc(t.offsetFromUtc());
    fixed.setTime(QTime(fixed.time().hour(), fixed.time().minute(), fixed.time().second()));
    QString text = fixed.toString(Qt::ISODate);
    // With an offset of zero Qt makes the time plain UTC and prints a Z, so "2026-01-10T08:00:00Z"
    // is rewritten to "2026-01-10T08:00:00+00:00" to keep one form for all offsets.
    if (text.endsWith(QLatin1Char('Z'))) {
        text.chop(1);
        text += QStringLiteral("+00:00");
    }
    return text;
}

// HASH itself is left out, as it is computed from these bytes. The ID is included, so a row cannot
// be renumbered without its hash failing.
QByteArray Audit_Trail::Encode(const Audit_Row &row) {
    QByteArray out;
    for (const QString &field : {row.prev_hash, QString::number(row.id), row.at, row.who, row.action,
                                 row.object, row.old_value, row.new_value, row.reason})
        appendField(out, field);
    return out;
}

QString Audit_Trail::Hash(const Audit_Row &row) {
    return QString::fromLatin1(QCryptographicHash::hash(Encode(row), QCryptographicHash::Sha256).toHex());
}

// Preparing the SELECT is the test: SQLite refuses it when the table or one of the columns is
// missing, and no row is read. A table that exists with other columns therefore ends in false,
// because creating it fails too. For a table already there the triggers are not looked at; Verify
// reports on those.
bool Audit_Trail::Ensure_Table(QSqlQuery &query) {
    if (query.prepare(QStringLiteral("SELECT %1 FROM Audit_Trail").arg(QLatin1String(kColumns)))) {
        query.finish();
        return true;
    }
    if (!query.exec(QLatin1String(kCreateTable)))
        return false;
    query.exec(QLatin1String(kCreateNoUpdate));
    query.exec(QLatin1String(kCreateNoDelete));
    const bool ok = query.prepare(QStringLiteral("SELECT %1 FROM Audit_Trail").arg(QLatin1String(kColumns)));
    query.finish();
    return ok;
}

// Both names must be found on this table, hence the 2. A query that fails counts as guards
// missing, which Break_Text has to tell apart.
bool Audit_Trail::Guards_Present(QSqlQuery &query) {
    if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND tbl_name = "
                                   "'Audit_Trail' AND name IN ('Audit_Trail_No_Update', "
                                   "'Audit_Trail_No_Delete')")) ||
        !query.next())
        return false;
    const bool both = query.value(0).toInt() == 2;
    query.finish();
    return both;
}

bool Audit_Trail::Restore_Guards(QSqlQuery &query) {
    return query.exec(QLatin1String(kCreateNoUpdate)) && query.exec(QLatin1String(kCreateNoDelete));
}

namespace {
// Created on first use, so Set_Follower works even when called while other static objects are
// still being set up.
Audit_Trail::Follower &follower() {
    static Audit_Trail::Follower f;
    return f;
}
} // namespace

bool Audit_Trail::Append(QSqlQuery &query, const Audit_Entry &entry, Audit_Row *written) {
    Audit_Row row;
    row.prev_hash = Genesis_Hash();
    row.id = 1;
    // The chain goes on from the last row whatever it holds: a broken link stays where it is.
    const QString last = QStringLiteral("SELECT ID, HASH FROM Audit_Trail ORDER BY ID DESC LIMIT 1");
    // A database the start-up never checked (made elsewhere) gets the table with its first row.
    if (!query.exec(last) && !(Ensure_Table(query) && query.exec(last)))
        return false;
    // After a last row with ID 41 the new row gets ID 42 and that row's hash as PREV_HASH; an
    // empty table keeps ID 1 and the genesis hash set above. Verify expects IDs without gaps, so
    // the number has to come from here.
    if (query.next()) {
        row.id = query.value(0).toLongLong() + 1;
        row.prev_hash = query.value(1).toString();
    }
    query.finish();
    row.at = At_Text(entry.at);
    row.who = entry.who;
    row.action = entry.action;
    row.object = entry.object;
    row.old_value = entry.old_value;
    row.new_value = entry.new_value;
    row.reason = entry.reason;
    // Must come after all other fields are set, since Hash covers each of them, the ID and
    // PREV_HASH included.
    row.hash = Hash(row);
    if (!query.prepare(
            QStringLiteral("INSERT INTO Audit_Trail ( %1 ) VALUES ( ?, ?, ?, ?, ?, ?, ?, ?, ?, ? )")
                .arg(QLatin1String(kColumns))))
        return false;
    for (const QVariant &v :
         {QVariant(row.id), text(row.at), text(row.who), text(row.action), text(row.object),
          text(row.old_value), text(row.new_value), text(row.reason), text(row.prev_hash), text(row.hash)})
        query.addBindValue(v);
    if (!query.exec())
        return false;
    query.finish();
    if (written)
        *written = row;
    // The follower may reuse the query, so nothing of the INSERT is read from it after this point.
    // It returns nothing, and Append reports success whatever it did.
    if (follower())
        follower()(query, row);
    return true;
}

// Replaces the follower set before; an empty function switches the call off.
void Audit_Trail::Set_Follower(Follower f) {
    follower() = std::move(f);
}

// The chain is checked first and the triggers matter only if it holds, so a bad record takes
// precedence in `problem`. `intact` is set only when both are in order.
Audit_Trail::Verification Audit_Trail::Verify(QSqlDatabase &db) {
    Verification v;
    v.last_hash = Genesis_Hash();
    QSqlQuery q(db);
    v.guards_missing = !Guards_Present(q);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT %1 FROM Audit_Trail ORDER BY ID").arg(QLatin1String(kColumns)))) {
        // Break_Text looks for the words "cannot be read" in this text; keep the two in step.
        v.problem = QStringLiteral("the audit trail cannot be read: %1").arg(q.lastError().text());
        return v;
    }
    // IDs start at 1 and rise by one. If record 5 was taken out, 6 arrives where 5 is expected and
    // is named as the first bad record.
    qint64 expectedId = 1;
    while (q.next()) {
        Audit_Row r;
        const bool whole = readRow(q, r);
        // readRow filled in nothing, and the report still needs to name the record.
        if (!whole)
            r.id = q.value(0).toLongLong();
        QString why;
        if (!whole)
            why = QStringLiteral("a field is empty of any value");
        else if (r.id != expectedId)
            why = QStringLiteral("record %1 expected here").arg(expectedId);
        else if (r.prev_hash != v.last_hash)
            why = QStringLiteral("it does not follow the record before");
        else if (r.hash != Hash(r))
            why = QStringLiteral("its contents do not match its hash");
        if (!why.isEmpty()) {
            v.first_bad_id = r.id;
            v.problem = QStringLiteral("record %1 is broken: %2").arg(r.id).arg(why);
            // Counted to the end all the same, for the report.
            ++v.count;
            // These rows are not checked: once a link has failed, the first bad record is all that
            // is reported.
            while (q.next()) {
                ++v.count;
                v.last_hash = q.value(9).toString();
            }
            return v;
        }
        ++v.count;
        ++expectedId;
        v.last_hash = r.hash;
    }
    if (v.guards_missing) {
        v.problem = QStringLiteral("the audit trail's protection against changes was removed");
        return v;
    }
    v.intact = true;
    return v;
}

// Opening read-only makes a missing file an error instead of creating an empty database. The
// timeout waits up to 5000 ms for a lock held by another process. The connection name is fixed, so
// two calls must not overlap.
Audit_Trail::Verification Audit_Trail::Verify_File(const QString &path) {
    const QString name = QStringLiteral("audit_verify");
    Verification v;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open()) {
            v = Verify(db);
        } else {
            // Both texts go in with a single arg call, so a "%2" inside the path is not taken for
            // a place to fill.
            v.problem =
                QStringLiteral("the database %1 cannot be opened: %2").arg(path, db.lastError().text());
        }
        db.close();
    }
    // Runs after the inner block has destroyed `db`; Qt warns that a connection is still in use if
    // it is removed while such an object lives.
    QSqlDatabase::removeDatabase(name);
    return v;
}

QString Audit_Trail::Verdict(const Verification &v) {
    if (v.intact)
        return QStringLiteral("audit trail intact: %1 records, last hash %2").arg(v.count).arg(v.last_hash);
    // A first bad ID of 0 means that no single record is to blame: the guards are missing, or the
    // trail could not be opened or read.
    if (v.first_bad_id > 0)
        return QStringLiteral("audit trail broken at record %1: %2").arg(v.first_bad_id).arg(v.problem);
    return QStringLiteral("audit trail not intact: %1").arg(v.problem);
}

QString Audit_Trail::Break_Text(int language, const Verification &v) {
    // A language outside 0 to 2 falls back to English, so the index stays inside the arrays.
    const int l = language >= 0 && language < 3 ? language : 0;
    if (v.first_bad_id > 0) {
        static const char *const texts[3] = {
            "Audit trail broken at record %1: records were changed, removed or inserted outside the program "
            "(%2).",
            "Registro delle modifiche interrotto al record %1: record modificati, rimossi o inseriti fuori "
            "dal "
            "programma (%2).",
            "Änderungsprotokoll unterbrochen bei Datensatz %1: Datensätze außerhalb des Programms geändert, "
            "entfernt oder eingefügt (%2)."};
        return QString::fromUtf8(texts[l]).arg(v.first_bad_id).arg(v.problem);
    }
    // When the trail could not be read the guard check may have failed for the same reason, so
    // that case goes on to the last text instead of claiming the protection was removed.
    if (v.guards_missing && !v.problem.contains(QLatin1String("cannot be read"))) {
        static const char *const texts[3] = {
            "Audit trail: its protection against changes was removed outside the program; it is put back.",
            "Registro delle modifiche: la protezione contro le modifiche è stata rimossa fuori dal "
            "programma; "
            "viene ripristinata.",
            "Änderungsprotokoll: der Schutz gegen Änderungen wurde außerhalb des Programms entfernt; er wird "
            "wiederhergestellt."};
        return QString::fromUtf8(texts[l]);
    }
    static const char *const texts[3] = {"Audit trail cannot be checked: %1",
                                         "Registro delle modifiche non verificabile: %1",
                                         "Änderungsprotokoll nicht prüfbar: %1"};
    return QString::fromUtf8(texts[l]).arg(v.problem);
}

QString Audit_Trail::Report_Line(int language, const Verification &v) {
    const int l = language >= 0 && language < 3 ? language : 0;
    static const char *const texts[3] = {"Audit trail: %1 records, last hash %2",
                                         "Registro delle modifiche: %1 record, ultimo hash %2",
                                         "Änderungsprotokoll: %1 Datensätze, letzter Hash %2"};
    QString line = QString::fromUtf8(texts[l]).arg(v.count).arg(v.last_hash);
    // Only a bad record adds to the line; count and last hash are given either way.
    if (v.first_bad_id > 0) {
        static const char *const broken[3] = {" (broken at record %1)", " (interrotto al record %1)",
                                              " (unterbrochen bei Datensatz %1)"};
        line += QString::fromUtf8(broken[l]).arg(v.first_bad_id);
    }
    return line;
}

// Reads the whole table and filters here. Rows with a NULL column are left out, and a failed query
// gives an empty list.
QVector<Audit_Row> Audit_Trail::Rows(QSqlDatabase &db, const Filter &filter) {
    QVector<Audit_Row> rows;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT %1 FROM Audit_Trail ORDER BY ID").arg(QLatin1String(kColumns))) ||
        !q.exec())
        return rows;
    // AT carries its own offset, so the period is compared as instants, not as text.
    while (q.next()) {
        Audit_Row r;
        if (!readRow(q, r))
            continue;
        if (!filter.who.isEmpty() && r.who != filter.who)
            continue;
        if (!filter.action.isEmpty() && r.action != filter.action)
            continue;
        if (filter.from.isValid() || filter.to.isValid()) {
            // "03:00:00+02:00" is 01:00 UTC and so earlier than "02:00:00+00:00" of the same day,
            // though its text sorts later. `from` is included and `to` is not, so adjoining
            // periods share no row.
            const QDateTime at = QDateTime::fromString(r.at, Qt::ISODate);
            if (filter.from.isValid() && at < filter.from)
                continue;
            if (filter.to.isValid() && at >= filter.to)
                continue;
        }
        rows.append(r);
    }
    return rows;
}

// The name must be exactly WHO or ACTION in capitals; another one gives an empty list, as does a
// failed query.
QStringList Audit_Trail::Distinct(QSqlDatabase &db, const char *column) {
    QStringList values;
    QSqlQuery q(db);
    const QString name = QLatin1String(column);
    if (name != QLatin1String("WHO") && name != QLatin1String("ACTION"))
        return values; // a column name goes into the statement: only these two
    if (q.exec(QStringLiteral("SELECT DISTINCT %1 FROM Audit_Trail ORDER BY %1").arg(name)))
        while (q.next())
            values << q.value(0).toString();
    return values;
}
