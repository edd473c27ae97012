#pragma once

#include "base/Alarm_Rule.h"

#include <QVector>

class QSqlError;
class QSqlQuery;

// Table Alarm_Rules: one row per device and compartment. A missing row reads as every value 0.
// Writes run inside the caller's transaction.
class Alarm_Rules_Store {
public:
    static const char *const kCreate;

    static Alarm_Rule Load(QSqlQuery &query, qint32 deviceId, int compartment);
    static QVector<Alarm_Rule> Load_All(QSqlQuery &query);
    // Inserts or replaces the row of the rule's device and compartment.
    static bool Save(QSqlQuery &query, const Alarm_Rule &rule, QSqlError *error = nullptr);
    // Both compartments' rows of a removed device.
    static bool Remove_Device(QSqlQuery &query, qint32 deviceId, QSqlError *error = nullptr);
};
