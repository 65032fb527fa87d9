// The game functions for terrains, called from Lua.
#include <gtest/gtest.h>

#include <algorithm>

#include "game_api_fixture.h"
#include "terrain/label_table.h"

namespace {

using lines = std::vector<std::string>;

// Every test starts with a world and a 3 by 3 area ``a'' that is current, and the label table is
// cleared on both sides so labels from one test never reach the next.
class api_terrain : public game_api_fixture {
  protected:
    void SetUp() override {
        // The base fixture runs first, so the Lua state exists before the script below runs.
        game_api_fixture::SetUp();
        blocklabel::clear_labels();
        // The log lines the setup script writes are thrown away.
        lines_of("open_world() open_area('a', 3, 3) set_cur_area('a')");
    }
    void TearDown() override {
        // Teardown runs in the opposite order to SetUp: labels are cleared while the base fixture
        // still stands.
        blocklabel::clear_labels();
        game_api_fixture::TearDown();
    }
    // Evaluates an expression in Lua and returns it as text: a table is joined with commas and
    // anything else goes through tostring. For example, the fill set {0, 0, 0, 1, 1, 0} becomes
    // "0,0,0,1,1,0" and nil becomes "nil". The earlier log is taken first and dropped.
    std::string result(const std::string& expression) {
        take_log();
        run_lua("r = " + expression +
                " r = (type(r) == 'table') and table.concat(r, ',') or"
                " tostring(r)");
        lua_getglobal(L, "r");
        // "?" is returned only when the global r can't be read as a string.
        std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        // Popping the value keeps the stack balanced; the stack-depth check after the altitude
        // cases depends on this.
        lua_pop(L, 1);
        return text;
    }
    // The line must appear exactly once: a line that is logged twice fails as surely as one that
    // is absent.
    static bool has(const lines& got, const std::string& line) {
        return std::count(got.begin(), got.end(), line) == 1;
    }
};

TEST_F(api_terrain, add_terrain_refuses_a_missing_area_a_second_name_and_unsafe_names) {
    // Only the first call adds a terrain. The second name is refused, so altitudes stay at -1 and
    // not -5, and the missing area and the three unsafe names add nothing.
    lines got = lines_of(
        "add_terrain('a', 'ground', {init_altitude = -1})"
        " add_terrain('a', 'ground', {init_altitude = -5})"
        " add_terrain('nowhere', 'ground', {})"
        " add_terrain('a', '../up', {}) add_terrain('a', 'sub/dir', {}) add_terrain('a', '', {})");
    // The first terrain asks for the texture of the empty name, which the loader reports.
    std::erase_if(got, [](const std::string& l) { return l.rfind("* script", 0) != 0; });
    // The empty name is refused like the other two unsafe names, and the order of the lines
    // follows the order of the calls.
    EXPECT_EQ(got,
              (lines{
                  "* script add terrain fatal: area ``a'' already has terrain ``ground''",
                  "* script add terrain fatal: can't find area ``nowhere''",
                  "* script add terrain fatal: terrain name ``../up'' is not a safe file name",
                  "* script add terrain fatal: terrain name ``sub/dir'' is not a safe file name",
                  "* script add terrain fatal: terrain name ``'' is not a safe file name",
              }));
    // The one terrain that was kept takes its width from the 3 by 3 area.
    ASSERT_EQ(cur_world->cur_area->terrains.size(), 1u);
    EXPECT_EQ(cur_world->cur_area->terrains[0]->get_altitude(1, 1), -1);
    EXPECT_EQ(cur_world->cur_area->terrains[0]->w, 3);
    // Without a description, the terrain still gets a warning rather than a refusal.
    EXPECT_TRUE(has(lines_of("add_terrain('a', 'plain')"),
                    "! generate terrain warning: the description of terrain ``plain'' is not a "
                    "table, so every key takes its default"));
}

TEST_F(api_terrain, altitudes_top_terrain_and_fill_sets) {
    // Rock lies over ground at altitude 1. The three sets truncate toward zero: (0, 1.7) writes
    // (0, 1) and (1.9, -0.5) writes (1, 0). So cells (0, 0), (0, 1) and (1, 0) hold -1 and every
    // other cell holds 1.
    lines_of(
        "add_terrain('a', 'ground', {step_factor = 2})"
        " add_terrain('a', 'rock', {init_altitude = 1, blocking_flag = true})"
        " set_terrain_altitude('rock', 0, 0, -1) set_terrain_altitude('rock', 0, 1.7, -1)"
        " set_terrain_altitude('rock', 1.9, -0.5, -1) last_terrain_added('a')");
    const struct {
        const char* call;
        const char* want;
    } cases[] = {
        {"get_terrain_altitude('rock', 0, 1)", "-1"},
        {"get_terrain_altitude('rock', 2.9, 0)", "1"},     // x truncated to 2
        {"get_terrain_altitude('rock', -0.9, 0)", "-1"},   // toward zero: 0
        {"get_terrain_altitude('rock', 1e300, 0)", "0"},   // clamped, outside the grid
        {"get_terrain_altitude('rock', 0/0, 0/0)", "-1"},  // NaN reads as 0
        {"get_top_terrain('a', 1, 0)", "rock"},
        {"get_top_terrain('a', 2, 2)", "ground"},
        {"get_top_terrain('a', 5, 5)", ""},  // outside: none
        {"get_top_terrain_altitude('a', 0, 0)", "-1"},
        {"get_top_terrain_blocking('a', 0, 0)", "true"},
        {"get_top_terrain_blocking('a', 2, 2)", "false"},
        {"get_terrain_fill_set('a', 0, 0)", "0,0,0,1,1,0"},  // ascending x, then y
        {"get_terrain_fill_set('a', 9, 9)", ""},
        {"get_top_terrain('nowhere', 0, 0)", "nil"},
    };
    // Each failure names its call, so one loop can report several cases apart.
    for (const auto& c : cases) EXPECT_EQ(result(c.call), c.want) << c.call;
    // A depth of exactly 1 after all cases shows that no query and no result call left a value
    // behind.
    EXPECT_EQ(lua_gettop(L), 1);  // get_error alone
}

TEST_F(api_terrain, missing_areas_and_terrains_are_reported) {
    const lines got = lines_of(
        "last_terrain_added('nowhere') last_terrain_added()"
        " get_top_terrain('x', 0, 0) get_top_terrain_altitude('x', 0, 0)"
        " get_top_terrain_blocking('x', 0, 0) get_terrain_fill_set('x', 0, 0)"
        " r = get_terrain_altitude('lake', 0, 0) set_terrain_altitude('lake', 0, 0, 1)");
    // A call with no argument reports the empty name. The terrain lookups go through the area, so
    // they name the missing terrain and not the script function.
    EXPECT_EQ(
        got, (lines{"* int game::script_last_terrain_added(lua_State*) fatal: can't find area "
                    "``nowhere''",
                    "* int game::script_last_terrain_added(lua_State*) fatal: can't find area ``''",
                    "* script get top terrain fatal: couldn't load area ``x''",
                    "* script get top terrain altitude fatal: couldn't load area ``x''",
                    "* script get top terrain blocking fatal: couldn't load area ``x''",
                    "* script get terrain fill set fatal: couldn't load area ``x''",
                    "* area get altitude fatal: couldn't find terrain ``lake''",
                    "* area set altitude fatal: couldn't find terrain ``lake''"}));
    // Reading a terrain that can't be found gives 0.
    EXPECT_EQ(result("r"), "0");
}

TEST_F(api_terrain, without_a_current_area_nothing_is_touched) {
    // The world stays; only its current area is cleared.
    cur_world->cur_area.clear();
    const lines got = lines_of(
        "r = get_terrain_altitude('ground', 0, 0) set_terrain_altitude('ground', 0, 0, 1)");
    EXPECT_EQ(got, (lines{"* script get terrain altitude fatal: no current area",
                          "* script set terrain altitude fatal: no current area"}));
    // As with a missing terrain, the failed read leaves r at 0.
    EXPECT_EQ(result("r"), "0");
}

TEST_F(api_terrain, an_area_holds_at_most_eight_terrains_and_a_grid_at_most_256_types) {
    // Nine adds are made; the ninth meets the limit of 8.
    lines got = lines_of("for i = 1, 9 do add_terrain('a', 't' .. i, {}) end");
    EXPECT_TRUE(has(got,
                    "* script add terrain fatal: area ``a'' already has 8 terrains, the most "
                    "an area holds; ``t9'' is not added"));
    EXPECT_EQ(cur_world->cur_area->terrains.size(), 8u);

    // Holds 256 tables plus one string. The string isn't counted as a block type, since grid
    // ``fits'' ends up with exactly 256 types.
    run_lua("many = {} for i = 1, 256 do many['b' .. i] = {} end many.note = 'not a type'");
    // The stack depth is recorded so that both the accepted grid and the refused one can be shown
    // to leave the Lua stack as they found it.
    const int top = lua_gettop(L);
    got =
        lines_of("add_blockgrid('a', 'fits', many) many.b257 = {} add_blockgrid('a', 'big', many)");
    EXPECT_TRUE(has(got,
                    "* script add blockgrid fatal: the description of grid ``big'' holds "
                    "more than 256 block types; no grid is added"));
    // The refused grid adds nothing; only ``fits'' is there.
    ASSERT_EQ(cur_world->cur_area->blockgrids.size(), 1u);
    EXPECT_EQ(cur_world->cur_area->blockgrids[0]->types.size(), 256u);
    EXPECT_EQ(lua_gettop(L), top);
}

// A number that is not finite (or an altitude beyond a float, which would be kept as an
// infinity) changes no cell: a NaN coordinate once wrote cell (0, 0), and -1e300 was stored
// as -inf, so ground queries answered -inf.
TEST_F(api_terrain, numbers_that_are_not_finite_change_no_cell) {
    // Rock is the only terrain and lies at -2 everywhere, so it is also the top terrain at (0, 0).
    lines_of("add_terrain('a', 'rock', {init_altitude = -2}) last_terrain_added('a')");
    const struct {
        const char* call;
        const char* line;
    } cases[] = {
        {"set_terrain_altitude('rock', 0, 0, -1e300)", "set terrain altitude warning: argument 4"},
        {"set_terrain_altitude('rock', 0, 0, 1e39)", "set terrain altitude warning: argument 4"},
        {"set_terrain_altitude('rock', 0, 0, 0/0)", "set terrain altitude warning: argument 4"},
        {"set_terrain_altitude('rock', 0/0, 0, -5)", "set terrain altitude warning: argument 2"},
        {"set_terrain_altitude('rock', 0, -1/0, -5)", "set terrain altitude warning: argument 3"},
        {"blockgrid_push('walls', 0/0, 0, 'stone')", "blockgrid push warning: argument 2"},
        {"blockgrid_pop('walls', 0, 0/0)", "blockgrid pop warning: argument 3"},
        {"blockgrid_copy('walls', 0, 0, 1/0, 0)", "blockgrid copy warning: argument 4"},
        {"blockgrid_fill('walls', 0, 0, 1, 0/0)", "blockgrid fill warning: argument 5"},
        {"blockgrid_set_stack('walls', 0/0, 0, {'stone'})",
         "blockgrid set stack warning: argument 2"},
    };
    // Each bad call must log exactly one warning. ``walls'' is never added, yet no "can't find"
    // line appears, so the finite check runs before the grid is looked up.
    for (const auto& c : cases) {
        EXPECT_EQ(lines_of(c.call), lines{std::string("! script ") + c.line +
                                          " is not a finite number, nothing done"})
            << c.call;
        // Cell (0, 0) must still read -2, both directly and through the top terrain.
        EXPECT_EQ(result("get_terrain_altitude('rock', 0, 0)"), "-2") << c.call;
        EXPECT_EQ(result("get_top_terrain_altitude('a', 0, 0)"), "-2") << c.call;
    }
    // The largest altitude a float holds is still an altitude.
    EXPECT_EQ(lines_of("set_terrain_altitude('rock', 0, 0, -3e38)"), lines{});
    // The tolerance of 1e32 is above the float rounding step near 3e38, which is about 3e38 times
    // 2^-24, or 1.8e31. A stored value of -3e38 therefore passes, while an infinity or a 0 does
    // not.
    EXPECT_EQ(result("math.abs(get_terrain_altitude('rock', 0, 0) + 3e38) < 1e32"), "true");
}

}  // namespace
