#pragma once

#include <QDateTime>
#include <QString>

// The names the export and print dialogs propose, and the extension a typed name lacks.
namespace File_Naming {
// "<device> <kind> <from> - <to>.<extension>", e.g. "Fridge 1 Data 2026-12-21 09.00 - 2026-12-21
// 21.00.csv"; `kind` may be empty. Characters a file name cannot hold, or that would make it a
// path ("/", "\", ":", control characters, a leading dot), become "_".
QString Proposed(const QString &device, const QString &kind, const QDateTime &from, const QDateTime &to,
                 const QString &extension);
// `name` with ".<extension>" added when its last part has no extension of its own and no file
// of that name exists.
QString With_Extension(const QString &name, const QString &extension);
} // namespace File_Naming
