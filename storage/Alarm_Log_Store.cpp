/*
 * Stores alarms in the SQL table Alarm_Log and reads them back as entries. Insert writes the full
 * row and hands the new id to the entry; Update later uses that id to save what changes during the
 * alarm's life. Open and History select rows and share readAll and fromRow for the conversion.
 * Times that aren't set are stored as NULL, which is how Open recognises alarms still active or
 * unacknowledged.
 */
#include "storage/Alarm_Log_Store.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

// AUTOINCREMENT keeps SQLite from reusing the id of a deleted row. The columns that may be NULL
// include those filled in after the alarm is raised.
const char *const Alarm_Log_Store::kCreate =
    "CREATE TABLE Alarm_Log ( ID INTEGER PRIMARY KEY AUTOINCREMENT, ID_DEVICE INTEGER NOT NULL, COMPARTMENT "
    "INTEGER NOT NULL, KIND TEXT NOT NULL, RAISED_AT TEXT NOT NULL, RAISED_VALUE REAL, PEAK_VALUE REAL, "
    "CLEARED_AT TEXT, ACKED_AT TEXT, ACKED_BY TEXT, ACK_COMMENT TEXT, REPEATS INTEGER NOT NULL DEFAULT 0, "
    "ESCALATED_AT TEXT);";

namespace {
// fromRow reads by position, so a change of this order has to be made there too.
const char *const kColumns = "ID, ID_DEVICE, COMPARTMENT, KIND, RAISED_AT, RAISED_VALUE, PEAK_VALUE, "
                             "CLEARED_AT, ACKED_AT, ACKED_BY, ACK_COMMENT, REPEATS, ESCALATED_AT";

// An invalid time becomes a typed NULL, not an empty text, because Open tests with IS NULL.
QVariant timeValue(const QDateTime &t) {
    return t.isValid() ? QVariant(Alarm_Log_Store::Time_Text(t)) : QVariant(QVariant::String);
}

// Keeps a null string (nothing entered) apart from an empty one, which is stored as ''.
QVariant textValue(const QString &s) {
    return s.isNull() ? QVariant(QVariant::String) : QVariant(s);
}

// A NULL time comes back as an invalid QDateTime and a NULL value as 0.
Alarm_Log_Entry fromRow(const QSqlQuery &q) {
    Alarm_Log_Entry e;
    e.id = q.value(0).toLongLong();
    e.device_id = q.value(1).toInt();
    e.compartment = q.value(2).toInt();
    e.kind = q.value(3).toString();
    e.raised_at = Alarm_Log_Store::Parse_Time(q.value(4).toString());
    e.raised_value = q.value(5).toDouble();
    e.peak_value = q.value(6).toDouble();
    e.cleared_at = Alarm_Log_Store::Parse_Time(q.value(7).toString());
    e.acked_at = Alarm_Log_Store::Parse_Time(q.value(8).toString());
    e.acked_by = q.value(9).toString();
    e.ack_comment = q.value(10).toString();
    e.repeats = q.value(11).toInt();
    e.escalated_at = Alarm_Log_Store::Parse_Time(q.value(12).toString());
    return e;
}

bool fail(QSqlQuery &q, QSqlError *error) {
    if (error)
        *error = q.lastError();
    return false;
}

// A failed query gives an empty list, which callers can't tell from no matching alarms.
QVector<Alarm_Log_Entry> readAll(QSqlQuery &q) {
    QVector<Alarm_Log_Entry> list;
    if (!q.exec())
        return list;
    while (q.next())
        list.append(fromRow(q));
    return list;
}
} // namespace

QString Alarm_Log_Store::Time_Text(const QDateTime &t) {
    if (!t.isValid())
        return QString();
    // The offset is written by hand: -12600 seconds gives 210 minutes and so "-03:30". The sign is
    // added separately because the division works on the absolute value.
    const int offset = t.offsetFromUtc();
    const int minutes = qAbs(offset) / 60;
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QString::asprintf("%02d:%02d", minutes / 60, minutes % 60);
}

QDateTime Alarm_Log_Store::Parse_Time(const QString &text) {
    if (text.isEmpty())
        return QDateTime();
    const QDateTime t = QDateTime::fromString(text, Qt::ISODate);
    // The offset in the text fixes the instant; the result shows it in the reader's local time.
    // Text that can't be parsed stays an invalid time.
    return t.isValid() ? t.toLocalTime() : t;
}

