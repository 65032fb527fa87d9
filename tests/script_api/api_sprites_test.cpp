// The game functions for sprites, called from Lua.
#include <gtest/gtest.h>

#include "renderables/renderable.h"
#include "script/game_rn.h"
#include "shell/globals.h"
#include "shell/play.h"
#include "game_api_fixture.h"
#include "world/world.h"

namespace {

// A kind with a known box that only this test builds through the factory.
class renderable_api_box : public renderable {
  public:
    // This box gives a bounding radius of sqrt(4² + 5² + 6²) = sqrt(77), the length of the max
    // corner, and a bounding box with ulc (-1, -2, -3) and brc (4, 5, 6).
    void compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) override {
        min = vecco<double, 3>(-1, -2, -3);
        max = vecco<double, 3>(4, 5, 6);
    }
};
// The setup installs this table as the test kinds and the teardown clears it, so api_test_box can
// be built only within these tests.
const kind_entry<renderable> box_kinds[] = {
    {"api_test_box", make_kind<renderable, renderable_api_box>},
};

using lines = std::vector<std::string>;

class api_sprites : public game_api_fixture {
  protected:
    void SetUp() override {
        game_api_fixture::SetUp();
        set_test_renderable_kinds(box_kinds, kind_count(box_kinds));
        // Every test starts with areas a and b of 8 by 8, with a current.
        run_lua("open_world() open_area('a', 8, 8) open_area('b', 8, 8) set_cur_area('a')");
        take_log();
    }
    void TearDown() override {
        set_test_renderable_kinds(nullptr, 0);
        game_api_fixture::TearDown();
    }
    bool check(const std::string& condition) {
        // "and true or false" turns any Lua value into a boolean, so nil gives false just as false
        // does.
        run_lua("check_result = (" + condition + ") and true or false");
        lua_getglobal(L, "check_result");
        const bool value = lua_toboolean(L, -1);
        lua_pop(L, 1);
        return value;
    }
    ref<sprite> find(const char* area_name, const char* name) {
        // A null ref means no sprite of that name in that area.
        return cur_world->find_area_sprite(area_name, name);
    }
};

TEST_F(api_sprites, add_twice_refuses_and_delete_frees_the_name) {
    // The second add of s is refused and the first s stays. The add without coordinates in area q
    // reports only the missing area.
    const lines got = lines_of(
        "add_sprite('a', 's', 1, 2, 3) add_sprite('a', 's', 0, 0, 0) add_sprite('q', 's')"
        " del_sprite('a', 's') add_sprite('a', 's', 4, 5, 6) del_sprite('a', 'zz')"
        " del_sprite('q', 's')");
    EXPECT_EQ(got, (lines{"* script add sprite fatal: area ``a'' already has sprite ``s''",
                          "* script add sprite fatal: can't find area ``q''",
                          "* script del sprite fatal: can't find sprite ``zz''",
                          "* script del sprite fatal: can't find area ``q''"}));
    ASSERT_TRUE(find("a", "s"));
    EXPECT_EQ(find("a", "s")->body->p, (vecco<double, 3>(4, 5, 6)));
    // The deleted s is still in the list next to the new one until the next update removes it.
    EXPECT_EQ(cur_world->find_area("a")->sprites.size(), 2u);  // the dead one until the update
    EXPECT_TRUE(check("has_sprite('a', 's') and not has_sprite('a', 'zz')"));
}

// A position that is not finite is refused before any sprite is made or moved: a sprite at
// NaN is drawn nowhere and found by no query.
TEST_F(api_sprites, positions_that_are_not_finite_are_refused) {
    run_lua("add_sprite('a', 's', 1, 2, 3)");
    take_log();
    const struct {
        const char* call;
        const char* line;
    } cases[] = {
        {"add_sprite('a', 'n', 0/0, 0, 0)", "add sprite warning: argument 3"},
        {"add_sprite('a', 'n', 0, 1/0, 0)", "add sprite warning: argument 4"},
        {"add_sprite('a', 'n', 0, 0, -1/0)", "add sprite warning: argument 5"},
        {"transfer_sprite('a', 's', 'b', 0/0, 1)", "transfer sprite warning: argument 4"},
        {"transfer_sprite('a', 's', 'b', 1, 1e309)", "transfer sprite warning: argument 5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lines_of(c.call), lines{std::string("! script ") + c.line +
                                          " is not a finite number, nothing done"})
            << c.call;
        // After every refused call, n was never made and s is still at (1, 2, 3).
        EXPECT_FALSE(find("a", "n")) << c.call;
        ASSERT_TRUE(find("a", "s")) << c.call;
        EXPECT_EQ(find("a", "s")->body->p, (vecco<double, 3>(1, 2, 3))) << c.call;
    }
}

