/*
 * Turns a device registry into log lines for the states that changed since the previous call.
 * Changes looks up each record's status in the map kept from that call, words a difference through
 * State_Name, and then replaces the map with the states just read.
 */
#include "supervision/Device_State_Log.h"

#include "base/Device_Registry.h"

QString Device_State_Log::State_Name(int state) {
    switch (state) {
    case STATE_NOT_CONNECTED:
        return QStringLiteral("not connected");
    case STATE_NORMAL:
        return QStringLiteral("normal");
    case STATE_ALARM:
        return QStringLiteral("ALARM");
    case STATE_OFF:
        return QStringLiteral("off");
    default:
        return QStringLiteral("state %1").arg(state);
    }
}

QStringList Device_State_Log::Changes(const Device_Registry &registry) {
    QStringList lines;
    QHash<int, int> now;
    for (int i = 0; i < registry.size(); ++i) {
        const Refrigerator_Record &d = registry[i];
        now.insert(d.id, d.status);
        const auto before = last.constFind(d.id);
        // A device without an entry falls through and is reported too, without the "was" part.
        if (before != last.constEnd() && *before == d.status)
            continue;
        QString line = QStringLiteral("device %1 \"%2\" (%3): %4")
                           .arg(d.id)
                           .arg(d.name, d.ip_address, State_Name(d.status));
        if (before != last.constEnd())
            line += QStringLiteral(", was %1").arg(State_Name(*before));
        lines << line;
    }
    last = now; // a device removed from the site is forgotten
    return lines;
}
