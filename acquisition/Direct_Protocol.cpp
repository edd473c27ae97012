/*
 * Builds the read request for each of a sweep's three steps, checks the reply against the same
 * step, and stores or invalidates a fixed selection of its registers under their absolute numbers.
 * The step ties base, count and offsets together, so one reply must go through with one step.
 */
#include "acquisition/Direct_Protocol.h"

#include "acquisition/Modbus_Frame.h"

namespace Direct_Protocol {

int Block_Base(int step) {
    switch (step) {
    case 1:
        return 3000;
    case 2:
        return 1999;
    default:
        return 999;
    }
}

int Register_Count(int step) {
    return step == 1 ? 41 : 80;
}

QByteArray Request(int step) {
    return Modbus_Frame::Read_Request(kUnit, quint16(Block_Base(step)), quint16(Register_Count(step)));
}

// Keep reads these offsets without a bounds check, so each must stay below Register_Count: the
// largest are 40 of 41 and 79 of 80.
const QVector<int> &Kept_Offsets(int step) {
    static const QVector<int> extended{0, 1, 2, 3, 4, 5, 14, 16, 18, 20, 26, 36, 38, 39, 40};
    static const QVector<int> compartment{0,  4,  8,  9,  24, 26, 34, 38, 39, 40,
                                          43, 44, 45, 53, 55, 56, 57, 76, 79};
    return step == 1 ? extended : compartment;
}

bool Check_Reply(const QByteArray &reply, int step) {
    return Modbus_Frame::Has_Unit_And_Function(reply, kUnit) &&
           Modbus_Frame::Holds_Registers(reply, Register_Count(step));
}

void Keep(const QByteArray &reply, int step, Direct_Words &words) {
    const int base = Block_Base(step);
    // In step 2, offset 79 is stored as register 1999 + 79 = 2078.
    for (int k : Kept_Offsets(step))
        words.set(base + k, Modbus_Frame::Register(reply, k));
}

void Invalidate(int step, Direct_Words &words) {
    const int base = Block_Base(step);
    for (int k : Kept_Offsets(step))
        words.set(base + k, Direct_Words::kInvalid);
}

} // namespace Direct_Protocol
