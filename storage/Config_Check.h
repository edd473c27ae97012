#pragma once

#include "storage/Config_File.h"

#include <QString>

// The values of a configuration the program can run with: what the admin and device dialogs
// refuse, and what would make the supervision go wrong without a word (a language that shifts
// every text, a model that is never polled, a unit that wraps to another, a device outside every
// room, an ID that cannot name a table, a password hash nobody can match in reasonable time, a
// name with a line break that would split a mail header or a CSV line).
class Config_Check {
public:
    enum Field {
        NONE,
        SITE_NAME,
        LANGUAGE,
        SMTP_PORT,
        CONNECTION_TYPE,
        SMTP_USER,
        RECIPIENT_1,
        RECIPIENT_2,
        RECIPIENT_3,
        ADMIN_PASSWORD,
        ROOM_ID,
        ROOM_NAME,
        DEVICE_ID,
        DEVICE_NAME,
        DEVICE_DESCRIPTION,
        DEVICE_IP,
        DEVICE_ROOM,
        DEVICE_MODEL,
        DEVICE_MB_ADDRESS,
        DEVICE_LIMITS,
        ALARM_RULE,      // index: the rule's position in the file
        PUBLISHING_HOST, // publishing on without a broker
        PUBLISHING_PORT,
        PUBLISHING_TLS,
        PUBLISHING_SITE_ID, // one the publisher would refuse as a topic level
        PUBLISHING_PREFIX,
    };
    struct Result {
        Field field = NONE;
        int index = -1; // position of the room or device, -1 for a setting
        bool Ok() const { return field == NONE; }
    };

    // Room and device IDs name tables and get a successor: 1 to kMaxId.
    static constexpr qint32 kMaxId = 2147483646;

    // The first bad field in file order: the settings, then each room, then each device, then each
    // alarm rule (Alarm_Rule_Check::First_Bad_Rule), then the publishing row.
    static Result First_Bad_Field(const Config_Contents &contents);
    // "Device 2 "Fridge": Model (7)" in the language (0 English, 1 Italian, 2 German).
    static QString Describe(const Result &result, const Config_Contents &contents, int language);

    // A checked configuration as the program keeps it: IP addresses in their plain form (as the
    // device dialogs store them) and a report time never set as its default.
    static void Normalise(Config_Contents &contents);

    // The rules the dialogs share with the file.
    static bool Id_Valid(qint64 id) { return id >= 1 && id <= kMaxId; }
    // A gateway unit: 1 to 247 (a larger one wraps to another unit's byte).
    static bool Mb_Address_Valid(qint64 unit) { return unit >= 1 && unit <= 247; }
    // A PROBE's limits: both finite, low below high. Any other model: finite.
    static bool Limits_Valid(int model, float high, float low);
};
