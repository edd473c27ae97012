#pragma once

#include "base/Alarm_Log_Entry.h"

#include <QVector>

class QSqlError;
class QSqlQuery;

// Table Alarm_Log: every alarm raised, with its peak, clearing and acknowledgement. Times are
// ISO 8601 with the UTC offset ("2026-12-21T14:50:31+01:00"), so rows sort and read the same
// whatever zone the reader is in. Writes run inside the caller's transaction.
class Alarm_Log_Store {
public:
    static const char *const kCreate;

    // Writes a new row and sets the entry's id.
    static bool Insert(QSqlQuery &query, Alarm_Log_Entry &entry, QSqlError *error = nullptr);
    // Peak, clearing, acknowledgement, repeats and escalation of a written row.
    static bool Update(QSqlQuery &query, const Alarm_Log_Entry &entry, QSqlError *error = nullptr);
    static bool Read(QSqlQuery &query, qint64 id, Alarm_Log_Entry &entry);
    // Active or unacknowledged alarms, oldest first.
    static QVector<Alarm_Log_Entry> Open(QSqlQuery &query);
    // Alarms raised in [from, to), newest first; `deviceId` 0 for every device.
    static QVector<Alarm_Log_Entry> History(QSqlQuery &query, const QDateTime &from, const QDateTime &to,
                                            qint32 deviceId = 0);

    static QString Time_Text(const QDateTime &time); // empty for a null time
    static QDateTime Parse_Time(const QString &text);
};