TEST_F(api_sprites, transfer_keeps_height_and_reports_in_order) {
    run_lua("add_sprite('a', 's', 1, 2, -3)");
    // The checks run in this order: source area, sprite, destination area. Only the first problem
    // of each call is reported.
    const lines got = lines_of(
        "transfer_sprite('q', 's', 'b') transfer_sprite('a', 'zz', 'b')"
        " transfer_sprite('a', 's', 'q') transfer_sprite('a', 's', 'b', 7, 8)");
    EXPECT_EQ(got, (lines{"* script transfer sprite fatal: can't find source area ``q''",
                          "* script transfer sprite fatal: can't find sprite ``zz''",
                          "* script transfer sprite fatal: can't find dest area ``q''"}));
    ASSERT_TRUE(find("b", "s"));
    // x and y come from the call, while z keeps the sprite's old -3.
    EXPECT_EQ(find("b", "s")->body->p, (vecco<double, 3>(7, 8, -3)));
    EXPECT_FALSE(find("a", "s"));
}

// A mover set from Lua is applied at once with no time, then on every world update; no table
// detaches it, and bad descriptions are the factory's report lines.
TEST_F(api_sprites, set_mover_attaches_applies_and_detaches) {
    sstate listener;
    run_lua("add_sprite('a', 's', 1, 1, 0)");
    const lines got = lines_of(
        "set_mover('q', 's', {}) set_mover('a', 'zz', {}) set_mover('a', 's', {type = 'Line'})"
        " set_mover('a', 's', 'line')"
        " set_mover('a', 's', {type = 'warp', x = 3, y = 4, z = -2, ignore_terrain = true})");
    EXPECT_EQ(got, (lines{"* script set mover fatal: can't find area ``q''",
                          "* script set mover fatal: can't find sprite ``zz''",
                          "* generate mover fatal: unknown type ``Line''"}));
    ref<sprite> s = find("a", "s");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->body->p, (vecco<double, 3>(3, 4, -2)));  // applied on attaching
    run_lua("set_mover('a', 's', {type = 'spin', spin_rate = 2})");
    take_log();
    // A spin rate of 2 over 0.25 seconds turns the sprite by 0.5.
    cur_world->update(listener, 0.25);
    EXPECT_DOUBLE_EQ(s->body->face_angle, 0.5);
    run_lua("set_mover('a', 's')");
    // With no table the mover is removed. The next update leaves the angle where the spin stopped.
    EXPECT_FALSE(s->mover_ref);
    cur_world->update(listener, 0.25);
    EXPECT_DOUBLE_EQ(s->body->face_angle, 0.5);
}

TEST_F(api_sprites, signature_messages_and_face_angle_default) {
    // The call without an angle leaves the face angle at 1.5.
    run_lua("add_sprite('a', 's') set_face_angle('a', 's', 1.5) set_face_angle('a', 's')");
    EXPECT_EQ(find("a", "s")->body->face_angle, 1.5);
    const lines got = lines_of(
        "set_face_angle('q', 's', 1) set_face_angle('a', 'zz', 1) clear_soundable('a', 'zz')"
        " r = is_soundable_finished('q', 's')");
    EXPECT_EQ(
        got,
        (lines{"* int game::script_set_face_angle(lua_State*) fatal: can't find area ``q''",
               "* int game::script_set_face_angle(lua_State*) fatal: can't find sprite ``zz''",
               "* int game::script_clear_soundable(lua_State*) fatal: can't find sprite ``zz''",
               "* int game::script_is_soundable_finished(lua_State*) fatal: can't find area "
               "``q''"}));
    // A sprite with no soundable counts as finished. A missing area gives nil.
    EXPECT_TRUE(check("r == nil and is_soundable_finished('a', 's') == true"));
    // A table where a number is expected raises a Lua error, which pcall catches.
    EXPECT_TRUE(check("not pcall(set_face_angle, 'a', 's', {})"));
}

