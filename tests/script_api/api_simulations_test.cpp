// The simulation game functions from Lua: adding, reading and deleting by name, the sway state
// of a pushed sprite, and the report lines of missing areas, simulations and bad descriptions.
#include <gtest/gtest.h>

#include "game_api_fixture.h"

namespace {

using lines = std::vector<std::string>;

class api_simulations : public game_api_fixture {
  protected:
    // show prints a table as sorted "key=value" pairs in braces and anything else through
    // tostring, so a missing state reads "nil".
    void SetUp() override {
        game_api_fixture::SetUp();
        run_lua(
            "function show(t) if type(t) ~= 'table' then return tostring(t) end"
            " local keys = {} for k, v in pairs(t) do keys[#keys + 1] = k .. '=' .. v end"
            " table.sort(keys) return '{' .. table.concat(keys, ' ') .. '}' end");
        // lines_of is used here only to drop the setup's report lines.
        lines_of("open_world() open_area('yard', 8, 8) set_cur_area('yard')");
    }

    std::string state(const std::string& name) {
        const int top = lua_gettop(L);
        run_lua("result = show(get_simulation_state('yard', '" + name + "'))");
        // A failed expectation here means get_simulation_state or show left values on the stack.
        EXPECT_EQ(lua_gettop(L), top);
        lua_getglobal(L, "result");
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }
    // The area's simulations are updated directly, without a world update.
    void step(double dt) { script_find_area("yard")->update_simulations(dt); }
    static ref<area> script_find_area(const std::string& name) {
        return cur_world->find_area(name);
    }
};

}  // namespace

TEST_F(api_simulations, AddReadAndDeleteByName) {
    EXPECT_EQ(lines_of("add_simulation('yard', 'quiet', {type = 'none'})"), lines{});
    // A 'none' simulation reports an empty state table.
    EXPECT_EQ(state("quiet"), "{}");
    EXPECT_EQ(lines_of("del_simulation('yard', 'quiet')"), lines{});
    // Deleted: no longer found, though the list keeps it until the next update.
    EXPECT_EQ(lines_of("del_simulation('yard', 'quiet')"),
              (lines{"* script del simulation fatal: no simulation ``quiet'' on area"}));
    EXPECT_EQ(state("quiet"), "nil");
    // The deleted simulation stays in the list until update_simulations removes it at the next
    // step.
    EXPECT_EQ(script_find_area("yard")->simulations.size(), 1u);
    step(0.1);
    EXPECT_TRUE(script_find_area("yard")->simulations.empty());
}

TEST_F(api_simulations, SwayReportsThePushOfItsSprite) {
    lines_of(
        "add_sprite('yard', 'grass', 2, 2, 0)"
        " add_simulation('yard', 'rustle', {type = 'sway', sprite_name = 'grass', seed = 3})");
    step(0.1);
    // With no push on the sprite, the first step leaves both values at 0.
    EXPECT_EQ(state("rustle"), "{acceleration=0 velocity=0}");
    // sway_f_y is written through a copy of the particle and set back, since get_sprite_particle
    // returns a table.
    lines_of(
        "local body = get_sprite_particle('yard', 'grass') body.sway_f_y = 2"
        " set_sprite_particle('yard', 'grass', body)");
    step(0.1);
    run_lua("rustle = get_simulation_state('yard', 'rustle')");
    // The push of 2 becomes the acceleration, and one step of 0.1 makes the velocity positive.
    run_lua("result = rustle.acceleration == 2 and rustle.velocity > 0");
    lua_getglobal(L, "result");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);
}

TEST_F(api_simulations, MissingObjectsAndBadDescriptionsAreReported) {
    const struct {
        const char* call;
        lines report;
    } cases[] = {
        {"add_simulation('nowhere', 's', {type = 'none'})",
         {"* script del simulation fatal: no area ``nowhere''"}},  // the add's own words
        {"del_simulation('nowhere', 's')", {"* script del simulation fatal: no area ``nowhere''"}},
        {"get_simulation_state('nowhere', 's')",
         {"* script get simulation state fatal: no area ``nowhere''"}},
        {"get_simulation_state('yard', 's')",
         {"* script get simulation state fatal: no simulation ``s'' on area"}},
        {"add_simulation('yard', 's', {type = 'wind'})",
         {"* generate simulation fatal: unknown simulation type ``wind''"}},
        // The description must be the last argument.
        {"add_simulation('yard', 's', {type = 'none'}, 1)",
         {"* generate simulation fatal: not a table"}},
        {"add_simulation('yard', 's')", {"* generate simulation fatal: not a table"}},
    };
    // Each call is checked on its own, with the call shown if it fails.
    for (const auto& c : cases) EXPECT_EQ(lines_of(c.call), c.report) << c.call;
    // None of the bad descriptions entered the list.
    EXPECT_TRUE(script_find_area("yard")->simulations.empty());
}
