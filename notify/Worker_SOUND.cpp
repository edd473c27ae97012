/*
 * Gives the do_work slot an empty body, so it returns at once.
 */
#include "Worker_SOUND.h"

void Worker_SOUND::do_work() {}
