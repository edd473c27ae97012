#pragma once

#include <QString>
#include <QVector>

// What the questions before removing a room or a device name: the room, its devices and how many
// stored rows of measurements and events go with them.
class Removal_Question {
public:
    struct Device {
        QString name;
        qint64 rows = -1; // -1: the file could not be read
    };
    // "Room: North\nDevices: N1 (120), N2 (0)\nStored rows: 120" in the language.
    static QString Room_Details(int language, const QString &room, const QVector<Device> &devices);
    // "Room: North\nDevice: N1\nStored rows: 120" in the language.
    static QString Device_Details(int language, const QString &room, const Device &device);
};
