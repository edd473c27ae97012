#pragma once

#include <QString>

class QSqlError;

// The texts that saving and loading a configuration show, in the language (0 English,
// 1 Italian, 2 German).
namespace Config_Messages {
// The load refused as damaged, with the reason.
QString Damaged(const QString &why, int language);
// The load refused for a value, naming the field.
QString Refused(const QString &field, int language);
// Added to the load question: what the load replaces and erases.
// A negative count of rows: they could not be counted.
QString Load_Consequences(int rooms, int devices, qint64 historyRows, int language);
// The save went through but the file could not be made private to its owner.
QString Saved_Title(int language);
QString Saved_Not_Private(const QString &path, int language);
// The save went through but a load would refuse the file, for the field named.
QString Saved_But_Refused(const QString &field, int language);
// Added to a failed save's reason.
QString Older_File_Kept(int language);
// Added to the database warning when another program holds the database.
QString Database_Busy(int language);
// What the database warning says of a failed settings write: the driver's text, and that the
// database is busy when another connection holds it.
QString Database_Failure(const QSqlError &error, int language);
} // namespace Config_Messages
