// The explore mode's frame in a real OpenGL window: the world's passes in their order, the
// lens effects in z order after the scene and before the overlay sprites, and the camera
// copied into the render state first.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/resting_state.h"
#include "render/rstate.h"
#include "renderables/renderable.h"
#include "render/render_switches.h"
#include "shell/globals.h"
#include "shell/play_explore.h"
#include "support/gl_window.h"
#include "support/process_values.h"
#include "world/world.h"
#include "render/screen_geometry.h"

namespace {

using drawing_log = std::vector<std::string>;

// Logs the number of each pass it is drawn in and draws nothing, so the log alone shows which
// passes reached the two sprites and in what order.
class pass_recorder : public renderable {
  public:
    explicit pass_recorder(drawing_log* log) : log(log) {}
    void render(particle*, rstate& rs) override {
        log->push_back("pass " + std::to_string(rs.cur_pass));
    }
    // A fixed cube from -1 to 1 on each axis, whatever the sprite's position.
    void compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) override {
        min = vecco<double, 3>(-1, -1, -1);
        max = vecco<double, 3>(1, 1, 1);
    }

  private:
    // Not owned: it points at the fixture's log, which is declared before meadow and mode and so
    // is destroyed after them.
    drawing_log* log;
};

// Logs its name each time it is drawn and reports a fixed z, so the log shows the order the mode
// drew the effects in.
class effect_recorder : public lenseffect {
  public:
    effect_recorder(drawing_log* log, std::string name, double z)
        : log(log), name(std::move(name)), z(z) {}
    void render(const lens_view&) override { log->push_back(name); }
    double z_order() const override { return z; }

  private:
    drawing_log* log;
    std::string name;
    double z;
};

class explore_render : public gl_window {
  protected:
    void SetUp() override {
        gl_window::SetUp();
        // The whole window is the view; screen is kept by values and put back after the test, as
        // is the shadow switch set off below.
        apply_resting_gl_state(0, 0, width, height);
        values.keep(screen);
        screen.window_w = screen.view_w = width;
        screen.window_h = screen.view_h = height;
        values.set(shadows_flag, false);
        testing::internal::CaptureStdout();
        cur_world = new world;
        meadow = mkref(new area);
        meadow->init(nullptr, "meadow", vecco<int, 2>(49, 49));
        cur_world->open_area(meadow);
        cur_world->cur_area = meadow;
        // Both sprites sit at (20, 20, 0), where the test centres the camera: ground on layer 0
        // and overlay on layer 1.
        add("ground", 0);
        add("overlay", 1);
        testing::internal::GetCapturedStdout();
        // The size that init gives the UI context from the virtual desktop.
        mode.ui.size = vecco<double, 3>(width, height, 0);
    }
    void TearDown() override {
        testing::internal::CaptureStdout();
        delete cur_world;
        cur_world = nullptr;
        meadow.clear();
        testing::internal::GetCapturedStdout();
        gl_window::TearDown();
    }
    void add(const std::string& name, int layer) {
        ref<sprite> s = generate_sprite(meadow.get(), name, vecco<double, 3>(20, 20, 0));
        meadow->add_sprite(s);
        s->set_layer(layer);
        s->set_renderable(mkref<renderable>(new pass_recorder(&log)));
    }

    drawing_log log;
    process_values values;
    ref<area> meadow;
    play_explore mode;
};

TEST_F(explore_render, ScenePassesThenLensEffectsByZOrderThenOverlay) {
    // The names sort "a_top" before "b_low", but the z values put b_low first, so the expected log
    // shows z order winning over name order.
    mode.set_lenseffect("a_top", mkref<lenseffect>(new effect_recorder(&log, "lens z 0.3", 0.3)));
    mode.set_lenseffect("b_low", mkref<lenseffect>(new effect_recorder(&log, "lens z 0.1", 0.1)));
    mode.update(0);  // builds the drawing order of the effects
    // Setting the want and warping to it settles the camera at once, so the values that render
    // copies into its state are fixed ones to compare against.
    mode.camera.set_center(vecco<double, 3>(20, 20, 0));
    mode.camera.set_want(10, vecco<double, 3>(20, 20, 0), 1);
    mode.camera.warp_to_want();
    mode.camera.update(0);
    // Drops anything logged before this frame, so only render's own drawing is checked.
    log.clear();
    mode.render();
    EXPECT_EQ(log,
              (drawing_log{"pass 1", "pass 3", "pass 3", "lens z 0.1", "lens z 0.3", "pass 8"}));
    // render copies altitude, centre and angle from the camera into the render state.
    EXPECT_EQ(mode.render_state.distance, mode.camera.get_altitude());
    EXPECT_EQ(mode.render_state.target, mode.camera.get_center());
    EXPECT_EQ(mode.render_state.view_angle, mode.camera.get_angle());
}

}  // namespace
