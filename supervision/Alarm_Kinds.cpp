/*
 * Keeps one table per model that ties each latch bit to its alarm text, compartment and suffix,
 * and answers questions about its rows. Of_Model hands out the tables, and Find searches them for
 * the row behind a log entry's KIND and compartment. Latched, Log_Kind and Text then work on the
 * fields of a row. Log_Kind takes its text in language 0 whatever language the mails use, so
 * entries still match after a change of language.
 */
#include "supervision/Alarm_Kinds.h"

#include "base/Message_Table.h"

namespace {
using MT = Message_Table;
using K = Alarm_Kind;

// Compartment A's equipment alarms, as the single-compartment and blood-bank controllers latch them.
void equipmentA(QVector<K> &v) {
    // These rows are appended to the caller's own. They carry compartment 1 and no suffix, so
    // their texts name no compartment.
    v += {{1, 0x0080, MT::ALARM_COMPRESSOR_USE, 1, K::None, false},
          {1, 0x0200, MT::ALARM_DEFROST_TIMEOUT, 1, K::None, false},
          {1, 0x0800, MT::ALARM_HIGH_CONDENSER, 1, K::None, false},
          {1, 0x2000, MT::ALARM_LOW_EVAPORATION, 1, K::None, false},
          {2, 0x0001, MT::ALARM_FAILURE_PROBE_S1, 1, K::None, false},
          {2, 0x0002, MT::ALARM_FAILURE_PROBE_S2, 1, K::None, false},
          {2, 0x0004, MT::ALARM_FAILURE_PROBE_S3, 1, K::None, false},
          {2, 0x0040, MT::ALARM_OVERHEATING, 1, K::None, false},
          {2, 0x0100, MT::ALARM_FREEZING, 1, K::None, false}};
}

// Mains failure has compartment 0 because it concerns the whole device, so Find must be asked with
// 0 for it, while every other row here needs 1.
QVector<K> standard() {
    QVector<K> v = {{1, 0x0001, MT::ALARM_OPEN_DOOR, 1, K::None, false},
                    {1, 0x0008, MT::ALARM_HIGH_TEMPERATURE, 1, K::None, false},
                    {1, 0x0020, MT::ALARM_LOW_TEMPERATURE, 1, K::None, true},
                    {2, 0x0400, MT::ALARM_HIGH_TEMP_BLACKOUT, 1, K::None, false},
                    {2, 0x1000, MT::ALARM_HIGH_TEMP_OPEN_DOOR, 1, K::None, false},
                    {2, 0x4000, MT::DEVICE_OFF, 1, K::None, false},
                    {1, 0x0004, MT::ALARM_MAINS_FAILURE, 0, K::None, false}};
    equipmentA(v);
    return v;
}

// Each text that exists for both compartments has two rows with separate bits. Compartment and
// suffix must agree, 1 with A and 2 with B, because Find goes by the number and the reader sees
// the letter.
QVector<K> combined() {
    QVector<K> v = {{1, 0x0001, MT::ALARM_OPEN_DOOR, 1, K::A, false},
                    {1, 0x0002, MT::ALARM_OPEN_DOOR, 2, K::B, false},
                    {1, 0x0008, MT::ALARM_HIGH_TEMPERATURE, 1, K::A, false},
                    {1, 0x0020, MT::ALARM_LOW_TEMPERATURE, 1, K::A, true},
                    {2, 0x0400, MT::ALARM_HIGH_TEMP_BLACKOUT, 1, K::A, false},
                    {2, 0x1000, MT::ALARM_HIGH_TEMP_OPEN_DOOR, 1, K::A, false},
                    {1, 0x0010, MT::ALARM_HIGH_TEMPERATURE, 2, K::B, false},
                    {1, 0x0040, MT::ALARM_LOW_TEMPERATURE, 2, K::B, true},
                    {2, 0x0800, MT::ALARM_HIGH_TEMP_BLACKOUT, 2, K::B, false},
                    {2, 0x2000, MT::ALARM_HIGH_TEMP_OPEN_DOOR, 2, K::B, false},
                    {2, 0x4000, MT::DEVICE_OFF, 1, K::A, false},
                    {2, 0x8000, MT::DEVICE_OFF, 2, K::B, false},
                    {1, 0x0004, MT::ALARM_MAINS_FAILURE, 0, K::None, false}};
    // Bits of the same alarm in A and B. The distance between them differs, one place for the
    // compressor (0x0080, 0x0100) but three for the probes (0x0001, 0x0008), so B's bit cannot be
    // worked out from A's.
    const struct {
        int word;
        quint16 a, b;
        int base;
    } pairs[] = {
        {1, 0x0080, 0x0100, MT::ALARM_COMPRESSOR_USE},   {1, 0x0200, 0x0400, MT::ALARM_DEFROST_TIMEOUT},
        {1, 0x0800, 0x1000, MT::ALARM_HIGH_CONDENSER},   {1, 0x2000, 0x4000, MT::ALARM_LOW_EVAPORATION},
        {2, 0x0040, 0x0080, MT::ALARM_OVERHEATING},      {2, 0x0100, 0x0200, MT::ALARM_FREEZING},
        {2, 0x0001, 0x0008, MT::ALARM_FAILURE_PROBE_S1}, {2, 0x0002, 0x0010, MT::ALARM_FAILURE_PROBE_S2},
        {2, 0x0004, 0x0020, MT::ALARM_FAILURE_PROBE_S3}};
    // Nine pairs give 18 rows, which with the 13 above make 31, one for each bit used in the two
    // latch words.
    for (const auto &p : pairs)
        v += {{p.word, p.a, p.base, 1, K::A, false}, {p.word, p.b, p.base, 2, K::B, false}};
    return v;
}

// Compartment 2 stands for the product here, not for a second cabinet. Device and product rows
// share a base text and so a log KIND: bits 0x0008 and 0x0010 are both high temperature, and only
// the compartment tells them apart. DEVICE_OFF has compartment 0, unlike in the standard table.
QVector<K> bloodBank() {
    QVector<K> v = {{1, 0x0001, MT::ALARM_OPEN_DOOR, 1, K::None, false},
                    {2, 0x4000, MT::DEVICE_OFF, 0, K::None, false},
                    {1, 0x0004, MT::ALARM_MAINS_FAILURE, 0, K::None, false},
                    {1, 0x0008, MT::ALARM_HIGH_TEMPERATURE, 1, K::Device, false},
                    {1, 0x0020, MT::ALARM_LOW_TEMPERATURE, 1, K::Device, true},
                    {2, 0x0400, MT::ALARM_HIGH_TEMP_BLACKOUT, 1, K::Device, false},
                    {2, 0x1000, MT::ALARM_HIGH_TEMP_OPEN_DOOR, 1, K::Device, false},
                    {1, 0x0010, MT::ALARM_HIGH_TEMPERATURE, 2, K::Product, false},
                    {1, 0x0040, MT::ALARM_LOW_TEMPERATURE, 2, K::Product, true},
                    {2, 0x0800, MT::ALARM_HIGH_TEMP_BLACKOUT, 2, K::Product, false},
                    {2, 0x2000, MT::ALARM_HIGH_TEMP_OPEN_DOOR, 2, K::Product, false}};
    equipmentA(v);
    return v;
}

// The bits are those of the latches and match the standard table's. They are not the positions in
// the unit's status word, where the rules gate reads high temperature from bit 2.
QVector<K> gateway() {
    return {{1, 0x0008, MT::ALARM_HIGH_TEMPERATURE, 1, K::None, false},
            {1, 0x0020, MT::ALARM_LOW_TEMPERATURE, 1, K::None, true},
            {1, 0x0004, MT::ALARM_MAINS_FAILURE, 0, K::None, false},
            {1, 0x0001, MT::ALARM_OPEN_DOOR, 1, K::None, false},
            {1, 0x0080, MT::ALARM_COMPRESSOR_USE, 1, K::None, false},
            {1, 0x0200, MT::ALARM_DEFROST_TIMEOUT, 1, K::None, false},
            {1, 0x0800, MT::ALARM_HIGH_CONDENSER, 1, K::None, false},
            {1, 0x2000, MT::ALARM_LOW_EVAPORATION, 1, K::None, false},
            {2, 0x0001, MT::ALARM_FAILURE_PROBE_S1, 1, K::None, false},
            {2, 0x0002, MT::ALARM_FAILURE_PROBE_S2, 1, K::None, false},
            {2, 0x0004, MT::ALARM_FAILURE_PROBE_S3, 1, K::None, false}};
}

// A probe has no latch word: these bits only tell Latched which of its two flags to return.
QVector<K> probe() {
    return {{Alarm_Kinds::kProbeWord, 0x0001, MT::ALARM_PROBE_HIGH, 1, K::None, false},
            {Alarm_Kinds::kProbeWord, 0x0002, MT::ALARM_PROBE_LOW, 1, K::None, true}};
}
} // namespace

