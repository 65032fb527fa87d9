// The game functions in a real Lua state, for tests that hold the Lua guide's facts against
// the engine: Lua expressions checked against the values the guide gives, and game steps of
// the current area as the explore mode runs them.
#pragma once

#include <string>
#include <vector>

#include "audio/sstate.h"
#include "game_api_fixture.h"
#include "world/area.h"

class guide_game_fixture : public game_api_fixture {
  protected:
    // A Lua expression, as text, and the value the guide gives.
    struct fact {
        std::string expression;
        std::string value;
    };
    void expect_facts(const std::vector<fact>& facts) {
        for (const fact& each : facts)
            EXPECT_EQ(text_of(each.expression), each.value) << each.expression;
    }
    void update_area(int steps, double dt) {
        sstate listener;
        for (int i = 0; i < steps; ++i) cur_world->cur_area->update(listener, dt);
    }
};
