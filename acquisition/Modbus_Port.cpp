/*
 * Holds one process-wide port, settled on first use from the environment or 502 unless Set came
 * earlier.
 */
#include "acquisition/Modbus_Port.h"

#include <QDebug>
#include <atomic>

namespace {
std::atomic<int> current{-1};

int fromEnvironment() {
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("SUPERVISOR_MODBUS_PORT", &ok);
    if (ok && port > 0 && port < 65536) {
        qDebug().noquote() << "Modbus port" << port << "(SUPERVISOR_MODBUS_PORT)";
        return port;
    }
    return 502;
}
} // namespace

quint16 Modbus_Port::value() {
    int p = current.load();
    if (p < 0) {
        int expected = -1;
        // Stores only if the port is still unset, so a Set from another thread during the
        // environment read is kept.
        current.compare_exchange_strong(expected, fromEnvironment());
        p = current.load();
    }
    return quint16(p);
}

void Modbus_Port::Set(quint16 port) {
    current = port;
}
