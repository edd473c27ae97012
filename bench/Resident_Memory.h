#pragma once

#include <cstdio>
#include <unistd.h>

// The process's resident set in bytes, read from /proc (0 when it cannot be read).
inline long Resident_Bytes() {
    long pages = 0, resident = 0;
    FILE *f = std::fopen("/proc/self/statm", "r");
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}
