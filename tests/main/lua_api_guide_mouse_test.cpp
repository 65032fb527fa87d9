// What the Lua guide says about the mouse in the explore mode, checked in a real OpenGL
// window against the explore mode itself: which sprites a click can name, and the point
// that explore.mousemotion gets before and after the mouse moves.
#include <GL/glew.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "SDL.h"
#include "guide_game_fixture.h"
#include "guide_text.h"
#include "render/resting_state.h"
#include "render/screen_geometry.h"
#include "shell/play_explore.h"
#include "shell/playmode.h"
#include "support/gl_window.h"

using testing::HasSubstr;

namespace {

// The explore mode over the fixture's Lua state in a window that is all view; its script
// keeps the points explore.mousemotion gets in the list "motions".
class guide_mouse : public guide_game_fixture {
  protected:
    static void SetUpTestSuite() {
        const std::string error = gl_window_open(gl_window::width, gl_window::height, 32);
        if (!error.empty()) FAIL() << "GL window: " << error;
    }
    static void TearDownTestSuite() { gl_window_close(); }
    void SetUp() override {
        guide_game_fixture::SetUp();
        values.keep(screen);
        screen = screen_geometry::of_window(gl_window::width, gl_window::height);
        screen.view_w = screen.window_w;
        screen.view_h = screen.window_h;
        screen.offset_x = screen.offset_y = 0;
        apply_resting_gl_state(0, 0, screen.view_w, screen.view_h);
        write("game/explore_ui.lua", "");
        write("game/explore.lua",
              "explore = {} motions = {}\n"
              "function explore.update(dt) end\n"
              "function explore.mousemotion(x, y, z) motions[#motions + 1] ="
              " string.format('%.4f %.4f %.4f', x, y, z) end\n");
        mode = std::make_unique<play_explore>();
        mode->init(L);
        values.set(playmode::explore, mode.get());
        run_lua(
            "open_world() open_area('a', 49, 49) set_cur_area('a') add_terrain('a', 'ground', {})"
            " last_terrain_added('a')");
        take_log();
    }
    // The mode stops being the explore mode before it goes, and its UI context lets go of
    // its Lua table, so it goes before the Lua state.
    void TearDown() override {
        values.restore();
        mode.reset();
        guide_game_fixture::TearDown();
    }
    // Asks the camera for a view and jumps there, as a game does, and runs an update, which
    // the camera's centre waits for.
    void look_at(double x, double y, double z, double altitude, double angle) {
        run_lua("explore.view_center_x, explore.view_center_y, explore.view_center_z = " +
                std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z) +
                " explore.view_altitude, explore.view_angle = " + std::to_string(altitude) + ", " +
                std::to_string(angle) + " warp_camera()");
        mode->update(0.05);
        take_motions();
    }
    void move_mouse(int x, int y) {
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.x = static_cast<Uint16>(x);
        motion.motion.y = static_cast<Uint16>(y);
        mode->notice(&motion);
    }
    // The points explore.mousemotion got since the last call.
    std::vector<std::string> take_motions() {
        std::vector<std::string> points;
        const int n = std::stoi(text_of("#motions"));
        for (int i = 1; i <= n; ++i)
            points.push_back(text_of("motions[" + std::to_string(i) + "]"));
        run_lua("motions = {}");
        return points;
    }
    std::unique_ptr<play_explore> mode;
};

