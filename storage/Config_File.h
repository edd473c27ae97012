#pragma once

#include "base/Refrigerator_Record.h"
#include "base/Room_Entry.h"
#include "base/Settings_Values.h"

#include <QString>
#include <QVector>

class QIODevice;

// Everything a configuration file carries: the 19 settings, the rooms and the devices'
// configuration (only the configured fields of each record are written and read).
struct Config_Contents {
    Settings_Values settings;
    Admin_Live_Settings admin;
    QVector<Room_Entry> rooms;
    QVector<Refrigerator_Record> devices;
};

// The configuration file: a Qt data stream of version 11 (floats in 4 bytes, big-endian), the
// version marker first, then the settings, the rooms and the devices, field by field.
class Config_File {
public:
    static const char *const kMarker; // "2.6"
    static constexpr int kStreamVersion = 11;

    enum class Read_Result { Ok, Wrong_Version, Damaged };

    // Writes the whole file; false when the device reports an error.
    static bool Write(QIODevice &out, const Config_Contents &contents);

    // Reads the whole file into `contents`, which is touched only when the result is Ok. Damaged:
    // the stream ran short or broke, a count is negative or more than the rest of the file could
    // hold, or a room or device ID appears twice; `why` then says which. A null text is read as
    // an empty one (the tables take no NULL).
    static Read_Result Read(QIODevice &in, Config_Contents &contents, QString *why = nullptr);

    // The admin password a load stores: a hash as it is, a clear value (older files) hashed, and
    // an empty one keeps the current password, so a load never locks the administrator out.
    static QString Password_To_Store(const QString &loaded, const QString &current);
};
