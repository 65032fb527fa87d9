// Drawing the world and its current area pass by pass, in a real OpenGL window: who is
// offered which pass with which pick name, and that every pass leaves the resting state.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "render/resting_state.h"
#include "script/game_rn.h"
#include "render/render_switches.h"
#include "shell/globals.h"
#include "support/gl_state_check.h"
#include "support/asset_folder.h"
#include "support/gl_window.h"
#include "support/lua_test_state.h"
#include "support/process_values.h"
#include "world/world.h"
#include "world_test_support.h"

namespace {

using v3 = vecco<double, 3>;

// The area that the Lua function take_away empties, as the scripts' set_renderable and
// close_area would: the sprite "listed" loses its renderable, then the area closes.
ref<area> area_to_take_away;

int take_away(lua_State*) {
    if (const ref<sprite> listed = area_to_take_away->find_sprite("listed"))
        listed->set_renderable(ref<renderable>());
    cur_world->close_area(area_to_take_away);
    return 0;
}

class world_render : public gl_window {
  protected:
    std::vector<recorded_draw> draws;
    ref<area> a;
    rstate rs;
    const gl_view view{0, 0, gl_window::width, gl_window::height};
    process_values values;

    void SetUp() override {
        gl_window::SetUp();
        apply_resting_gl_state(view.x, view.y, view.w, view.h);
        values.set(shadows_flag, false);
        game::init_RN();
        make_world();
        rs.set_camera(10, v3(4, 4, 0));
    }
    void make_world() { a = open_world_with_area(nullptr, "a", vecco<int, 2>(8, 8)); }
    void TearDown() override {
        close_world_quietly();
        gl_window::TearDown();
    }
    ref<sprite> add(const std::string& name, int layer, bool pick, v3 p = v3(4, 4, 0)) {
        ref<sprite> s = generate_sprite(a.get(), name, p);
        a->add_sprite(s);
        s->set_layer(layer);
        s->set_pick(pick);
        auto* r = new recording_renderable;
        r->draws = &draws;
        s->set_renderable(mkref<renderable>(r));
        return s;
    }
    // The pick names drawn in one pass, which must leave the resting state.
    std::vector<int> drawn_in(int pass) {
        draws.clear();
        cur_world->render(rs, renderpass(pass));
        EXPECT_TRUE(gl_state_rests(view)) << "pass " << pass;
        std::vector<int> names;
        for (const recorded_draw& d : draws) {
            EXPECT_EQ(d.pass, pass);
            names.push_back(d.pick_name);
        }
        return names;
    }
};

TEST_F(world_render, pass_layer_pick_flag_and_spotlight_table) {
    add("plain", 0, false);        // 400
    add("pickable", 0, true);      // 401
    add("overlay", 1, false);      // 402
    add("overlay_pick", 1, true);  // 403
    add("dead", 0, true);          // 404
    add("last", 0, true);          // 405
    a->del_sprite(a->find_sprite("dead"));
    using names = std::vector<int>;
    const std::map<int, names> normal = {
        {0, {}},          {1, {400, 401, 405}},
        {2, {}},          {3, {400, 401, 402, 403, 405}},
        {4, {}},          {5, {}},
        {6, {}},          {7, {}},
        {8, {402, 403}},  {10, {}},  // no shadows: the capture pass draws nothing
        {12, {401, 405}},
    };
    for (const auto& [pass, expected] : normal) EXPECT_EQ(drawn_in(pass), expected) << pass;

    a->spotlight_sprites({"overlay", "dead", "missing"});
    const std::map<int, names> spotlit = {
        {1, {402}}, {12, {402}}, {3, {400, 401, 402, 403, 405}}, {8, {402, 403}}};
    for (const auto& [pass, expected] : spotlit) EXPECT_EQ(drawn_in(pass), expected) << pass;
    a->spotlight_sprites({});
    EXPECT_EQ(drawn_in(1), (names{400, 401, 405}));
}

TEST_F(world_render, shadow_pass_draws_layer_zero_when_shadows_are_on) {
    add("ground", 0, false);
    add("over", 1, false);
    draws.clear();
    shadows_flag = true;
    // Without a shadow map the area still offers the pass to its layer-0 sprites.
    a->render(rs, pass_shadow_capture);
    shadows_flag = false;
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].pick_name, 400);
}

TEST_F(world_render, sprites_under_the_roof_and_outside_the_view_are_skipped) {
    add("high", 0, false, v3(4, 4, -2));
    add("low", 0, false, v3(4, 4, -1.9));
    add("far_away", 0, false, v3(400, 4, 0));
    a->player_inside = true;
    a->visibility_roof = -2;
    EXPECT_EQ(drawn_in(1), (std::vector<int>{401}));
}

TEST_F(world_render, transition_passes_draw_only_while_one_is_held) {
    std::vector<int> trans_draws;
    auto* t = new scripted_trans;
    t->renders = &trans_draws;
    drawn_in(5);
    EXPECT_TRUE(trans_draws.empty());
    cur_world->set_trans(mkref<trans>(t));
    drawn_in(5);
    cur_world->update(unused_listener(), 0.1);  // finished: the tail holds it
    drawn_in(5);
    EXPECT_EQ(trans_draws, (std::vector<int>{5, 5}));
}