// A new sprite is not drawn in the pick pass: a click names it only after set_pick.
TEST_F(guide_mouse, PickSpriteNamesOnlySpritesThatSetPickTurnedOn) {
    run_lua(
        "add_sprite('a', 'crate', 20, 15, 0) set_renderable('a', 'crate', {type = 'physics',"
        " base = {type = 'cube', radius_x = 1, radius_y = 1, radius_z = 1}})");
    look_at(20, 15, 0, 10, 0);
    mode->render();
    move_mouse(gl_window::width / 2, gl_window::height / 2);  // over the crate
    const struct {
        const char* code;
        const char* picked;
    } cases[] = {
        {"", ""},  // picking is off for a new sprite
        {"set_pick('a', 'crate', true)", "crate"},
        {"set_pick('a', 'crate', false)", ""},
    };
    for (const auto& each : cases) {
        run_lua(each.code);
        EXPECT_EQ(text_of("pick_sprite()"), each.picked) << each.code;
    }
    // Before the play modes are made there is no explore mode to pick in.
    playmode::explore = nullptr;
    EXPECT_THAT(lines_of("picked = pick_sprite()"),
                testing::ElementsAre("* script pick sprite fatal: no explore mode"));
    EXPECT_EQ(text_of("picked"), "nil");
    playmode::explore = mode.get();
    EXPECT_THAT(folded_section("## Callbacks the engine calls"),
                HasSubstr("only a sprite that `set_pick(area, sprite, true)` turned on"));
    const std::string sprites = folded_section("### Sprites");
    EXPECT_THAT(sprites, HasSubstr("\"* script pick sprite fatal: no explore mode\", no result"));
    EXPECT_THAT(sprites, HasSubstr("off for a new sprite"));
    EXPECT_THAT(sprites, HasSubstr("answers the empty text for every sprite until "
                                   "`set_pick(area, sprite, true)` has been called for it"));
}

// explore.mousemotion gets the point under the mouse on the level plane through the point
// the camera looks at, after every update even with the mouse still; before the mouse has
// moved, the point under the window's top-left corner, and before a frame is drawn, the
// origin.
TEST_F(guide_mouse, MouseMotionGetsThePointUnderTheMouseAfterEveryUpdate) {
    // The top-left corner of a straight-down view from the altitude lies this far west and
    // north of the centre: the view is square, 50 degrees high.
    const auto corner = [](double x, double y, double z, double altitude) {
        const double half = altitude * std::tan(25 * std::numbers::pi / 180);
        char text[64];
        std::snprintf(text, sizeof text, "%.4f %.4f %.4f", x - half, y - half, z);
        return std::string(text);
    };
    const struct {
        const char* why;
        double x, y, z, altitude, angle;
        bool drawn, moved;  // a frame drawn, the mouse moved to the window's middle
        std::string point;
    } cases[] = {
        {"before the first frame is drawn", 20, 15, 0, 10, 0, false, false, "0.0000 0.0000 0.0000"},
        {"the top-left corner", 20, 15, 0, 10, 0, true, false, corner(20, 15, 0, 10)},
        {"the corner moves with the camera, on the plane at its target's height", 24, 30, -2, 8, 0,
         true, false, corner(24, 30, -2, 8)},
        {"the mouse in the middle of a slanted view: the target", 24, 30, -2, 8, 0.3, true, true,
         "24.0000 30.0000 -2.0000"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.why);
        look_at(each.x, each.y, each.z, each.altitude, each.angle);
        if (each.drawn) mode->render();
        if (each.moved) {
            move_mouse(gl_window::width / 2, gl_window::height / 2);
            EXPECT_THAT(take_motions(), testing::ElementsAre(each.point));
        }
        // The mouse stands still: one call for each update.
        for (int update = 0; update < 3; ++update) mode->update(0.05);
        EXPECT_THAT(take_motions(), testing::ElementsAre(each.point, each.point, each.point));
    }
    const std::string callbacks = folded_section("## Callbacks the engine calls");
    EXPECT_THAT(callbacks,
                HasSubstr("the point under the mouse on the level plane through the point the "
                          "camera looks at"));
    EXPECT_THAT(callbacks, HasSubstr("even when the mouse stands still"));
    EXPECT_THAT(callbacks, HasSubstr("the point under the window's top-left corner"));
    EXPECT_THAT(callbacks, HasSubstr("before the mode's first frame is drawn it is (0, 0, 0)"));
}

}  // namespace