// The tables are built at the first call and live until the program ends, so references and
// pointers to their rows stay valid.
const QVector<Alarm_Kind> &Alarm_Kinds::Of_Model(int model) {
    static const QVector<K> tables[5] = {standard(), combined(), bloodBank(), gateway(), probe()};
    // The model number is the index, so the order of the tables must follow the model constants. A
    // number outside 0 to 4 gets the standard table.
    return tables[model >= 0 && model < 5 ? model : 0];
}

// The base of -1 is no message number. Log_Kind and Text check for it before they ask
// Message_Table.
const Alarm_Kind &Alarm_Kinds::Offline() {
    static const K offline{kOfflineWord, 0x0001, -1, 0, K::None, false};
    return offline;
}

const Alarm_Kind *Alarm_Kinds::Find(int model, const QString &kind, int compartment) {
    // Offline is in no model's table, so it is tested first, and it matches whatever compartment
    // the entry has.
    if (kind == Log_Kind(Offline()))
        return &Offline();
    for (const K &k : Of_Model(model)) {
        if (k.compartment == compartment && Log_Kind(k) == kind)
            return &k;
    }
    // A KIND that this model does not have ends here, so callers must be ready for null.
    return nullptr;
}

// The state comes in as plain values, so the same test serves a stored record and a freshly
// evaluated one.
bool Alarm_Kinds::Latched(int word, quint16 bit, quint16 latch1, quint16 latch2, bool probeHigh,
                          bool probeLow) {
    switch (word) {
    case 1:
        return latch1 & bit;
    case 2:
        return latch2 & bit;
    case kProbeWord:
        // Any bit other than 0x0001 reads the low flag.
        return bit == 0x0001 ? probeHigh : probeLow;
    default:
        // The offline word ends here too: being offline is not held in these latches, so the
        // answer is false.
        return false;
    }
}