TEST_F(api_sprites, renderable_attach_detach_and_bounding_box) {
    run_lua("add_sprite('a', 's') set_renderable('a', 's', {type = 'api_test_box'})");
    const ref<sprite> s = find("a", "s");
    ASSERT_TRUE(s->renderable_ref);
    // sqrt(16 + 25 + 36) = sqrt(77), the length of the box's max corner.
    EXPECT_DOUBLE_EQ(s->bounding_radius, std::sqrt(16.0 + 25 + 36));
    EXPECT_TRUE(
        check("(function() local b = get_sprite_bounding_box('a', 's')"
              " return b.ulc_x == -1 and b.ulc_z == -3 and b.brc_y == 5 end)()"));
    // The unknown type also removes the renderable that was attached.
    const lines got = lines_of("set_renderable('a', 's', {type = 'nope'})");
    EXPECT_EQ(got, (lines{"* generate renderable fatal: unknown renderable type ``nope''"}));
    EXPECT_FALSE(s->renderable_ref);
    run_lua("set_renderable('a', 's', {type = 'api_test_box'}) set_renderable('a', 's')");
    EXPECT_FALSE(s->renderable_ref);
    // With no renderable, the radius is 0 and the bounding box reads as all zeros.
    EXPECT_EQ(s->bounding_radius, 0);
    EXPECT_TRUE(check("get_sprite_bounding_box('a', 's').brc_x == 0"));
    EXPECT_EQ(
        lines_of("set_renderable('q', 's', {}) r = get_sprite_bounding_box('a', 'zz')"),
        (lines{"* script set renderable fatal: can't find area ``q''",
               "* script get sprite bound fatal: couldn't find sprite ``zz'' on area ``a''"}));
}

TEST_F(api_sprites, pick_layer_profile_and_event_filter) {
    // A layer of 1.9 is stored as the integer 1. Setting the event filter counter turns the filter
    // on and stores 2 as its time.
    run_lua(
        "add_sprite('a', 's') set_pick('a', 's', 1) set_layer('a', 's', 1.9)"
        " set_step_soundable_profile('a', 's', 'gravel')"
        " set_sprite_event_filter_counter('a', 's', 2)");
    const ref<sprite> s = find("a", "s");
    EXPECT_TRUE(s->pick_flag);
    EXPECT_EQ(s->layer, 1);
    EXPECT_EQ(s->step_profile, "gravel");
    EXPECT_TRUE(s->event_filter_flag);
    EXPECT_EQ(s->event_filter_time, 2);
    // nil is false to set_pick, so picking is turned off.
    run_lua("set_pick('a', 's', nil)");
    EXPECT_FALSE(s->pick_flag);
    EXPECT_EQ(lines_of("set_pick('q', 's', 1) set_layer('a', 'zz', 1)"
                       " set_step_soundable_profile('q', 's', 'x')"
                       " set_sprite_event_filter_counter('q', 's', 1)"),
              (lines{"* script set pick fatal: area ``q'' not found",
                     "* script set layer fatal: sprite ``zz'' not found on area ``a''",
                     "* script set step soundable profile fatal: area ``q'' not found",
                     "* script set sprite event filter counter fatal: couldn't find sprite ``s'' "
                     "on area ``q''"}));
}

TEST_F(api_sprites, particle_tables_in_and_out) {
    run_lua(
        "add_sprite('a', 's', 1, 2, 3)"
        " p = get_sprite_particle('a', 's')"
        " set_sprite_particle('a', 's', {face_angle = 0.5})");
    // A sprite added with coordinates starts with radius 1.
    EXPECT_TRUE(check("p.p_x == 1 and p.p_y == 2 and p.p_z == 3 and p.radius == 1"));
    const ref<sprite> s = find("a", "s");
    EXPECT_EQ(s->body->face_angle, 0.5);
    // Fields left out of the table become zero rather than keeping their old values: position (1,
    // 2, 3) becomes the origin and radius 1 becomes 0.
    EXPECT_EQ(s->body->p, (vecco<double, 3>()));
    EXPECT_EQ(s->body->radius, 0);
    EXPECT_EQ(lines_of("set_sprite_particle('a', 's', 5) r = get_sprite_particle('q', 's')"),
              (lines{"* script set sprite particle fatal: particle of ``s'' is not a table",
                     "* script get sprite particle fatal: couldn't find area ``q''"}));
}

