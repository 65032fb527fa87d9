// The game functions in a real Lua state, for tests that hold the Lua guide's facts against
// the engine: Lua expressions checked against the values the guide gives, and game steps of
// the current area as the explore mode runs them.
#pragma once

#include <regex>
#include <string>
#include <vector>

#include "audio/sstate.h"
#include "game_api_fixture.h"
#include "guide_text.h"
#include "script/game_call.h"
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
    // The lines the guide's log section shows for its failing explore.update.
    static std::vector<std::string> lines_the_log_section_shows() {
        const std::string log_section = section(guide(), "## The log");
        std::smatch shown;
        if (!std::regex_search(log_section, shown, std::regex("```text\\n([\\s\\S]*?)```")))
            return {};
        return split_lines(shown[1].str());
    }
    // Runs the log section's script as game/explore.lua, then calls its explore.update as the
    // explore mode does; the report lines of the call.
    std::vector<std::string> lines_of_the_log_sections_script() {
        write("game/explore.lua", example_after("## The log"));
        run_lua("dofile('explore')");
        take_log();
        EXPECT_EQ(game::call_begin(L, "explore", "update"), 0);
        lua_pushnumber(L, 0.05);
        game::call(L, 1, 0);
        game::call_end(L);
        return take_log();
    }
};
