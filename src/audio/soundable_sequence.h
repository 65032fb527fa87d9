// Soundables one after another with pauses between, looping unless told not to. A soundable
// step is updated from the update that takes it until the next soundable step is taken; a
// looping sequence keeps its children, so a child that has played once stays silent.
#pragma once

#include <vector>

#include "audio/soundable.h"

class soundable_sequence : public soundable {
  public:
    struct step {
        int kind = 0;  // 0 soundable, 1 pause
        ref<soundable> sound;
        double time = 0;
    };

    std::vector<step> steps;
    bool noloop = false;
    int index = 0;
    double countdown = 0;
    ref<soundable> current;

    void lua_init(lua_State* L) override;
    void update(const sstate& listener, double dt) override;
    bool is_finished() override;
};
