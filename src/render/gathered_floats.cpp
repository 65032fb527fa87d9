#include "render/gathered_floats.h"

#include <algorithm>

float* gathered_floats::grow(size_t count) {
    const size_t start = used;
    used += count;
    // Grows only: the floats of earlier frames are written over, not cleared each frame.
    if (floats.size() < used) floats.resize(std::max(used, 2 * floats.size()));
    return floats.data() + start;
}