bool Alarm_Log_Store::Insert(QSqlQuery &q, Alarm_Log_Entry &e, QSqlError *error) {
    if (!q.prepare(
            QStringLiteral("INSERT INTO Alarm_Log (ID_DEVICE, COMPARTMENT, KIND, RAISED_AT, RAISED_VALUE, "
                           "PEAK_VALUE, CLEARED_AT, ACKED_AT, ACKED_BY, ACK_COMMENT, REPEATS, "
                           "ESCALATED_AT) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)")))
        return fail(q, error);
    // The values are bound by position and must follow the column list above.
    for (const QVariant &v :
         {QVariant(e.device_id), QVariant(e.compartment), QVariant(e.kind), timeValue(e.raised_at),
          QVariant(e.raised_value), QVariant(e.peak_value), timeValue(e.cleared_at), timeValue(e.acked_at),
          textValue(e.acked_by), textValue(e.ack_comment), QVariant(e.repeats), timeValue(e.escalated_at)})
        q.addBindValue(v);
    if (!q.exec())
        return fail(q, error);
    // Set only after success, so a failed insert leaves the entry's id as it was.
    e.id = q.lastInsertId().toLongLong();
    return true;
}

// Device, compartment, kind, raise time and raise value aren't among the columns set, so changes
// to them in the entry are not saved.
bool Alarm_Log_Store::Update(QSqlQuery &q, const Alarm_Log_Entry &e, QSqlError *error) {
    if (!q.prepare(
            QStringLiteral("UPDATE Alarm_Log SET PEAK_VALUE = ?, CLEARED_AT = ?, ACKED_AT = ?, ACKED_BY = ?, "
                           "ACK_COMMENT = ?, REPEATS = ?, ESCALATED_AT = ? WHERE ID = ?")))
        return fail(q, error);
    for (const QVariant &v :
         {QVariant(e.peak_value), timeValue(e.cleared_at), timeValue(e.acked_at), textValue(e.acked_by),
          textValue(e.ack_comment), QVariant(e.repeats), timeValue(e.escalated_at), QVariant(e.id)})
        q.addBindValue(v);
    if (!q.exec())
        return fail(q, error);
    // An update that matches no row is no SQL error, so an unknown id is reported here with an
    // error built by hand.
    if (q.numRowsAffected() != 1) {
        if (error)
            *error = QSqlError(QString(), QStringLiteral("no alarm %1").arg(e.id), QSqlError::StatementError);
        return false;
    }
    return true;
}

// Returns false both for a failed query and for an unknown id; the entry is then left untouched.
bool Alarm_Log_Store::Read(QSqlQuery &q, qint64 id, Alarm_Log_Entry &e) {
    if (!q.prepare(QStringLiteral("SELECT %1 FROM Alarm_Log WHERE ID = ?").arg(QLatin1String(kColumns))))
        return false;
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return false;
    e = fromRow(q);
    // Releases the statement, since only one row was fetched and the query may be used again.
    q.finish();
    return true;
}

// An alarm leaves this list only when it is both cleared and acknowledged.
QVector<Alarm_Log_Entry> Alarm_Log_Store::Open(QSqlQuery &q) {
    if (!q.prepare(QStringLiteral(
                       "SELECT %1 FROM Alarm_Log WHERE CLEARED_AT IS NULL OR ACKED_AT IS NULL ORDER BY ID")
                       .arg(QLatin1String(kColumns))))
        return {};
    return readAll(q);
}

QVector<Alarm_Log_Entry> Alarm_Log_Store::History(QSqlQuery &q, const QDateTime &from, const QDateTime &to,
                                                  qint32 deviceId) {
    // The text columns compare as times only in one zone: the range is compared after conversion.
    QString sql = QStringLiteral("SELECT %1 FROM Alarm_Log WHERE julianday(RAISED_AT) >= julianday(?) AND "
                                 "julianday(RAISED_AT) < julianday(?)")
                      .arg(QLatin1String(kColumns));
    // The condition adds a third placeholder, so the same test must guard its binding below.
    if (deviceId != 0)
        sql += QStringLiteral(" AND ID_DEVICE = ?");
    // The id settles the order of alarms raised at the same time.
    sql += QStringLiteral(" ORDER BY julianday(RAISED_AT) DESC, ID DESC");
    if (!q.prepare(sql))
        return {};
    q.addBindValue(Time_Text(from));
    q.addBindValue(Time_Text(to));
    if (deviceId != 0)
        q.addBindValue(deviceId);
    return readAll(q);
}
