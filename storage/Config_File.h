#pragma once

#include "base/Alarm_Rule.h"
#include "base/Operator_Record.h"
#include "base/Publishing_Values.h"
#include "base/Refrigerator_Record.h"
#include "base/Room_Entry.h"
#include "base/Settings_Row.h"
#include "base/Settings_Values.h"

#include <QSet>
#include <QString>
#include <QVector>

class QIODevice;

// Everything a configuration file carries: the 19 settings, the rooms and the devices'
// configuration (only the configured fields of each record are written and read), then the named
// sections (Config_Sections says which and how each is written).
struct Config_Contents {
    Settings_Values settings;
    Admin_Live_Settings admin;
    QVector<Room_Entry> rooms;
    QVector<Refrigerator_Record> devices;

    // The sections a read file carried, by name: a table whose section was not in the file (a
    // version-11 file has none) keeps its contents at a load.
    QSet<QString> sections;
    // Operators; their hashes are written only with `operator_passwords`, else left empty.
    QVector<Operator_Record> operators;
    bool operator_passwords = false;
    // Every Settings row beyond the 19 keys above, by name.
    QVector<Settings_Row> extra_settings;
    QVector<Alarm_Rule> alarm_rules;
    // The one row of Publishing_Settings, its password as the SMTP password is carried.
    Publishing_Values publishing;
};

// The configuration file: a Qt data stream of version 11 (floats in 4 bytes, big-endian), the
// version marker first, then the settings, the rooms and the devices, field by field. After the
// devices, version 12 writes the text "12", the number of sections and each section as its name
// (text) and payload (byte array); a reader skips a section it does not know, so a later
// version's extra section does not break a load. What Save writes ends with a trailer: the text
// "SHA-256" and the 32-byte SHA-256 of every byte before it (as a byte array), so a damaged file
// is told from a good one. Files of version 11 (no sections, with or without trailer) still load.
class Config_File {
public:
    static const char *const kMarker;         // "2.6"
    static const char *const kSectionsMarker; // "12"
    static const char *const kTrailerMarker;  // "SHA-256"
    static constexpr int kStreamVersion = 11;
    // Beyond these a file is refused before anything of it is held in memory.
    static constexpr int kMaxEntries = 10000;   // rooms, devices, operators, settings rows
    static constexpr int kMaxTextChars = 10000; // any text
    static constexpr int kMaxSections = 1000;

    enum class Read_Result { Ok, Wrong_Version, Damaged };

    // The whole file, trailer included.
    static QByteArray Encode(const Config_Contents &contents);
    // Writes the whole file; false when the device did not take all of it.
    static bool Write(QIODevice &out, const Config_Contents &contents);

    // Reads the whole file into `contents`, which is touched only when the result is Ok. Damaged:
    // the stream ran short or broke, a count is negative, above kMaxEntries or more than the rest
    // of the file could hold, a text is longer than kMaxTextChars, a room or device ID appears
    // twice, something other than the trailer follows the devices, or the trailer's hash does not
    // match, the sections are not as written above (a count or size that cannot be right, a name
    // twice, no trailer after them) or a known section's payload is refused; `why` then says which,
    // in the language (0 English, 1 Italian, 2 German). A file without trailer (saved by an older
    // version) is read as it is. A null text is read as an empty one (the tables take no NULL).
    // `in` must be seekable.
    static Read_Result Read(QIODevice &in, Config_Contents &contents, QString *why = nullptr,
                            int language = 0);

    // Saves to `path`: written into a temporary file beside it, every write, the flush and the
    // sync to disk checked, then renamed over it; a save that cannot be completed leaves an older
    // file exactly as it was. The file is made private to its owner where the file system allows
    // it (`madePrivate` says whether it was). False, with the reason, when nothing was saved;
    // `opened` says whether the file could be opened at all.
    static bool Save(const QString &path, const Config_Contents &contents, bool *madePrivate, bool *opened,
                     QString *error);

    // The name a save writes to: the typed one, with ".cfg" added when it has no suffix (the load
    // dialog's first filter shows only such files).
    static QString Save_Name(const QString &typed);

    // The admin password a load stores: a hash as it is, a clear value (older files) hashed, and
    // an empty one keeps the current password, so a load never locks the administrator out.
    static QString Password_To_Store(const QString &loaded, const QString &current);
};
