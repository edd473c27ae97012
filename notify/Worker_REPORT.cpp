#include "Worker_REPORT.h"

void Worker_REPORT::do_work() {}
