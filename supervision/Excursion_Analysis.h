#pragma once

#include "base/Excursion_Figures.h"

#include <QPair>
#include <QVector>

// The excursion report's figures of one compartment over one period, from its stored samples.
// Each sample stands for the time up to the next one; two samples further apart than kMaxStep
// are a gap, which is not counted as time (the sample before it stands for one kSampleStep).
class Excursion_Analysis {
public:
    static constexpr qint64 kSampleStep = 30;            // seconds between two samples of the record
    static constexpr qint64 kMaxStep = 300;              // longer is a gap
    static constexpr double kActivationEnergy = 83144.0; // ΔH, J/mol
    static constexpr double kGasConstant = 8.3144;       // R, J/(mol K)

    struct Input {
        qint64 from = 0, to = 0; // the period, [from, to)
        qint64 now = 0;          // nothing is expected after now
        bool has_limits = false;
        double low = 0, high = 0;
        // In the order the table stores them; samples up to kMaxStep before `from` carry the value
        // into the period.
        QVector<Excursion_Sample> samples;
        QVector<Excursion_Alarm> alarms; // of this device and compartment
        int chart_columns = 240;
    };

    // Fills every figure of `out` but the device's name, room and compartment.
    static void Analyse(const Input &in, Compartment_Figures &out);

    // Mean kinetic temperature (°C) of (seconds, °C) pairs; NaN without any time.
    static double Mkt(const QVector<QPair<double, double>> &weighted);
};
