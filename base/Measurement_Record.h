#pragma once

#include <QDateTime>

// One sample of a device, kept until the writing pass stores it.
struct Measurement_Record {
    float temp_a = 0;
    float temp_b = 0;
    qint32 door_a = 0;
    qint32 door_b = 0;
    QDateTime time;
    bool valid_a = false;
    bool valid_b = false;
};
