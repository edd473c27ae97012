/*
 * Stores whether devices are polled in parallel, and over how many connections, as one row of
 * table Settings. Read passes the row's values to From_Row, which starts from the default mode and
 * takes over only what is usable. Connections_From_Text is the single check on the number's text.
 * Write updates the row and inserts it when there was none.
 */
#include "storage/Polling_Setting.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
// Puts an error of its own in place when the driver reports none, so that a false from Write comes
// with a valid error.
bool failed(QSqlQuery &query, QSqlError *error) {
    if (error)
        *error = query.lastError().isValid()
                     ? query.lastError()
                     : QSqlError(QString(), QStringLiteral("statement failed"), QSqlError::StatementError);
    return false;
}
} // namespace

int Polling_Setting::Connections_From_Text(const QString &text) {
    const QString t = text.trimmed();
    // Three characters at most, so toInt cannot overflow. After trimming, " 12 " gives 12 and
    // "007" gives 7, while "0008" is refused.
    if (t.isEmpty() || t.size() > 3)
        return 0;
    for (const QChar c : t) {
        // Compared with '0' to '9' directly, as QChar::isDigit() would also take digits of other
        // scripts.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    const int n = t.toInt();
    return n >= 1 && n <= Polling_Mode::kMaxConnections ? n : 0;
}

Polling_Mode Polling_Setting::Read(QSqlQuery &query) {
    Polling_Mode mode;
    if (!query.prepare(QStringLiteral("SELECT VALUE_TEXT_1, VALUE_INTEGER_1 FROM Settings WHERE NAME = ?")))
        return mode;
    query.addBindValue(QString::fromLatin1(kName));
    if (!query.exec() || !query.next())
        return mode;
    mode = From_Row(query.value(0).toString(), query.value(1).toLongLong());
    query.finish();
    return mode;
}

// The two values are judged apart: "abc" with 1 gives parallel polling with the default number of
// connections.
Polling_Mode Polling_Setting::From_Row(const QString &text, qint64 integer) {
    Polling_Mode mode;
    mode.parallel = integer == 1;
    if (const int n = Connections_From_Text(text))
        mode.connections = n;
    return mode;
}

bool Polling_Setting::Write(QSqlQuery &query, const Polling_Mode &mode, QSqlError *error) {
    const QString text = QString::number(mode.connections);
    const int on = mode.parallel ? 1 : 0;
    if (!query.prepare(
            QStringLiteral("UPDATE Settings SET VALUE_TEXT_1 = ?, VALUE_INTEGER_1 = ? WHERE NAME = ?")))
        return failed(query, error);
    query.addBindValue(text);
    query.addBindValue(on);
    query.addBindValue(QString::fromLatin1(kName));
    if (!query.exec())
        return failed(query, error);
    if (query.numRowsAffected() > 0)
        return true;
    if (!query.prepare(
            QStringLiteral("INSERT INTO Settings ( NAME,VALUE_TEXT_1,VALUE_INTEGER_1) VALUES ( ?, ?, ? )")))
        return failed(query, error);
    // The name is bound first here but last in the UPDATE, following the order of each statement's
    // placeholders.
    query.addBindValue(QString::fromLatin1(kName));
    query.addBindValue(text);
    query.addBindValue(on);
    return query.exec() || failed(query, error);
}
