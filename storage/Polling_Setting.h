#pragma once

#include "base/Polling_Mode.h"

#include <QString>

class QSqlError;
class QSqlQuery;

// The row PARALLEL_POLLING of table Settings: VALUE_INTEGER_1 0 or 1, VALUE_TEXT_1 the number of
// connections allowed at once, as digits. A database without the row polls as before (off).
namespace Polling_Setting {
constexpr const char *kName = "PARALLEL_POLLING";

// The row as stored; a missing row, or one that cannot be read, reads as off with the default
// number of connections, and an unusable number as the default.
Polling_Mode Read(QSqlQuery &query);
// The row's two values as the mode they stand for (the same rules as Read).
Polling_Mode From_Row(const QString &text, qint64 integer);
// Updates the row, or adds it where missing; false, with the driver's error, when a statement
// does not run (the caller's transaction is then to be rolled back).
bool Write(QSqlQuery &query, const Polling_Mode &mode, QSqlError *error = nullptr);
// The number of connections typed: digits only, 1 to kMaxConnections; else 0.
int Connections_From_Text(const QString &text);
} // namespace Polling_Setting
