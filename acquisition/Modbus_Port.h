#pragma once

#include <QtGlobal>

// TCP port of every device connection: 502. Binding 502 needs privileges, so tests and the demo
// move all workers to another port with the environment variable SUPERVISOR_MODBUS_PORT, read
// once at the first use. It is not a user setting.
namespace Modbus_Port {
quint16 value();
// Tests: use this port from now on.
void Set(quint16 port);
} // namespace Modbus_Port
