#pragma once

#include <QString>
#include <QStringList>

// The main window's texts: each message is three consecutive entries (English, Italian, German),
// addressed by the index of its English entry.
class Message_Table {
public:
    static constexpr int kSize = 270;
    // Entry base + language; an index outside the table or a gap gives an empty text.
    static QString text(int base, int language_index);
    static const QStringList &entries();
    // Messages used by name elsewhere.
    enum Base {
        PLEASE_WAIT = 0,
        LOADING_DEVICE = 15,
        CREATING_VECTOR_CONNECTION = 18,
        TEMPERATURE = 33,
        COMPARTMENT = 75,
        DEVICE = 81,
        PRODUCT = 84,
        ALARM_PROBE_HIGH = 123,
        ALARM_PROBE_LOW = 126,
        ALARM_HIGH_TEMPERATURE = 129,
        ALARM_LOW_TEMPERATURE = 132,
        ALARM_MAINS_FAILURE = 135,
        ALARM_OPEN_DOOR = 138,
        ALARM_COMPRESSOR_USE = 141,
        ALARM_DEFROST_TIMEOUT = 144,
        ALARM_HIGH_CONDENSER = 147,
        ALARM_LOW_EVAPORATION = 150,
        ALARM_FAILURE_PROBE_S1 = 153,
        ALARM_FAILURE_PROBE_S2 = 156,
        ALARM_FAILURE_PROBE_S3 = 159,
        ALARM_HIGH_TEMP_BLACKOUT = 162,
        ALARM_HIGH_TEMP_OPEN_DOOR = 165,
        ALARM_OVERHEATING = 168,
        ALARM_FREEZING = 171,
        PRODUCT_2 = 174,
        STARTING_THREAD_2 = 198,
        STARTING_THREAD_1 = 201,
        PROGRAM_ALREADY_RUNNING = 255,
        DEVICE_OFF = 258,
        PRINT_RANGE_TOO_LARGE = 261,
        CONNECTION_LOST = 264,
        CONNECTION_RESTORED = 267,
    };
};
