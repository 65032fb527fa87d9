// The sway spring: a damped spring with noise and a wandering breeze, pushed by a particle's
// sway force, that keeps its own displacement from rest and velocity and never writes the
// particle. Embedded in (or held through ref<swaysim> by) its owner; main thread only.
#pragma once

#include <vector>

#include "lua.hpp"
#include "util/rngen.h"
#include "util/vecco.h"

class particle;

// The mass a spring divides its push by: a mass of 0 or one that is not finite is reported
// and taken as 1, so that the push stays finite.
double sway_usable_mass(double mass);
// Three draws of rn as a random direction of that length; (1, 0, 0) when all three give the
// zero vector.
vecco<double, 3> sway_random_direction(rngen& rn, double length);
// The pull back toward rest: against the displacement, growing with its square.
vecco<double, 3> sway_spring_pull(const vecco<double, 3>& position, double snapback,
                                  double snapspeed);
// One change of the wandering breeze: three quarters of the old and a quarter of a new
// random direction of length breeze_factor.
void sway_breeze_change(vecco<double, 3>& breeze, rngen& rn, double breeze_factor);

class swaysim {
  public:
    // The push of the last update: sway_f / mass, before the push limit is applied.
    vecco<double, 3> acceleration;
    vecco<double, 3> position;  // displacement from rest, tiles
    vecco<double, 3> velocity;  // tiles per second
    // Until init runs the parameters hold the description defaults.
    double mass = 1.0;
    double snapspeed = 100.0;
    double snapback = 1.0;
    double dampening = 0.9;
    double noise_factor = 0.1;
    double breeze_factor = 0.0;
    double max_speed = 100.0;
    double max_distance = 0.5;
    rngen rn;
    vecco<double, 3> breeze;
    double damping_timer = 0;  // negative: overdue
    double breeze_timer = 0;   // negative: overdue
    // Noise directions are read from this ring of values in [-1, 1] rather than drawn, so an
    // update touches the generator only when the breeze changes.
    std::vector<double> noise_table;
    int noise_index = 0;

    swaysim() = default;
    virtual ~swaysim() = default;

    // Sets the parameters, seeds the generator and builds the breeze and the noise table.
    // A mass of 0 (or not finite) is reported and taken as 1, so the push stays finite.
    void init(double mass, double snapback, double snapspeed, double dampening, double noise_factor,
              double breeze_factor, double max_speed, double max_distance, int seed);
    // The same with the parameters read from the description table on top of the stack.
    void lua_init(lua_State* L, int seed);
    // Advances the spring by dt, at most 0.1 s; without a body reports and changes nothing.
    void update(particle* body, double dt);

  private:
    void update_cycle(particle* body, double dt);
    // The next horizontal noise vector of length m, from two consecutive table values.
    vecco<double, 3> get_noise(double m);
};