TEST_F(api_sprites, distances) {
    // s is added without coordinates and t at (3, 4, 12). The plain distance ignores height,
    // sqrt(9 + 16) = 5, while the flag adds it, sqrt(9 + 16 + 144) = 13.
    run_lua("add_sprite('a', 's') add_sprite('a', 't', 3, 4, 12)");
    EXPECT_TRUE(check("sprite_sprite_distance('a', 's', 't') == 5"));
    EXPECT_TRUE(check("sprite_sprite_distance('a', 's', 't', true) == 13"));
    EXPECT_TRUE(check("sprite_sprite_distance('a', 's', 's', true) == 0"));
    EXPECT_TRUE(check("sprite_point_distance('a', 't', 0, 0, 0) == 5"));
    // Any true value works as the flag, here 1.
    EXPECT_TRUE(check("sprite_point_distance('a', 't', 0, 0, 0, 1) == 13"));
    const lines got = lines_of("r = sprite_sprite_distance('a', 's', 'zz')");
    ASSERT_GE(got.size(), 1u);
    EXPECT_EQ(got[0], "* script sprite sprite distance fatal: couldn't find sprite ``zz''");
    EXPECT_TRUE(check("r == nil"));
}

TEST_F(api_sprites, spotlight_and_pick_without_a_mode) {
    // Names are kept as given whether or not such a sprite exists. The number 3 is stored as "3".
    run_lua("add_sprite('a', 's') spotlight_sprites('a', {'s', 't', 3})");
    const ref<area> a = cur_world->find_area("a");
    EXPECT_EQ(a->spotlight_names, (std::set<std::string>{"s", "t", "3"}));
    // An empty list clears the spotlight set.
    run_lua("spotlight_sprites('a', {})");
    EXPECT_TRUE(a->spotlight_names.empty());
    EXPECT_EQ(lines_of("spotlight_sprites('q', {}) r = pick_sprite()"),
              (lines{"* script spotlight sprites fatal: couldn't load area ``q''",
                     "* script pick sprite fatal: no explore mode"}));
}

TEST_F(api_sprites, close_world_from_a_running_world_waits_for_the_update) {
    // A sprite update that runs a script which closes the world, as a mover or trigger may.
    class closing_renderable : public renderable {
      public:
        // L and saw_world are set by the test before the sprite is updated.
        lua_State* L = nullptr;
        bool* saw_world = nullptr;
        void update(particle*, double) override {
            // The script runs inside the world's own update. saw_world records whether the world
            // still exists right after close_world returns.
            luaL_dostring(L, "close_world()");
            *saw_world = cur_world != nullptr;
        }
    };
    run_lua("add_sprite('a', 's')");
    auto* closer = new closing_renderable;
    bool saw_world = false;
    closer->L = L;
    closer->saw_world = &saw_world;
    find("a", "s")->set_renderable(mkref<renderable>(closer));
    sstate listener;
    cur_world->update(listener, 0.1);
    // The world was still there inside the update and is gone once the update returns, so
    // close_world only takes effect after the update.
    EXPECT_TRUE(saw_world);
    EXPECT_EQ(cur_world, nullptr);
    // With the world closed, is_area_open reports area a as not open.
    run_lua("r = is_area_open('a')");
    EXPECT_FALSE(check("r"));
}

}  // namespace

namespace {

TEST_F(api_sprites, wrong_argument_types_raise_before_anything_changes) {
    const char* const calls[] = {
        "add_sprite({}, 's')",           "add_sprite('a', {})",
        "del_sprite('a', print)",        "transfer_sprite('a', 's', {})",
        "set_layer({}, 's', 1)",         "spotlight_sprites({}, {})",
        "set_renderable(true, 's', {})", "sprite_sprite_distance('a', 's', {})",
    };
    // The sprite count is taken once, and each raising call must leave it unchanged.
    run_lua("add_sprite('a', 's')");
    const size_t sprites = cur_world->find_area("a")->sprites.size();
    for (const char* call : calls) {
        // pcall catches the Lua error each wrong argument type raises, so the loop goes on to the
        // next call.
        EXPECT_TRUE(check(std::string("not pcall(function() ") + call + " end)")) << call;
        EXPECT_EQ(cur_world->find_area("a")->sprites.size(), sprites) << call;
    }
    EXPECT_EQ(lua_gettop(L), 1);  // only the message handler the registration left
}

}  // namespace
