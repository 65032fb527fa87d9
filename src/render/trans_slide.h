// The transition "slide": holds the area update for a time once a named area exists, and
// draws nothing. It finishes at once, with a report, when that area is not there, so that a
// missing area never holds the game still.
#pragma once

#include <string>

#include "render/trans.h"
#include "util/vecco.h"

class trans_slide : public trans {
  public:
    enum slide_state { looking_for_area = 0, running = 1, finished = 2 };

    std::string prev_area_name;
    vecco<double, 3> offset;  // kept with the transition; nothing reads it
    double time = 10.0;
    double remaining = 10.0;
    int state = looking_for_area;

    void lua_init(lua_State* L) override;
    void update(double dt) override;
    bool is_finished() override { return state == finished; }
};
