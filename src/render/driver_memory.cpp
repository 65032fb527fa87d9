#include "render/driver_memory.h"

#include <malloc.h>

void keep_driver_memory() {
#ifdef M_TRIM_THRESHOLD
    // Fixing the trim threshold also stops the allocator from raising the mapping threshold
    // by itself, so that one is set to its largest value (32 MiB on 64-bit glibc) too.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    mallopt(M_TOP_PAD, 64 * 1024 * 1024);
#endif
}
