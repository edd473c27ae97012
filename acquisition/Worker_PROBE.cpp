#include "Worker_PROBE.h"

Worker_PROBE::Worker_PROBE(int deviceIndex, const QString &ipAddress, int kindIndex)
    : device_index(deviceIndex), kind_index(kindIndex), address(ipAddress) {}

void Worker_PROBE::do_work() {}
