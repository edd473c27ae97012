#pragma once

#include "base/Alarm_Rule.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// The alarm rules' section of a configuration file: a Qt data stream (version 11, big-endian)
// holding its own format number, the number of rules, then each rule field by field.
class Alarm_Rules_Section {
public:
    static const char *const kName; // "alarm rules"
    static constexpr quint8 kFormat = 1;
    // Two compartments for each device a file may carry.
    static constexpr int kMaxRules = 2 * 10000;

    static QByteArray Encode(const QVector<Alarm_Rule> &rules);
    // Reads a section into `rules`, touched only on success. Refused (false, `why` in the language:
    // 0 English, 1 Italian, 2 German) when the payload runs short or has bytes left over, its
    // format is unknown, the count cannot be right, a compartment is not 1 or 2, or a device's
    // compartment appears twice. The values themselves are checked by Alarm_Rule_Check.
    static bool Decode(const QByteArray &payload, QVector<Alarm_Rule> *rules, QString *why = nullptr,
                       int language = 0);
};
