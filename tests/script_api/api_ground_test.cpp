// The ground and path game functions from Lua, on a flat area with a door: a barrier four
// levels high that only walkers holding "key" pass.
#include <gtest/gtest.h>

#include "game_api_fixture.h"
#include "terrain/label_table.h"

namespace {

using lines = std::vector<std::string>;

// Each test starts in an open world whose current area is the 10 by 10 "yard", with the door
// standing on cell (1, 0).
class api_ground : public game_api_fixture {
  protected:
    void SetUp() override {
        game_api_fixture::SetUp();
        blocklabel::clear_labels();
        // show joins its results with spaces, so nil and false stay visible; walk writes a path
        // table as x,y,z triples.
        run_lua(
            "function show(...) local t = {} for i = 1, select('#', ...) do"
            " t[i] = tostring(select(i, ...)) end return table.concat(t, ' ') end"
            " function walk(p) local t = {} for i, s in ipairs(p) do"
            " t[i] = s.x .. ',' .. s.y .. ',' .. s.z end return table.concat(t, ' ') end");
        // Stacking levels 0 to 3 at cell (1, 0) puts the door's top at altitude -2, as the drop
        // and placement cases expect; higher altitudes are more negative.
        lines_of(
            "open_world() open_area('yard', 10, 10) set_cur_area('yard')"
            " for level = 0, 3 do inc_barrier('yard', 1, 0, level, 'door', 'key') end");
    }

    std::string results(const std::string& expression) {
        return text_of("show(" + expression + ")");
    }
};

}  // namespace

// Without the key the route leaves row 0 at x 0.5, passes the door on row 1 and comes back down;
// with the key it goes straight through cell (1, 0).
TEST_F(api_ground, PathsFromLua) {
    const struct {
        const char* why;
        const char* call;
        const char* path;
    } cases[] = {
        {"a position to itself: one tile centre",
         "area_build_path('yard', 3.2, 3.9, 0, 3.7, 3.1, 0)", "3.5,3.5,0"},
        {"steps 1 stops beside the goal", "area_build_path('yard', 0.5, 2.5, 0, 3.5, 2.5, 0, 1)",
         "0.5,2.5,0 1.5,2.5,0 2.5,2.5,0"},
        {"without the key the door is walked around",
         "area_build_path('yard', 0.5, 0.5, 0, 2.5, 0.5, 0)",
         "0.5,0.5,0 0.5,1.5,0 1.5,1.5,0 2.5,1.5,0 2.5,0.5,0"},
        {"the list as argument 8: steps 0 and the key",
         "area_build_path('yard', 0.5, 0.5, 0, 2.5, 0.5, 0, {'key'})",
         "0.5,0.5,0 1.5,0.5,0 2.5,0.5,0"},
        {"steps and the list as argument 9",
         "area_build_path('yard', 0.5, 0.5, 0, 3.5, 0.5, 0, 1, {'key'})",
         "0.5,0.5,0 1.5,0.5,0 2.5,0.5,0"},
        {"the last column is never reached", "area_build_path('yard', 0.5, 0.5, 0, 9.5, 0.5, 0)",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(results(std::string("walk(") + c.call + ")"), c.path);
    }
}

// area_check_path_step gives whether the step is allowed and the altitude after it; on open ground
// the walker settles to 0.
TEST_F(api_ground, GroundFunctionsFromLua) {
    const struct {
        const char* call;
        const char* answer;
    } cases[] = {
        {"area_check_path_step('yard', 4.5, 4.5, -1)", "true 0"},
        {"area_check_path_step('yard', 1.5, 0.5, 0)", "false -2"},  // the door is too high
        {"area_check_path_step('yard', 9.5, 0.5, 3)", "false 3"},   // outside: z unchanged
        {"get_drop_altitude('yard', 1.5, 0.5, -5)", "-2"},
        {"get_drop_altitude('yard', 4.5, 0.5, -5)", "0"},
        {"get_placement_altitude('yard', 1.9, 0.5)", "-2"},  // truncated to cell 1
        {"get_placement_altitude('yard', 4, 4)", "0"},
    };
    // The call text goes with a failure so the case can be found.
    for (const auto& c : cases) EXPECT_EQ(results(c.call), c.answer) << c.call;
}

// Each binding reports a missing area under its own label, so every expected line is pinned word
// for word.
TEST_F(api_ground, MissingAreasAreReported) {
    EXPECT_EQ(lines_of("area_build_path('nowhere', 0, 0, 0, 1, 1, 0)"),
              (lines{"* script area restore tabel version fatal: can't find area ``nowhere''"}));
    EXPECT_EQ(lines_of("area_check_path_step('nowhere', 0, 0, 0)"),
              (lines{"* script area check path step fatal: can't find area ``nowhere''"}));
    EXPECT_EQ(lines_of("get_drop_altitude('nowhere', 0, 0, 0)"),
              (lines{"* script get drop altitude fatal: couldn't find area ``nowhere''"}));
    EXPECT_EQ(lines_of("get_placement_altitude('nowhere', 0, 0)"),
              (lines{"* script get placement altitude fatal: couldn't find area ``nowhere''"}));
}
