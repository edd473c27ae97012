#include "Worker_TCP.h"

Worker_TCP::Worker_TCP(int deviceIndex, const QString &ipAddress, int kindIndex)
    : device_index(deviceIndex), kind_index(kindIndex), address(ipAddress) {}

void Worker_TCP::do_work() {}
