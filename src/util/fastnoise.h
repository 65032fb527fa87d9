// fastnoise: three-dimensional value noise on a 16 x 16 x 16 lattice of random 16-bit values,
// repeating every 16 units on each axis. Terrain and sky share one instance through
// ref<fastnoise>. noise() does no allocation; before init() it returns 0. Traced as "fastnoise".
#pragma once

#include <cstdint>
#include <vector>

#include "util/tracer.h"
#include "util/vecco.h"

class fastnoise {
  public:
    TRACER_STRUCT(fastnoise);
    // Value of lattice point (x, y, z) at x + 16 y + 256 z; empty until init.
    std::vector<int16_t> lattice;

    // Fills the lattice from an rngen seeded with seed (0 acts as 1); may be repeated.
    void init(int seed);
    // Trilinear (not eased) value at p, in [-1, 1); exactly lattice / 32768 at whole points.
    double noise(const vecco<double, 3>& p) const;
};
