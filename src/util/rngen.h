// rngen: the program's only pseudo-random source, MT19937 in its 1998 reference form with the
// linear-congruential seeding of that version, so one seed always gives one sequence (replays
// depend on it). Not locked: each generator belongs to one thread. Traced as "rngen".
#pragma once

#include <cstdint>

#include "util/tracer.h"

class rngen {
  public:
    TRACER_STRUCT(rngen);
    uint32_t mt[624] = {};
    // Next word to hand out: 0..623; 624 when the state must be regenerated; 625 never seeded.
    int mti = 625;

    // A seed of 0 is taken as 1; only the low 32 bits count.
    void seed(unsigned long s);
    // Next number in [0, 1], both ends included. An unseeded generator seeds itself with 4357.
    rngen& operator>>(double& d);
    double get();
    // A whole number in [0, n - 1]; 0 when n <= 0. Always consumes one number.
    int get_index(int n);
    // Normal deviate with the given standard deviation and mean (polar method).
    double gauss(double deviation, double mean);

  private:
    void fill(uint32_t s);
    void regenerate();
};
