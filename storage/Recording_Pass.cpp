/*
 * Moves the devices' pending samples and events into SQLite, one transaction per pass with a
 * savepoint inside it for each device. The order of calls is Begin, Write_Device for each device,
 * then Finish, which has to run before the next Begin because Begin clears neither the open
 * transaction nor the staged rows. Write_Device takes its SQL from Recording_Statements and moves
 * what it wrote from the device into the staged list; Finish commits, or hands that list back to
 * the devices. Database errors meet in Note_Failure, which decides whether later devices are still
 * tried.
 */
#include "storage/Recording_Pass.h"

#include "storage/Database_Schema.h"
#include "storage/Recording_Date.h"
#include "storage/Recording_Statements.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <sqlite3.h>

// One line per sample and table; off unless QT_LOGGING_RULES enables "recording.rows".
Q_LOGGING_CATEGORY(recordingRows, "recording.rows", QtWarningMsg)

namespace {
using Kind = Recording_Statements::Table_Kind;

const char *failureLine(Kind kind) {
    switch (kind) {
    case Recording_Statements::TEMPERATURE_1:
        return "Error 1   Update_Data_DB_Main  Valore_Temperatura_1";
    case Recording_Statements::DOOR_1:
        return "Error 2   Update_Data_DB_Main Stato_porta_1";
    case Recording_Statements::TEMPERATURE_2:
        return "Error 1   Update_Data_DB_Main  Valore_Temperatura_2";
    case Recording_Statements::DOOR_2:
        return "Error 2   Update_Data_DB_Main Stato_porta_2";
    }
    return "";
}

// Doors are skipped because Row_Selected gives a door the same answer as the temperature of its
// compartment. If only the last of three samples is valid, first is 2 and found is 1; if none is,
// first is 3 and found is 0.
void traceSearch(Kind kind, const QVector<Measurement_Record> &samples) {
    if (kind != Recording_Statements::TEMPERATURE_1 && kind != Recording_Statements::TEMPERATURE_2)
        return;
    int first = 0;
    while (first < samples.size() && !Recording_Statements::Row_Selected(kind, samples[first]))
        ++first;
    const int found = first < samples.size() ? 1 : 0;
    if (kind == Recording_Statements::TEMPERATURE_1)
        qDebug().noquote() << QString::asprintf(
            "-----Counter_DBA %i    Ricerca_Valore_Valido %i    Indice_Partenza_Dato_Valido %i", first, found,
            found ? first : 0);
    else
        qDebug().noquote() << QString::asprintf("-----Counter_DBA %i    Ricerca_Valore_Valido %i", first,
                                                found);
    if (recordingRows().isDebugEnabled()) {
        for (int i = first + 1; i < samples.size(); ++i)
            qCDebug(recordingRows).noquote()
                << QString::asprintf("-----   Counter_DBA %i    Counter_ADD_DB    %i", first, i);
    }
}

// Prepares a statement on a table of the current month; a missing table (for example after a
// month change whose database did not open) is created first.
bool prepareOnTable(QSqlDatabase &db, QSqlQuery &q, const QString &statement, const QString &table,
                    const QString &create) {
    // SQLite resolves table names while preparing, so a missing table already shows up here and
    // not first in exec.
    if (q.prepare(statement))
        return true;
    if (Recording_Pass::Ends_Pass(q.lastError()))
        return false; // locked or worse: no table is missing, and nothing more is tried
    QSqlQuery probe(db);
    if (probe.prepare("SELECT * FROM " + table))
        return false; // the table exists, the statement itself is at fault
    // The creation runs inside the device's savepoint, so a later failure of the device undoes the
    // new table together with its rows.
    if (!probe.prepare(create) || !probe.exec()) {
        q = probe; // its error tells why
        return false;
    }
    qDebug().noquote() << create;
    return q.prepare(statement);
}

bool run(QSqlQuery &q, const QString &statement) {
    return q.prepare(statement) && q.exec();
}

// Takes the first n elements off the list; n must not exceed its size. Taking all of it moves the
// list instead of copying, and assigning T() leaves a defined empty list behind.
template <typename T> T takeFront(T &list, int n) {
    if (n == list.size()) {
        T all = std::move(list);
        list = T();
        return all;
    }
    T front = list.mid(0, n);
    list.erase(list.begin(), list.begin() + n);
    return front;
}

// The samples by the month of their time stamp, in list order within each month; one month
// (the usual case) is the whole list, without a copy.
struct Month_Samples {
    int month, year;
    // When true, copy is empty and the caller uses the list it passed in, which must therefore
    // stay unchanged until the rows are written.
    bool whole;
    QVector<Measurement_Record> copy;
};
QVector<Month_Samples> byMonth(const QVector<Measurement_Record> &samples) {
    QVector<Month_Samples> out;
    if (samples.isEmpty())
        return out;
    const QDate first = samples.first().time.date();
    bool oneMonth = true;
    for (const Measurement_Record &s : samples) {
        if (Recording_Date::Month_Number(s.time.date()) != Recording_Date::Month_Number(first)) {
            oneMonth = false;
            break;
        }
    }
    if (oneMonth) {
        out.append(Month_Samples{first.month(), first.year(), true, {}});
        return out;
    }
    QMap<int, QVector<Measurement_Record>> months;
    for (const Measurement_Record &s : samples)
        months[Recording_Date::Month_Number(s.time.date())].append(s);
    // Undoes Month_Number, in calendar order because the map is sorted by it: December 2024 is
    // 2024 * 12 + 11 = 24299, and 24299 % 12 + 1 gives 12, 24299 / 12 gives 2024.
    for (auto it = months.begin(); it != months.end(); ++it)
        out.append(Month_Samples{it.key() % 12 + 1, it.key() / 12, false, std::move(it.value())});
    return out;
}
} // namespace

