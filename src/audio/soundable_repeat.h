// A sound repeated at intervals whose delay, rate and volume may drift by a factor after each
// sound; endless, or finished after max_count sounds once the last has fallen silent.
#pragma once

#include <string>

#include "audio/soundable.h"

class soundable_repeat : public soundable {
  public:
    std::string sound_name;
    double delay = 0.25;
    double rate = 1.0;
    double volume = 1.0;
    double delay_swing = 0.0;
    double rate_swing = 0.0;
    double volume_swing = 0.0;
    double delay_mutate = 1.0;
    double rate_mutate = 1.0;
    double volume_mutate = 1.0;
    int set_count = 0;
    int max_count = 0;  // sounds still to play while counted
    bool counted = false;
    double counter = 0;  // seconds until the next sound

    void lua_init(lua_State* L) override;
    void update(const sstate& listener, double dt) override;
    bool is_finished() override;
};
