// An area's block grids: drawn in the scene, shadow and pick passes under pick name 200 + i,
// and the roof over the player that hides what stands above its head.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include "render/pick_colour.h"
#include "render/render_switches.h"
#include "render/resting_state.h"
#include "script/game_rn.h"
#include "shell/globals.h"
#include "support/gl_state_check.h"
#include "support/gl_window.h"
#include "support/process_values.h"
#include "terrain/blockgrid_fixture.h"
#include "world/world.h"
#include "world_test_support.h"
#include "render/render_switches.h"

namespace {

using v3 = vecco<double, 3>;

class area_blockgrids : public gl_window {
  protected:
    lua_test_state L;
    ref<area> a;
    rstate rs;
    const gl_view view{0, 0, gl_window::width, gl_window::height};
    process_values values;

    void SetUp() override {
        gl_window::SetUp();
        apply_resting_gl_state(view.x, view.y, view.w, view.h);
        values.set(shadows_flag, false);
        game::init_RN();
        a = open_world_with_area(L, "yard", vecco<int, 2>(10, 10));
        rs.set_camera(10, v3(4, 4, 0));
    }
    void TearDown() override {
        a.clear();
        close_world_quietly();
        gl_window::TearDown();
    }
    ref<blockgrid> add_grid(const char* types) {
        ref<blockgrid> grid = make_grid(L, types, 10, 10);
        a->add_blockgrid(grid);
        return grid;
    }
    rgba_pixel centre_after(int pass) {
        clear(0, 0, 0, 0);
        cur_world->render(rs, renderpass(pass));
        EXPECT_TRUE(gl_state_rests(view)) << "pass " << pass;
        return read_pixel(gl_window::width / 2, gl_window::height / 2);
    }
};

}  // namespace

TEST_F(area_blockgrids, grids_draw_in_scene_shadow_and_pick_passes) {
    add_grid("{}");  // grid 0, empty: the blocks below are grid 1's
    ref<blockgrid> grid = add_grid("{stone = {}}");
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x) put(*grid, x, y, {"stone"});
    grid->lists_dirty = true;
    a->refresh_physics();
    EXPECT_TRUE(a->is_solid(3, 3, -0.25));

    EXPECT_NE(centre_after(1), (rgba_pixel{0, 0, 0, 0}));
    const auto pick = pick_colour::encode(201);
    EXPECT_EQ(centre_after(12), (rgba_pixel{pick[0], pick[1], pick[2], 255}));
    rs.select_mode = 1;  // selection picking draws the textured lists, no pick colour
    EXPECT_NE(centre_after(12), (rgba_pixel{pick[0], pick[1], pick[2], 255}));
    rs.select_mode = 0;
    for (int pass : {10, 0, 2, 3, 4, 5, 6, 8}) centre_after(pass);

    // Spotlit sprites hide the grids in the scene and pick passes.
    a->spotlight_sprites({"someone"});
    EXPECT_EQ(centre_after(1), (rgba_pixel{0, 0, 0, 0}));
}

TEST_F(area_blockgrids, roof_over_the_player) {
    const char* types = "{air = {walkthrough_flag = true}, floor = {floor_flag = true}}";
    ref<blockgrid> low = add_grid(types);
    ref<blockgrid> high = add_grid(types);
    a->update(unused_listener(), 0.1);
    EXPECT_FALSE(a->player_inside);
    EXPECT_EQ(a->visibility_roof, -50);

    put(*low, 3, 3, {"floor", "air", "air", "air", "air", "floor"});  // roof at level 6
    put(*high, 3, 3, {"floor", "air", "air", "air", "air", "air", "air", "air", "air", "floor"});
    ref<sprite> player = generate_sprite(a.get(), "player", v3(3.5, 3.5, -0.5));
    a->add_sprite(player);
    EXPECT_TRUE(a->get_player_inside());
    EXPECT_EQ(a->visibility_roof, -3.0);  // the nearer of -3 and -5

    player->body->p = v3(6.5, 6.5, -0.5);  // out under the open sky
    EXPECT_FALSE(a->get_player_inside());
    EXPECT_EQ(a->visibility_roof, -50);
}