bool Recording_Pass::Ends_Pass(const QSqlError &error) {
    // The low byte is SQLite's primary result code; extended codes carry detail above it, so 266
    // (a read error) becomes 10, SQLITE_IOERR. A missing table is the generic SQLITE_ERROR and
    // falls to default, which lets prepareOnTable go on to create it.
    switch (error.nativeErrorCode().toInt() & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
        return true;
    default:
        return false;
    }
}

// Only the first failure's text is kept; given_up, once set, holds until the next Begin.
void Recording_Pass::Note_Failure(const QSqlError &error) {
    if (!failed)
        failure_text = error.text().trimmed();
    failed = true;
    if (Ends_Pass(error))
        given_up = true;
}

void Recording_Pass::Begin() {
    given_up = false;
    failed = false;
    failure_text.clear();
}

bool Recording_Pass::Write_Device(QSqlDatabase &db, int index, Refrigerator_Record &device) {
    if (!available || !db.isOpen()) {
        failed = true;
        return false;
    }
    if (given_up) {
        failed = true;
        return false;
    }
    const int samples = device.pending_measurements.size();
    const int events = device.pending_events.size();
    // A month to empty is work in itself: a device with nothing pending still has its tables
    // emptied.
    const bool emptying = month_to_empty.isValid();
    if (samples == 0 && events == 0 && !emptying)
        return true;
    // The first device with work opens the transaction, so a pass with nothing to write never
    // begins one and Finish returns at once.
    if (!in_transaction) {
        if (!db.transaction()) {
            qDebug().noquote() << "Update_Data_DB_SingoloElementoVettore  BEGIN" << db.lastError().text();
            Note_Failure(db.lastError());
            return false;
        }
        in_transaction = true;
    }

    QSqlQuery q(db);
    if (!run(q, "SAVEPOINT Dispositivo")) {
        Note_Failure(q.lastError());
        return false;
    }
    bool ok = true;
    QSqlError error;
    if (emptying) {
        // Only tables that exist: a missing one has nothing to empty.
        QSqlQuery probe(db);
        for (const QString &statement : Recording_Statements::Empty_Month(
                 device.id, device.model, month_to_empty.month(), month_to_empty.year())) {
            // The third word of "DELETE FROM name" is the table, so this depends on the wording in
            // Empty_Month.
            const QString table = statement.section(' ', 2, 2);
            if (!probe.prepare("SELECT * FROM " + table)) {
                if (Ends_Pass(probe.lastError())) {
                    error = probe.lastError();
                    ok = false;
                    break;
                }
                continue;
            }
            probe.finish();
            qDebug().noquote() << statement;
            if (!run(q, statement)) {
                error = q.lastError();
                ok = false;
                break;
            }
            qDebug().noquote() << statement;
        }
    }
    const QVector<Month_Samples> months =
        ok ? byMonth(device.pending_measurements) : QVector<Month_Samples>();
    for (const Month_Samples &m : months) {
        const QVector<Measurement_Record> &list = m.whole ? device.pending_measurements : m.copy;
        for (Kind kind : Recording_Statements::Tables_Of_Model(device.model)) {
            traceSearch(kind, list);
            const QString table = Recording_Statements::Table_Name(kind, device.id, m.month, m.year);
            const QString create = Recording_Statements::Create_Statement(kind, device.id, m.month, m.year);
            // Samples that Row_Selected rejects yield no row, and if none is left no table is
            // created either; they still leave the pending list with the others below.
            for (const QString &statement :
                 Recording_Statements::Inserts(kind, device.id, m.month, m.year, list)) {
                if (!prepareOnTable(db, q, statement, table, create) || !q.exec()) {
                    qDebug().noquote() << failureLine(kind);
                    error = q.lastError();
                    ok = false;
                    break;
                }
            }
            if (!ok)
                break;
        }
        if (!ok)
            break;
    }
    if (ok && events > 0) {
        const QString statement = Recording_Statements::Event_Insert(device.id);
        if (!prepareOnTable(db, q, statement, Database_Schema::Event_Table(device.id),
                            Database_Schema::Create_Event_Table(device.id))) {
            qDebug().noquote() << "Error 3   Update_Data_DB_Main";
            qDebug().noquote() << statement;
            error = q.lastError();
            ok = false;
        }
        for (int i = 0; ok && i < events; ++i) {
            q.bindValue(0, device.pending_events[i]);
            if (!q.exec()) {
                qDebug().noquote() << "Error 3   Update_Data_DB_Main";
                qDebug().noquote() << statement;
                error = q.lastError();
                ok = false;
            }
        }
    }
    q.finish();
    // RELEASE only merges the device's rows into the pass's transaction; they become permanent
    // with the commit in Finish.
    if (ok && !run(q, "RELEASE Dispositivo")) {
        error = q.lastError();
        ok = false;
    }
    if (!ok) {
        Note_Failure(error);
        // ROLLBACK TO undoes the rows but leaves the savepoint open, so RELEASE must follow to
        // remove it. On some errors, such as a full disk, SQLite may already have rolled back the
        // whole transaction; the commit in Finish then fails too and the staged rows return to
        // their devices.
        run(q, "ROLLBACK TO Dispositivo");
        run(q, "RELEASE Dispositivo");
        return false;
    }
    Staged s;
    s.index = index;
    s.id = device.id;
    s.samples = takeFront(device.pending_measurements, samples);
    s.events = takeFront(device.pending_events, events);
    staged.append(std::move(s));
    return true;
}

