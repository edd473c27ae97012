#include "Worker_RTU.h"

Worker_RTU::Worker_RTU(int deviceIndex, const QString &ipAddress, int kindIndex, quint8 unitAddress)
    : device_index(deviceIndex), kind_index(kindIndex), address(ipAddress), mb_address(unitAddress) {}

void Worker_RTU::do_work() {}
