#pragma once

#include <QHash>
#include <QStringList>

class Device_Registry;

// The service's log of device states: one line when a device's state changes (and its first state
// once it is known), not one per sweep. Devices are told apart by their ID, so a registry rebuilt
// in another order changes nothing.
class Device_State_Log {
public:
    // Lines for every device whose state differs from the one last reported.
    QStringList Changes(const Device_Registry &registry);
    static QString State_Name(int state);

private:
    QHash<int, int> last; // device ID to the state last reported
};
