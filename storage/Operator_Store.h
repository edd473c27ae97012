#pragma once

#include "base/Operator_Record.h"

#include <QDateTime>
#include <QString>
#include <QVector>
#include <optional>

class QSqlQuery;

// Table Operators. An operator is never deleted (a trigger refuses it) and a login, once given,
// is never changed nor given again: past records name people by their login.
class Operator_Store {
public:
    static const char *const kRoleOperator; // "operator"
    static const char *const kRoleAdmin;    // "admin"
    static constexpr int kMaxLoginChars = 64;
    static constexpr int kMaxNameChars = 200;
    static constexpr int kMinPasswordChars = 8;

    // The table and its two triggers where missing.
    static void Check_Table(QSqlQuery &query);

    // Every operator, in the order they were added; false when the table cannot be read.
    static bool List(QSqlQuery &query, QVector<Operator_Record> &operators);
    // The operator of this login (logins compare without regard to case).
    static std::optional<Operator_Record> Find(QSqlQuery &query, const QString &login);

    // Inserts `record` (its id and hash ignored) with the hash of `password`; `written` gets the row
    // as stored. False, with the reason, when the row could not be written (a login already given).
    static bool Add(QSqlQuery &query, const Operator_Record &record, const QString &password,
                    Operator_Record *written, QString *error);
    // Name, role and active of the operator `id`; an empty `newPassword` keeps the password.
    static bool Modify(QSqlQuery &query, qint64 id, const QString &fullName, const QString &role, bool active,
                       const QString &newPassword, QString *error);
    // Writes a row as a configuration file carries it: a login not there yet is added, one that is
    // there takes the name, role and active; the hash only when the file carries one.
    static bool Merge(QSqlQuery &query, const Operator_Record &record, const QString &now, QString *error);

    // CREATED_AT's text: ISO 8601 to the second with the UTC offset written out ("+00:00" too).
    static QString Time_Text(const QDateTime &at);
    // A role text the table takes.
    static bool Is_Role(const QString &role);
    // Logins that stand for the program's own signers and cannot be given to an operator.
    static bool Is_Reserved_Login(const QString &login);
};
