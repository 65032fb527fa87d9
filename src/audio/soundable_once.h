// A sound played once, after an optional delay; finished once played and fallen silent.
#pragma once

#include <string>

#include "audio/soundable.h"

class soundable_once : public soundable {
  public:
    std::string sound_name;
    double rate = 1.0;
    double volume = 1.0;
    double rate_swing = 0.0;
    double volume_swing = 0.0;
    int set_count = 0;
    double pre_delay = 0.0;
    bool played = false;

    void lua_init(lua_State* L) override;
    void update(const sstate& listener, double dt) override;
    bool is_finished() override;
};
