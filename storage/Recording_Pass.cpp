#include "Recording_Pass.h"

#include "Database_Schema.h"
#include "Recording_Statements.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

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
    if (q.prepare(statement))
        return true;
    QSqlQuery probe(db);
    if (probe.prepare("SELECT * FROM " + table))
        return false; // the table exists, the statement itself is at fault
    if (!probe.prepare(create) || !probe.exec())
        return false;
    qDebug().noquote() << create;
    return q.prepare(statement);
}

bool run(QSqlQuery &q, const QString &statement) {
    return q.prepare(statement) && q.exec();
}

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
} // namespace

bool Recording_Pass::Write_Device(QSqlDatabase &db, int index, Refrigerator_Record &device, int month,
                                  int year) {
    if (!available || !db.isOpen())
        return false;
    const int samples = device.pending_measurements.size();
    const int events = device.pending_events.size();
    if (samples == 0 && events == 0)
        return true;
    if (!in_transaction) {
        if (!db.transaction()) {
            qDebug().noquote() << "Update_Data_DB_SingoloElementoVettore  BEGIN" << db.lastError().text();
            return false;
        }
        in_transaction = true;
    }

    QSqlQuery q(db);
    if (!run(q, "SAVEPOINT Dispositivo"))
        return false;
    bool ok = true;
    if (samples > 0) {
        for (Kind kind : Recording_Statements::Tables_Of_Model(device.model)) {
            traceSearch(kind, device.pending_measurements);
            const QString table = Recording_Statements::Table_Name(kind, device.id, month, year);
            const QString create = Recording_Statements::Create_Statement(kind, device.id, month, year);
            for (const QString &statement :
                 Recording_Statements::Inserts(kind, device.id, month, year, device.pending_measurements)) {
                if (!prepareOnTable(db, q, statement, table, create) || !q.exec()) {
                    qDebug().noquote() << failureLine(kind);
                    ok = false;
                    break;
                }
            }
            if (!ok)
                break;
        }
    }
    if (ok && events > 0) {
        const QString statement = Recording_Statements::Event_Insert(device.id);
        if (!prepareOnTable(db, q, statement, Database_Schema::Event_Table(device.id),
                            Database_Schema::Create_Event_Table(device.id))) {
            qDebug().noquote() << "Error 3   Update_Data_DB_Main";
            qDebug().noquote() << statement;
            ok = false;
        }
        for (int i = 0; ok && i < events; ++i) {
            q.bindValue(0, device.pending_events[i]);
            if (!q.exec()) {
                qDebug().noquote() << "Error 3   Update_Data_DB_Main";
                qDebug().noquote() << statement;
                ok = false;
            }
        }
    }
    q.finish();
    if (!ok) {
        run(q, "ROLLBACK TO Dispositivo");
        run(q, "RELEASE Dispositivo");
        return false;
    }
    if (!run(q, "RELEASE Dispositivo")) {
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
        if (db.isOpen())
            db.rollback();
        for (Staged &s : staged) {
            if (s.index < 0 || s.index >= registry.size() || registry[s.index].id != s.id)
                continue;
            Refrigerator_Record &d = registry[s.index];
            d.pending_measurements = s.samples + d.pending_measurements;
            d.pending_events = s.events + d.pending_events;
        }
    }
    staged.clear();
    return ok;
}
