// A sway sound: an embedded sway spring driven by the particle's sway push sounds when a push
// first makes it loud enough and then each time the swing turns, through the "sway" voice
// group that keeps many swaying things from flooding the mixer.
#pragma once

#include <string>

#include "audio/soundable.h"
#include "util/rngen.h"
#include "renderables/swaysim.h"

class soundable_sway : public soundable {
  public:
    std::string sound_name;
    int variation = 0;
    double volume_factor = 1.0;
    bool sounded = false;
    swaysim spring;
    // Never seeded: the rates follow the fixed sequence of an unseeded generator.
    rngen rate_rng;

    void lua_init(lua_State* L) override;
    void update(const sstate& listener, double dt) override;
};
