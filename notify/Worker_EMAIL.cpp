#include "Worker_EMAIL.h"

void Worker_EMAIL::do_work() {}
