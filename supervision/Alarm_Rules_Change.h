#pragma once

#include "base/Alarm_Rule.h"

#include <QString>
#include <QVector>

class QSqlDatabase;
class QSqlQuery;
struct Audit_Row;

// A device's alarm rules as an administrator sets them: stored in one transaction with one
// "alarm rule changed" audit row per compartment whose rule changed, its old and new values in
// words; a rule as stored already writes nothing.
class Alarm_Rules_Change {
public:
    // "on-delay 120 s, cumulative 600 s within 3600 s, deadband 0.5 °C, door grace 60 s, start-up
    // grace 300 s, repeat 10 min, escalate 30 min, own limits yes"
    static QString Audit_Text(const Alarm_Rule &rule);
    // "device 12 "Fridge 1" compartment A"
    static QString Audit_Object(const Alarm_Rule &rule, const QString &deviceName);

    // Stores `rules` (all of one device) inside a transaction it opens and commits on `db`, with
    // `query` on it; rolled back whole, with the reason in `error`, when a row cannot be written.
    // `written` gets the audit rows appended, to be announced after the commit.
    static bool Store(QSqlDatabase &db, QSqlQuery &query, const QVector<Alarm_Rule> &rules,
                      const QString &deviceName, const QString &who, QString *error,
                      QVector<Audit_Row> *written);
};
