#pragma once

#include "base/Excursion_Figures.h"

#include <QString>
#include <QVector>

#include <atomic>

struct sqlite3;

// What the excursion report reads from a site's database, on a read-only connection of its own,
// so that it may run on any thread while the program records on its own connection.
class Excursion_History {
public:
    struct Device {
        int id = 0;
        QString name, room_name;
        int model = 0;
        float high_limit = 0, low_limit = 0; // the limits stored with the device
    };

    explicit Excursion_History(const QString &databasePath);
    ~Excursion_History();
    Excursion_History(const Excursion_History &) = delete;
    Excursion_History &operator=(const Excursion_History &) = delete;

    bool Is_Open() const { return handle != nullptr; }
    QString Error() const { return error; }

    // Every device of table Refrigerator in database order, with its room's name.
    bool Devices(QVector<Device> &out);
    // The site's name (setting NOME_CENTRALE), empty when there is none.
    QString Site_Name();
    // The site's language (setting LANGUAGE: 0 English, 1 Italian, 2 German); English when there is
    // none or it is out of range.
    int Language();

    // The compartment's samples dated in [from, to) in the order each month's table stores them,
    // month after month; the months without a table are skipped. False when cancelled, or when
    // a table could not be read to its end (Error says why).
    bool Samples(int deviceId, int compartment, qint64 from, qint64 to, QVector<Excursion_Sample> &out,
                 const std::atomic<bool> *cancel = nullptr);
    // The alarms of the alarm log for the device and compartment that were active in [from, to);
    // none when the site has no alarm log yet.
    QVector<Excursion_Alarm> Alarms(int deviceId, int compartment, qint64 from, qint64 to);

private:
    bool Table_Exists(const QString &name);

    sqlite3 *handle = nullptr;
    QString error;
};
