#pragma once

#include "storage/Recording_Pass.h"

#include <QDate>
#include <QObject>
#include <QTimer>

struct Site_State;
class Site_Database;

// Drives one writing pass: one device per tick of its own timer (150 ms apart), so the main
// thread's loop runs between devices. Views only show it (Started, Progress, Finished).
class Writing_Pass_Driver : public QObject {
    Q_OBJECT
public:
    Writing_Pass_Driver(Site_State &site, Site_Database &database, QObject *parent = nullptr);

    Recording_Pass pass; // the pass under way, or the last one

    // Starts a pass over every device; a month change's pass empties `monthToEmpty` first.
    void Start(const QDate &monthToEmpty = QDate());
    // Writes device `index` and asks for the next tick.
    void Write_Device(int index);
    // The process quits without the orderly close: everything pending at once, no box, no ticks.
    void Write_Now();
    int Device_Count() const { return device_count; }

signals:
    void Started(int language, int devices);
    void Progress(int percent);
    void Finished();
    // After the last device: whether something could not be stored, and the text that says so.
    void Outcome(bool failed, QString text);

private:
    void Tick();
    void Write(int index);
    void Show_Outcome();

    Site_State &site;
    Site_Database &database;
    QTimer timer;
    int next_device = 0;
    int device_count = 0;
};
