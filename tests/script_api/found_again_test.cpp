// Game functions that read a description table may run scripts while they read it (the
// table's metamethods), and such a script may delete the sprite, close and clean away the
// area or close the world the function is working on. Each function looks its object up
// again after the reading and, when it is gone, ends with its own missing-object line
// without touching what was freed. And what a script makes inside a coroutine keeps only the
// main Lua state, so it works on after the coroutine is collected.
#include <gtest/gtest.h>

#include "game_api_fixture.h"

namespace {

using lines = std::vector<std::string>;

class found_again : public game_api_fixture {
  protected:
    void SetUp() override {
        game_api_fixture::SetUp();
        // A description whose every read runs action first, once, then answers from fields.
        run_lua(
            "function hostile(action, fields)\n"
            "  local done = false\n"
            "  return setmetatable({}, {__index = function(t, k)\n"
            "    if not done then done = true action() end\n"
            "    return fields[k]\n"
            "  end})\n"
            "end\n"
            "world = {a = {triggers = {}}, b = {triggers = {}}}\n"
            "function delete_sprite() del_sprite('a', 's') end\n"
            "function clean_away_area() set_cur_area('b') close_area('a') clean_areas() end\n"
            "function renew_area() close_area('a') clean_areas() open_area('a', 3, 3) end\n");
    }
};

}  // namespace

TEST_F(found_again, a_description_that_takes_its_object_away_is_not_applied) {
    const struct {
        const char* call;
        const char* line;
    } cases[] = {
        {"set_mover('a', 's', hostile(delete_sprite, {type = 'spin'}))",
         "* script set mover fatal: can't find sprite ``s''"},
        {"set_mover('a', 's', hostile(clean_away_area, {type = 'spin'}))",
         "* script set mover fatal: can't find area ``a''"},
        {"set_renderable('a', 's', hostile(delete_sprite, {type = 'union'}))",
         "* script set renderable fatal: can't find sprite ``s''"},
        {"set_soundable('a', 's', hostile(clean_away_area, {type = 'union'}))",
         "* int game::script_set_soundable(lua_State*) fatal: can't find area ``a''"},
        {"set_sprite_particle('a', 's', hostile(delete_sprite, {}))",
         "* script set sprite particle fatal: couldn't find sprite ``s''"},
        {"add_trigger('a', 't', hostile(clean_away_area, {type = 'tile'}))",
         "* script add trigger fatal: can't find area ``a''"},
        {"add_terrain('a', 'ground', hostile(renew_area, {}))",
         "* script add terrain fatal: can't find area ``a''"},
        {"add_blockgrid('a', 'house', {stone = hostile(clean_away_area, {})})",
         "* script add blockgrid fatal: couldn't find area ``a''"},
        {"add_simulation('a', 'wind', hostile(clean_away_area, {type = 'sway'}))",
         "* script del simulation fatal: no area ``a''"},
        {"set_trans(hostile(close_world, {type = 'none'}))",
         "* script set trans fatal: no current world"},
    };
    for (const auto& c : cases) {
        delete cur_world;
        cur_world = nullptr;
        run_lua(
            "open_world() open_area('a', 8, 8) open_area('b', 8, 8) set_cur_area('a')"
            " add_sprite('a', 's', 1, 2, 0)");
        const lines log = lines_of(c.call);
        EXPECT_EQ(log.empty() ? "" : log.back(), c.line) << c.call;
        // Nothing was added to an area of that name made meanwhile.
        if (cur_world) {
            const ref<area> a = cur_world->find_area("a");
            if (a) {
                EXPECT_TRUE(a->terrains.empty()) << c.call;
                EXPECT_TRUE(a->triggers.empty()) << c.call;
            }
        }
    }
}

TEST_F(found_again, what_a_coroutine_makes_outlives_the_coroutine) {
    const struct {
        const char* made_inside;
        const char* used_after;
        const char* holds;
    } cases[] = {
        // The area keeps the state that its triggers' script tables are made in.
        {"open_area('c', 4, 4)", "world.c = {triggers = {}} add_trigger('c', 't', {type = 'tile'})",
         "type(world.c.triggers.t) == 'table'"},
        // The grid keeps it for its texture offsets and for taking its table away at the end.
        {"add_blockgrid('a', 'house', {stone = {texgen = function(x, y, level) return 1, 2 end}})",
         "open_area('b', 4, 4) set_cur_area('b') close_area('a') clean_areas()",
         "blockgrid_house_texgen == nil"},
    };
    for (const auto& c : cases) {
        delete cur_world;
        cur_world = nullptr;
        run_lua("open_world() open_area('a', 8, 8) set_cur_area('a')");
        run_lua(std::string("coroutine.wrap(function() ") + c.made_inside +
                " end)() collectgarbage('collect') collectgarbage('collect')");
        run_lua(c.used_after);
        EXPECT_EQ(text_of(c.holds), "true") << c.made_inside;
    }
}
