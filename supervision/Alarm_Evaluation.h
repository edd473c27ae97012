#pragma once

#include "base/Direct_Words.h"
#include "base/Refrigerator_Record.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// Which registers a direct controller's temperatures and limits come from. One choice is shared
// by all direct devices: the last STANDARD or COMBINED device that reported compartment A on made it.
enum class Register_Set {
    None,     // nobody has chosen yet: A-block limits, set-dependent alarms not evaluated
    A_Block,  // word 3000 read 0xFFFF: the extended block is not there
    Extended, // registers 3000..3040
};

// What a handler knows besides the device's own values.
struct Evaluation_Context {
    int language_index = 0;
    QString room_name;     // empty when the device's room is unknown
    QDateTime sample_time; // the cycle's current tick time
};

// The gateway device's decoded values.
struct Gateway_Values {
    float setpoint = 0;
    float temperature = 0;
    quint16 word_9 = 0;  // probe failure bits
    quint16 word_10 = 0; // alarm bits
    quint16 word_11 = 0; // status bits
};

struct Evaluation_Result {
    Refrigerator_Record record; // the updated copy, to be stored back; its chart series are untouched
    Measurement_Record sample;  // the new sample, already among the record's pending measurements
    bool chart_a = false;       // the sample belongs in the chart series of compartment A
    bool chart_b = false;       // ... and of compartment B
    QStringList new_alarms;     // texts raised by this evaluation, in order
    QStringList mail_texts;     // summary line followed by the raised texts; empty when none
};

struct Offline_Result {
    Refrigerator_Record record;
    bool seen = true;       // new value of the device's seen flag
    bool queued = false;    // an offline text was queued
    QStringList mail_texts; // the offline line when queued
};

// Turns one worker result into the device's new live state, latches and texts. Values in, values
// out: the caller stores the result's record back (by move) and then appends the sample to the
// chart series with Append_To_Chart, so that a reading never copies a series.
class Alarm_Evaluation {
public:
    // STANDARD, COMBINED and BLOOD BANK devices; `choice` is read and, for the first two, updated.
    static Evaluation_Result Direct(const Refrigerator_Record &record, const Direct_Words &words,
                                    Register_Set &choice, const Evaluation_Context &context);
    static Evaluation_Result Gateway(const Refrigerator_Record &record, const Gateway_Values &values,
                                     const Evaluation_Context &context);
    // `raw_value` is the probe's signed register in tenths of a degree.
    static Evaluation_Result Probe(const Refrigerator_Record &record, float raw_value,
                                   const Evaluation_Context &context);
    // The same with the alarms decided elsewhere (the alarm rules): past the high, the low limit.
    static Evaluation_Result Probe(const Refrigerator_Record &record, float raw_value,
                                   const Evaluation_Context &context, bool high, bool low);

    // A failed sweep: the device is not connected; after more than 599 s without an answer one
    // offline text per outage is queued while `send_offline_email` is on.
    static Offline_Result Offline(const Refrigerator_Record &record, bool seen, qint64 last_contact_secs,
                                  qint64 now_secs, bool send_offline_email,
                                  const Evaluation_Context &context);

    // Appends the result's sample to the record's chart series, as the result says.
    static void Append_To_Chart(Refrigerator_Record &record, const Evaluation_Result &result);

    // "Room: <room> - Refrigerator: <name>" in the context's language, without the header.
    static QString Device_Line(const Refrigerator_Record &record, const Evaluation_Context &context);
    static constexpr qint64 kOfflineSeconds = 599;
};
