#pragma once

#include "storage/Config_File.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// The named sections of a version-12 configuration file. A section is one entry here: its name,
// how its payload is made from the contents and how it is read back into them. Adding one takes
// an entry in All() and its member in Config_Contents (and, for its table, a line in
// Config_Tables::Read_Sections and Config_Tables::Replace).
struct Config_Section {
    const char *name;
    // The payload to write.
    QByteArray (*encode)(const Config_Contents &contents);
    // Reads the payload into `contents`; false, with the reason in the language, when it is refused.
    bool (*decode)(const QByteArray &payload, Config_Contents &contents, QString *why, int language);
};

class Config_Sections {
public:
    static const char *const kOperators;  // "operators"
    static const char *const kSettings;   // "settings"
    static const char *const kPublishing; // "publishing"

    // Every section this version writes, in file order.
    static const QVector<Config_Section> &All();
    static const Config_Section *Find(const QString &name);

    // The payloads of the sections kept here.
    static QByteArray Encode_Operators(const QVector<Operator_Record> &operators, bool withPasswords);
    static bool Decode_Operators(const QByteArray &payload, QVector<Operator_Record> *operators, QString *why,
                                 int language);
    static QByteArray Encode_Settings(const QVector<Settings_Row> &rows);
    static bool Decode_Settings(const QByteArray &payload, QVector<Settings_Row> *rows, QString *why,
                                int language);
    // One entry, the row's fields; the values are checked by Config_Check.
    static QByteArray Encode_Publishing(const Publishing_Values &values);
    static bool Decode_Publishing(const QByteArray &payload, Publishing_Values *values, QString *why,
                                  int language);
};
