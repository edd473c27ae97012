#pragma once

#include "base/Alarm_Rule.h"
#include "base/Direct_Words.h"
#include "base/Refrigerator_Record.h"
#include "supervision/Alarm_Evaluation.h"
#include "supervision/Limit_Rule.h"

#include <QHash>
#include <QVector>

// The alarm rules between a worker's result and its evaluation. The temperature-limit alarms of
// each compartment (the controllers' high and low temperature words, the gateway units' high and
// low bits, the probe's own limits) go through a Limit_Rule each; what the rules decide is written
// back into the values handed to Alarm_Evaluation, so the states, latches, texts and mails follow
// from one place. With every rule at 0 the values come out as they went in.
class Alarm_Rules_Gate {
public:
    struct Probe_Decision {
        bool high = false;
        bool low = false;
    };

    void Set_Rules(const QVector<Alarm_Rule> &rules);
    // The rule of a device's compartment (1 or 2); every value 0 without a row.
    Alarm_Rule Rule(qint32 deviceId, int compartment) const;
    // The monitoring starts: the start-up grace runs from here; every device's count starts again.
    void Start(qint64 now);
    // A temperature alarm read back active at start-up (compartment 1 or 2, the high or the low
    // limit): it stands from the first reading on, without a new delay or grace.
    void Resume_Active(qint32 deviceId, int compartment, bool high);
    // The device did not answer: its next answer starts the start-up grace again.
    void Lost(qint32 deviceId);
    // A device removed or rebuilt: its counts go.
    void Forget(qint32 deviceId) { devices.remove(deviceId); }

    // A direct controller's words with the rules applied; `choice` is the register set in use
    // before this reading (it is not changed here).
    Direct_Words Direct(const Refrigerator_Record &record, const Direct_Words &words, Register_Set choice,
                        qint64 now);
    Gateway_Values Gateway(const Refrigerator_Record &record, const Gateway_Values &values, qint64 now);
    // `raw_value` as the probe reports it (tenths of a degree).
    Probe_Decision Probe(const Refrigerator_Record &record, float raw_value, qint64 now);

private:
    struct Compartment {
        Limit_Rule high, low;
        bool door_open = false;
        qint64 door_opened_at = std::numeric_limits<qint64>::min() / 2;
    };
    struct Device {
        Compartment c[2];
        qint64 online_since = 0;
        bool lost = false;
    };
    struct Limit_Input {
        bool known = true; // false: this limit is not evaluated by this reading
        bool past = false;
        bool has_value = false;
        float value = 0, limit = 0;
    };
    Device &State(qint32 deviceId, qint64 now);
    // Door state of a compartment at this reading (for its grace).
    void Door(Compartment &c, bool open, qint64 now);
    qint64 Grace_Until(const Device &d, const Compartment &c, const Alarm_Rule &rule) const;
    bool Feed(Device &d, int compartment, qint32 deviceId, Limit_Rule::Side side, const Limit_Input &in,
              qint64 now);

    QHash<quint64, Alarm_Rule> rules;
    QHash<qint32, Device> devices;
    qint64 started_at = 0;
};
