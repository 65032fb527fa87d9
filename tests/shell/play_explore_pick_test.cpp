// Picking the sprite under the mouse in a real OpenGL window, by colour IDs and by
// selection mode, in a window that is all view and in one letterboxed by bars above and
// below: each test sprite draws a flat rectangle in eye space in the pick pass, so where it
// lies in the view does not hang on the camera.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/pick_colour.h"
#include "render/resting_state.h"
#include "render/rstate.h"
#include "renderables/renderable.h"
#include "render/render_switches.h"
#include "shell/globals.h"
#include "shell/play_explore.h"
#include "shell/playcontroller_live.h"
#include "support/gl_window.h"
#include "support/process_values.h"
#include "world/world.h"
#include "render/screen_geometry.h"

namespace {

// A rectangle [x0, x1] x [y0, y1] at eye depth z, drawn in the pick colour of its name.
class eye_rectangle : public renderable {
  public:
    eye_rectangle(double x0, double y0, double x1, double y1, double z)
        : x0(x0), y0(y0), x1(x1), y1(y1), z(z) {}
    void render(particle*, rstate& rs) override {
        if (rs.cur_pass != pass_pick) return;
        const auto colour = pick_colour::encode(rs.pick_name);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glColor4ub(colour[0], colour[1], colour[2], colour[3]);
        glBegin(GL_QUADS);
        glVertex3d(x0, y0, z);
        glVertex3d(x1, y0, z);
        glVertex3d(x1, y1, z);
        glVertex3d(x0, y1, z);
        glEnd();
        glColor4ub(255, 255, 255, 255);
        glPopMatrix();
    }
    void compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) override {
        min = vecco<double, 3>(-1, -1, -1);
        max = vecco<double, 3>(1, 1, 1);
    }

  private:
    double x0, y0, x1, y1, z;
};

class explore_picking : public gl_window {
  protected:
    void SetUp() override {
        gl_window::SetUp();
        values.keep(screen);
        values.keep(gl_select_flag);
        use_screen(plain_window());
        values.set(control, &live);
        testing::internal::CaptureStdout();
        cur_world = new world;
        meadow = mkref(new area);
        meadow->init(nullptr, "meadow", vecco<int, 2>(49, 49));
        cur_world->open_area(meadow);
        cur_world->cur_area = meadow;
        // Bottom-left far, bottom-right far, top-left near; the top right is empty.
        add("far_left", new eye_rectangle(-20, -20, 0, 20, -10));
        add("far_right", new eye_rectangle(0, -20, 20, 0, -10));
        add("near_top_left", new eye_rectangle(-20, 0, 0, 20, -5));
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override {
        testing::internal::CaptureStdout();
        delete cur_world;
        cur_world = nullptr;
        meadow.clear();
        testing::internal::GetCapturedStdout();
        gl_window::TearDown();
    }
    // The whole test window as the view.
    static screen_geometry plain_window() {
        screen_geometry g = screen_geometry::of_window(width, height);
        g.view_w = width;
        g.view_h = height;
        g.offset_x = g.offset_y = 0;
        return g;
    }
    void use_screen(const screen_geometry& g) {
        screen = g;
        apply_resting_gl_state(g.offset_x, g.offset_y, g.view_w, g.view_h);
    }
    void add(const std::string& name, renderable* r) {
        ref<sprite> s = generate_sprite(meadow.get(), name, vecco<double, 3>(4, 4, 0));
        meadow->add_sprite(s);
        s->set_pick(true);
        s->set_renderable(mkref(r));
    }
    std::string picked_at(int x, int y) {
        mode.mouse_pos = vecco<double, 3>(x, y, 0);
        const ref<sprite> s = mode.pick_sprite();
        return s ? s->name : "(none)";
    }

    playcontroller_live live;
    process_values values;  // after the controller: control is put back before it goes
    ref<area> meadow;
    play_explore mode;
};

TEST_F(explore_picking, BothMethodsNameTheNearestSpriteUnderTheMouseInEitherWindow) {
    struct pick_case {
        bool letterboxed;
        int x, y;  // window pixels, y downward
        const char* name;
    };
    // The square window letterboxed to 4:3 has a 128x96 view between bars 16 rows high.
    const pick_case cases[] = {
        {false, 32, 96, "far_left"},      {false, 96, 96, "far_right"},
        {false, 32, 32, "near_top_left"}, {false, 96, 32, "(none)"},
        {true, 32, 20, "near_top_left"},  // just under the top bar
        {true, 32, 8, "(none)"},          // the top bar, above the sprite
        {true, 32, 104, "far_left"},      // just above the bottom bar
        {true, 96, 60, "(none)"},         // just above the view's middle: the empty quarter
        {true, 96, 70, "far_right"},      // just below it
        {true, 96, 120, "(none)"},        // the bottom bar
    };
    for (bool select : {false, true}) {
        gl_select_flag = select;
        for (const pick_case& k : cases) {
            use_screen(k.letterboxed ? screen_geometry::of_window(width, height) : plain_window());
            EXPECT_EQ(picked_at(k.x, k.y), k.name)
                << (select ? "selection " : "colour ") << (k.letterboxed ? "letterboxed " : "")
                << k.x << "," << k.y;
        }
    }
}

TEST_F(explore_picking, WithoutACurrentAreaNothingIsPickedOrDrawn) {
    cur_world->cur_area.clear();
    for (bool select : {false, true}) {
        gl_select_flag = select;
        EXPECT_EQ(picked_at(32, 96), "(none)");
    }
}

TEST_F(explore_picking, MouseFarOutsideTheWindowPicksNothing) {
    for (bool select : {false, true}) {
        gl_select_flag = select;
        EXPECT_EQ(picked_at(-5000000, 1 << 30), "(none)");
    }
}

}  // namespace