// The blackout and open-door high temperature alarms are left out although they concern
// temperature too, so the rules do not act on them.
bool Alarm_Kinds::Takes_Rules(const Alarm_Kind &k) {
    return k.base == MT::ALARM_HIGH_TEMPERATURE || k.base == MT::ALARM_LOW_TEMPERATURE ||
           k.base == MT::ALARM_PROBE_HIGH || k.base == MT::ALARM_PROBE_LOW;
}

QString Alarm_Kinds::Log_Kind(const Alarm_Kind &k) {
    return k.base < 0 ? QStringLiteral("OFFLINE") : Message_Table::text(k.base, 0);
}

QString Alarm_Kinds::Text(const Alarm_Kind &k, int language) {
    if (k.base < 0)
        return QStringLiteral("OFFLINE");
    const QString text = Message_Table::text(k.base, language);
    // The suffix is added after translation. On a combined device, bit 0x0002 of word 1 gives the
    // open door text followed by " B".
    switch (k.suffix) {
    case K::A:
        return text + QStringLiteral(" A");
    case K::B:
        return text + QStringLiteral(" B");
    case K::Device:
        return text + QStringLiteral(" ") + Message_Table::text(Message_Table::DEVICE, language);
    case K::Product:
        return text + QStringLiteral(" ") + Message_Table::text(Message_Table::PRODUCT_2, language);
    case K::None:
        break;
    }
    return text;
}