TEST_F(world_render, pick_pass_keeps_the_scene_frustum) {
    add("s", 0, true);
    drawn_in(1);
    double planes[6][4];
    std::copy(&rs.frustum[0][0], &rs.frustum[0][0] + 24, &planes[0][0]);
    rs.set_camera(10, v3(-50, -50, 0));
    drawn_in(12);
    EXPECT_TRUE(std::equal(&planes[0][0], &planes[0][0] + 24, &rs.frustum[0][0]));
    EXPECT_EQ(rs.cur_pass, 12);
}

TEST_F(world_render, shadows_on_every_pass_still_rests_and_sprites_draw) {
    shadows_flag = true;
    make_world();
    ASSERT_TRUE(cur_world->shadowmap_ref);
    add("ground", 0, true);
    cur_world->update(unused_listener(), 0.1);
    // The 128-pixel window is smaller than the 256 map, so the capture is skipped.
    const std::set<int> drawing_passes = {1, 3, 12};
    for (int pass : {10, 0, 1, 2, 3, 4, 5, 6, 8, 12})
        EXPECT_EQ(drawn_in(pass).size(), drawing_passes.count(pass)) << pass;
}

TEST_F(world_render, terrains_draw_in_their_passes_compiled_once_and_sprites_keep_their_names) {
    lua_test_state lua;
    lua.push("{init_altitude = -1, transparent_flag = true}");
    ref<terrain> t = generate_terrain(a.get(), "pond", 8, 8, lua);
    lua_pop(lua.get(), 1);
    a->add_terrain(t);
    a->refresh_terrain_visibility();
    add("ground", 0, true);
    for (int frame = 0; frame < 3; ++frame)
        for (int pass : {10, 0, 1, 2, 3, 4, 5, 6, 8, 12})
            for (int name : drawn_in(pass)) EXPECT_EQ(name, 400) << pass;
    EXPECT_EQ(t->compile_count, 1);
}

TEST_F(world_render, scene_passes_without_a_current_area_still_rest) {
    cur_world->cur_area.clear();
    for (int pass : {10, 0, 1, 2, 3, 4, 5, 6, 8, 12}) EXPECT_TRUE(drawn_in(pass).empty());
}

}  // namespace

namespace {

TEST_F(world_render, daylight_sets_the_sun_and_at_night_the_lamp) {
    daytime& clock = *cur_world->daytime_ref;
    clock.lamp_on = true;
    clock.lamp_diffuse = vecco<float, 4>(0.5f, 0.25f, 0.125f, 1);
    clock.sun_direction = v3(0, 0, 1);
    rs.set_camera(10, v3(4, 5, 6));
    glPushMatrix();
    glLoadIdentity();
    clock.begin_lighting(0, rs);
    EXPECT_TRUE(gl_bool(GL_LIGHT0));
    EXPECT_TRUE(gl_bool(GL_LIGHT1));
    GLfloat position[4], diffuse[4], attenuation;
    glGetLightfv(GL_LIGHT1, GL_POSITION, position);
    EXPECT_EQ(position[0], 4);
    EXPECT_EQ(position[1], 5);
    EXPECT_EQ(position[2], 2);  // four units up: up is negative z
    EXPECT_EQ(position[3], 1);
    glGetLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
    EXPECT_EQ(diffuse[1], 0.25f);
    glGetLightfv(GL_LIGHT1, GL_QUADRATIC_ATTENUATION, &attenuation);
    EXPECT_FLOAT_EQ(attenuation, 0.025f);
    glGetLightfv(GL_LIGHT0, GL_POSITION, position);
    EXPECT_EQ(position[2], 1);
    EXPECT_EQ(position[3], 0);  // directional
    clock.end_lighting();
    glPopMatrix();
    EXPECT_FALSE(gl_bool(GL_LIGHT0));
    EXPECT_FALSE(gl_bool(GL_LIGHT1));
    EXPECT_TRUE(gl_state_rests(view));
}

}  // namespace

// Under LeakSanitizer: the X library keeps the visual information of the test window's GL
// context for the life of the process, which the leak check at exit counts as lost.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libX11.so\n";
}

// A lualist reads the script's list while it draws, so a metamethod of an entry may run a
// script that drops that very renderable and closes the area: the drawing finishes with what
// it holds and touches nothing freed.
TEST_F(world_render, a_list_read_while_drawing_may_take_its_own_sprite_away) {
    asset_folder assets;
    assets.write_png("dot.png", 4, 4, 255, 255, 255, 255);
    lua_test_state L;
    lua_register(L, "take_away", take_away);
    ASSERT_TRUE(
        L.run("local done = false\n"
              "renderable_lualist = {[''] = {setmetatable({}, {__index = function()\n"
              "  if not done then done = true take_away() end\n"
              "  return 0\n"
              "end})}}"));
    add("listed", 0, false);
    L.push("{type = 'lualist', texture = 'dot.png', size_x = 0.5, size_y = 0.5}");
    a->find_sprite("listed")->set_renderable(generate_renderable(L));
    lua_pop(L, 1);
    area_to_take_away = a;
    a.clear();  // the world's lists hold the area now, as they would for a script's
    draws.clear();
    cur_world->render(rs, pass_opaque);
    EXPECT_TRUE(gl_state_rests(view));
    EXPECT_TRUE(area_to_take_away->sprites.empty());
    area_to_take_away.clear();
}
