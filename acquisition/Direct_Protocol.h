#pragma once

#include "base/Direct_Words.h"

#include <QByteArray>
#include <QVector>

// Requests and replies of a directly reached controller: unit 1, three blocks per sweep
// (3000 x 41, 1999 x 80, 999 x 80), a fixed selection of raw words kept from each.
namespace Direct_Protocol {
constexpr int kSteps = 3;
constexpr quint8 kUnit = 0x01;

// First register of the block read in step 1..3.
int Block_Base(int step);
// Registers asked for in step 1..3 (41, 80, 80).
int Register_Count(int step);
// Frame of step 1..3.
QByteArray Request(int step);
// Offsets within the block of the registers kept in this step (15 in step 1, 19 in steps 2, 3).
const QVector<int> &Kept_Offsets(int step);
// Unit 1, function 3, a byte count of twice the step's register count and exactly that many bytes.
bool Check_Reply(const QByteArray &reply, int step);
// Stores the kept words of a checked reply.
void Keep(const QByteArray &reply, int step, Direct_Words &words);
// Marks every kept word of the step invalid (0xFFFF).
void Invalidate(int step, Direct_Words &words);
} // namespace Direct_Protocol