bool Recording_Pass::Finish(QSqlDatabase &db, Device_Registry &registry) {
    if (!in_transaction)
        return true;
    in_transaction = false;
    bool ok = db.isOpen() && db.commit();
    if (!ok) {
        qDebug().noquote() << "Update_Data_DB_SingoloElementoVettore  COMMIT" << db.lastError().text();
        Note_Failure(db.lastError());
        // A commit refused because of a lock leaves the transaction open; without the rollback the
        // next pass could not begin its own.
        if (db.isOpen())
            db.rollback();
        for (Staged &s : staged) {
            // The index is checked against the id, so rows do not go to a different device if the
            // registry changed since the write.
            if (s.index < 0 || s.index >= registry.size() || registry[s.index].id != s.id)
                continue;
            Refrigerator_Record &d = registry[s.index];
            // Staged rows go in front: staged 1, 2 and newly arrived 3 become 1, 2, 3, which keeps
            // the order of arrival.
            d.pending_measurements = s.samples + d.pending_measurements;
            d.pending_events = s.events + d.pending_events;
        }
    }
    staged.clear();
    // True speaks for the commit alone; devices rolled back on their own show in Failed().
    return ok;
}

QString Recording_Pass::Failure_Message(int language, const QString &reason) {
    static const char *const texts[3] = {
        "Data not stored in the database (%1); kept for the next attempt",
        "Dati non salvati nel database (%1); conservati per il prossimo tentativo",
        "Daten nicht in der Datenbank gespeichert (%1); für den nächsten Versuch aufbewahrt"};
    const QString why = reason.isEmpty() ? QStringLiteral("?") : reason;
    return QString::fromUtf8(texts[language >= 0 && language < 3 ? language : 0]).arg(why);
}
