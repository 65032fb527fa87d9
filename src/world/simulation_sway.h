// The simulation kind "sway": the damped spring of the sway renderables, run for scripts. It is
// pushed by the sway force of one sprite's particle, found by name in the current area at the
// first update and kept alive from then on, and reports how fast its body moves and how hard it
// is pushed. Unlike the embedded spring it draws its noise from its generator, leaves the push
// unlimited and takes whole steps; it never writes the particle.
#pragma once

#include <string>

#include "util/particle.h"
#include "util/rngen.h"
#include "util/vecco.h"
#include "world/simulation.h"

class simulation_sway : public simulation {
  public:
    rngen rn;
    std::string sprite_name;
    ref<particle> body;
    double mass = 1.0;
    double snapback = 1.0;
    double snapspeed = 100.0;
    double dampening = 0.9;
    double noise_factor = 0.1;
    double breeze_factor = 0;
    double max_speed = 100.0;
    double max_distance = 0.5;
    vecco<double, 3> position;  // displacement of the body from rest
    vecco<double, 3> velocity;
    vecco<double, 3> acceleration;  // the push of the last update: sway force / mass
    vecco<double, 3> breeze;
    double breeze_timer = 0;   // negative: overdue
    double damping_timer = 0;  // negative: overdue

    void lua_init(lua_State* L) override;
    // A step that is not finite counts as 0; a huge one ends its periodic work in a bounded
    // number of rounds.
    void update(double dt) override;
    // {velocity = |velocity|, acceleration = |acceleration|}
    void push_state(lua_State* L) override;

  private:
    bool find_body();
};
