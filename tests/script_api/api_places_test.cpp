// The game functions for places, triggers and requirements, called from Lua: their results,
// their report lines for missing objects, and places saved with the area and read back.
#include <gtest/gtest.h>

#include <algorithm>

#include "game_api_fixture.h"
#include "world/world.h"

namespace {

using lines = std::vector<std::string>;

// Each test starts with a world, a 16 by 16 area named a, and a Lua table world.a.triggers.
// add_trigger stores each description in that table, and the trigger test reads it back from
// there.
class api_places : public game_api_fixture {
  protected:
    void SetUp() override {
        game_api_fixture::SetUp();
        run_lua("open_world() open_area('a', 16, 16) world = {a = {triggers = {}}}");
        // The setup's own report lines are dropped so that the first lines_of in a test sees only
        // that test's lines.
        take_log();
    }
    // The value of a Lua expression as text ("nil" for nil), the stack left as it was.
    std::string value_of(const std::string& expression) {
        // The expression is stored in a global and read back. nil and booleans are turned into
        // names because lua_tostring only gives text for numbers and strings.
        run_lua("probe = " + expression);
        lua_getglobal(L, "probe");
        const std::string text = lua_isnil(L, -1)       ? "nil"
                                 : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                                                        : lua_tostring(L, -1);
        // Popping the one value pushed by lua_getglobal leaves the stack depth as it was before
        // the call.
        lua_pop(L, 1);
        return text;
    }
};

// Lua that lists a tile list as "x,y,z;x,y,z".
const char* const tiles_text =
    "function tiles_text(list) local out = {} for i, t in ipairs(list) do"
    " out[i] = t.x .. ',' .. t.y .. ',' .. t.z end return table.concat(out, ';') end ";

// The home place gets (1.25, 2, 0) twice and (3, 3, 0) once. Setting (3, 3, 0) to false clears it
// again, so a single tile is left. A truthy 1 sets a tile just as true does.
TEST_F(api_places, places_are_drawn_queried_and_found_by_position) {
    run_lua(tiles_text);
    run_lua(
        "add_place('a', 'home') set_place_tile('a', 'home', 1.25, 2, 0, true)"
        " set_place_tile('a', 'home', 1.25, 2, 0, true) set_place_tile('a', 'home', 3, 3, 0, 1)"
        " set_place_tile('a', 'home', 3, 3, 0, false) add_place('a', 'field')"
        " set_place_tile('a', 'field', 8, 8, 0, true)");
    // Added twice, kept once, exactly as passed.
    EXPECT_EQ(value_of("tiles_text(get_place('a', 'home'))"), "1.25,2,0");
    // The point (2, 2.5, 0) counts as inside home's tile, while (5, 5, 0) lies on no tile. A miss
    // gives nil, not false.
    EXPECT_EQ(value_of("check_place('a', 'home', 2, 2.5, 0)"), "true");
    EXPECT_EQ(value_of("check_place('a', 'home', 5, 5, 0)"), "nil");
    // detect_place searches every place of the area and returns the name of the one that holds the
    // point, here field's tile at (8, 8, 0).
    EXPECT_EQ(value_of("detect_place('a', 8.5, 8.5, 0.2)"), "field");
    EXPECT_EQ(value_of("detect_place('a', 12, 12, 0)"), "nil");
    // Filling with false from field's only tile leaves field empty.
    run_lua("fill_place_tiles('a', 'field', 8, 8, 0, false)");
    // An empty place still answers with a table, not nil, so its length is 0.
    EXPECT_EQ(value_of("#get_place('a', 'field')"), "0");
    // Lookups by name find the first place of a name; get_places shows the later one.
    run_lua("add_place('a', 'home') set_place_tile('a', 'home', 9, 9, -1, true)");
    EXPECT_EQ(value_of("tiles_text(get_place('a', 'home'))"), "1.25,2,0;9,9,-1");
    // get_places keys its table by name, so the later, empty home takes the key and the first one
    // is hidden.
    EXPECT_EQ(value_of("#get_places('a').home"), "0");
    EXPECT_EQ(value_of("#get_places('a').field"), "0");
    run_lua("del_place('a', 'home')");  // the first of the name goes
    // With the first home gone, lookups by name reach the second one, which never got a tile.
    EXPECT_EQ(value_of("#get_place('a', 'home')"), "0");
}

TEST_F(api_places, an_area_without_places_answers_quietly) {
    // Neither call writes a line. detect_place finds nothing, and get_places gives a table with no
    // keys, so next returns nil.
    const lines got = lines_of("r1 = detect_place('a', 1, 1, 0) r2 = next(get_places('a'))");
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(value_of("r1"), "nil");
    EXPECT_EQ(value_of("r2"), "nil");
}

TEST_F(api_places, missing_areas_places_and_triggers_are_reported) {
    // Each function is called once with the missing area q. Where it takes a name, it is also
    // called on area a with a name that is not there, so both of its report lines appear in call
    // order.
    const lines got = lines_of(
        "add_trigger('q', 't', {}) del_trigger('q', 't') del_trigger('a', 't')"
        " r1 = scan_event_triggers('q', 's') r2 = scan_event_triggers('a', 's')"
        " add_place('q', 'p') del_place('q', 'p') del_place('a', 'p')"
        " set_place_tile('q', 'p', 1, 1, 0, true) set_place_tile('a', 'p', 1, 1, 0, true)"
        " fill_place_tiles('q', 'p', 1, 1, 0, true) fill_place_tiles('a', 'p', 1, 1, 0, true)"
        " set_place_render('q', 'x') r3 = get_places('q') r4 = get_place('q', 'p')"
        " r5 = get_place('a', 'p') r6 = check_place('q', 'p', 1, 1, 0)"
        " r7 = check_place('a', 'p', 1, 1, 0) r8 = detect_place('q', 1, 1, 0)"
        " add_req('q', 'r') del_req('q', 'r') del_req('a', 'r')");
    // The wording differs from function to function. detect_place's line carries the C++
    // signature, and scan_event_triggers reports a missing sprite rather than a missing trigger.
    EXPECT_EQ(got, (lines{
                       "* script add trigger fatal: can't find area ``q''",
                       "* script del trigger fatal: can't find area ``q''",
                       "* script del trigger fatal: can't find trigger ``t''",
                       "* script scan effect triggers fatal: no area ``q''",
                       "* script scan effect triggers fatal: no sprite ``s''",
                       "* script add place fatal: can't find area ``q''",
                       "* script del place fatal: can't find area ``q''",
                       "* script del place fatal: can't find place ``p''",
                       "* script set place tile fatal: can't find area ``q''",
                       "* script set place tile fatal: can't find place ``p''",
                       "* script fill place tiles fatal: can't find area ``q''",
                       "* script fill place tiles fatal: can't find place ``p''",
                       "* script set place render fatal: no area ``q''",
                       "* script get places fatal: can't find area ``q''",
                       "* script get place fatal: can't find area ``q''",
                       "* script get place fatal: can't find place ``p'' in area ``a''",
                       "* script check place fatal: couldn't load area ``q''",
                       "* script check place fatal: couldn't find place ``p'' on area ``a''",
                       "* int game::script_detect_place(lua_State*) fatal: can't find area ``q''",
                       "* script add req fatal: can't find area ``q''",
                       "* script del req fatal: can't find area ``q''",
                       "* script del req fatal: can't find req ``r'' on area ``a''",
                   }));
    // Every call that returns a value gives nil when it fails, including check_place on a missing
    // place.
    for (const char* name : {"r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8"})
        EXPECT_EQ(value_of(name), "nil") << name;
}

// The sprite sits at (4, 4, 0). far lies outside it and pl only fires for the player, so neither
// counts. The door type appears once even though d1 and d2 both name it. Types come back sorted,
// so alarm comes before door.
TEST_F(api_places, scan_event_triggers_lists_each_type_once_in_byte_order) {
    run_lua(
        "add_sprite('a', 's', 4, 4, 0)"
        " add_trigger('a', 'd1', {type = 'box', event_type = 'door', brc_x = 9, brc_y = 9})"
        " add_trigger('a', 'd2', {type = 'tile', event_type = 'door', center_x = 4.5,"
        "   center_y = 4.5})"
        " add_trigger('a', 'al', {type = 'box', event_type = 'alarm', brc_x = 9, brc_y = 9})"
        " add_trigger('a', 'far', {type = 'box', event_type = 'far', ulc_x = 10, ulc_y = 10,"
        "   brc_x = 12, brc_y = 12})"
        " add_trigger('a', 'pl', {type = 'box', event_type = 'mine', player_only = true,"
        "   brc_x = 9, brc_y = 9})"
        " found = scan_event_triggers('a', 's')");
    // alarm appearing shows that al's box, given only a lower-right corner of (9, 9), contains the
    // sprite.
    EXPECT_EQ(value_of("#found .. ':' .. table.concat(found, ',')"), "2:alarm,door");
    EXPECT_EQ(value_of("type(world.a.triggers.d1)"), "table");
    // Deleting al removes the only alarm trigger, so door alone is left.
    run_lua("del_trigger('a', 'al') found = scan_event_triggers('a', 's')");
    EXPECT_EQ(value_of("table.concat(found, ',')"), "door");
    // The only trigger of the name is deleted now: not found again.
    EXPECT_EQ(lines_of("del_trigger('a', 'al')"),
              (lines{"* script del trigger fatal: can't find trigger ``al''"}));
}

TEST_F(api_places, requirement_names_and_place_render_are_kept_on_the_area) {
    // Requirements form a set: a second add of key neither reports nor duplicates.
    EXPECT_TRUE(
        lines_of("add_req('a', 'key') add_req('a', 'key') set_place_render('a', 'r')").empty());
    // The area is looked up once, so the checks after del_req read the same object that the calls
    // change.
    const ref<area> a = cur_world->find_area("a");
    EXPECT_EQ(a->area_reqs, (std::set<std::string>{"key"}));
    EXPECT_EQ(a->place_render, "r");
    EXPECT_TRUE(lines_of("del_req('a', 'key')").empty());
    EXPECT_TRUE(a->area_reqs.empty());
    EXPECT_EQ(lines_of("del_req('a', 'key')"),
              (lines{"* script del req fatal: can't find req ``key'' on area ``a''"}));
}

// Everything after area_save is unsaved. area_reload reads places.dat back, so p returns and
// unsaved is gone, while the requirement set survives the reload.
TEST_F(api_places, places_are_saved_with_the_area_and_read_at_reload_and_open) {
    run_lua(tiles_text);
    run_lua(
        "add_place('a', 'p') set_place_tile('a', 'p', 2, 3, 0, true) add_req('a', 'key')"
        " area_save('a') del_place('a', 'p') add_place('a', 'unsaved')");
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "world/a/places.dat"));
    run_lua("area_reload('a')");
    EXPECT_EQ(value_of("tiles_text(get_place('a', 'p'))"), "2,3,0");
    EXPECT_EQ(value_of("get_place('a', 'unsaved')"), "nil");
    EXPECT_EQ(cur_world->find_area("a")->area_reqs.size(), 1u);  // a reload keeps them
    // After closing, clean_areas and a fresh open, the places come from the file again. The
    // requirement set, which is not in places.dat's round trip here, starts empty.
    run_lua("close_area('a') clean_areas() open_area('a', 16, 16)");
    EXPECT_EQ(value_of("tiles_text(get_place('a', 'p'))"), "2,3,0");
    EXPECT_TRUE(cur_world->find_area("a")->area_reqs.empty());
}

TEST_F(api_places, every_name_add_place_accepts_is_read_back_at_the_next_load) {
    // 65536 bytes is the longest name add_place takes. One more n makes the first name 65537
    // bytes.
    run_lua("longest = string.rep('n', 65536)");
    const lines got = lines_of(
        "add_place('a', longest .. 'n') add_place('a', longest) add_place('a', 'after')"
        " area_save('a') area_reload('a')");
    // The refusal is counted rather than matched as the whole log, so lines from the save or
    // reload do not matter. The oversized name adds nothing, and after still follows the accepted
    // name.
    EXPECT_EQ(std::count(got.begin(), got.end(),
                         "* script add place fatal: a place name of 65537 bytes is longer than "
                         "65536; no place is added"),
              1);
    // The list is read after area_reload, so both names have been through a save and a load.
    const std::vector<ref<place>>& read = cur_world->find_area("a")->places;
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0]->name.size(), 65536u);
    EXPECT_EQ(read[1]->name, "after");
}

}  // namespace
