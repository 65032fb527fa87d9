// The resident memory of the benchmark's process, as the system counts it: unlike the heap,
// it takes in the GL driver's copies of what a frame builds.
#pragma once

#include <unistd.h>

#include <cstdio>

inline double resident_megabytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1e6;
}
