#pragma once

#include <QString>
#include <QVector>

// Which latch of a device's record stands for which alarm, per model: the link between the
// evaluation's latches and the rows of the alarm log.
struct Alarm_Kind {
    enum Suffix { None, A, B, Device, Product };
    int word;        // 1, 2: alarm_latch_1/2; 3: the probe's high/low latches (bit 1 high, 2 low); 4: offline
    quint16 bit;     // the latch bit
    int base;        // the alarm's text (Message_Table base); -1: offline
    int compartment; // 1, 2; 0 the device as a whole
    Suffix suffix;
    bool low; // a low-side alarm: its peak is the lowest value
};

class Alarm_Kinds {
public:
    static constexpr int kProbeWord = 3;
    static constexpr int kOfflineWord = 4;
    // The latches of a model (the offline kind is every model's).
    static const QVector<Alarm_Kind> &Of_Model(int model);
    static const Alarm_Kind &Offline();
    // The kind of a model with this log KIND and compartment, or null.
    static const Alarm_Kind *Find(int model, const QString &kind, int compartment);
    // The latch of a kind in a record's state.
    static bool Latched(int word, quint16 bit, quint16 latch1, quint16 latch2, bool probeHigh, bool probeLow);
    // The temperature-limit alarms, those the on-delay, deadband and graces act on.
    static bool Takes_Rules(const Alarm_Kind &kind);
    // KIND as the log keeps it: the English text without the suffix.
    static QString Log_Kind(const Alarm_Kind &kind);
    // The alarm's text as the evaluation raises it, in `language`.
    static QString Text(const Alarm_Kind &kind, int language);
};
