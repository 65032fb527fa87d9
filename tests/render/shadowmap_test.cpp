// The shadow map in a real window: a blocker above a floor darkens the floor to three
// quarters where the sun cannot reach, and capture and texturing put the state back.
#include <GL/glew.h>

#include <GL/glu.h>
#include <gtest/gtest.h>

#include "render/resting_state.h"
#include "render/rstate.h"
#include "render/shadowmap.h"
#include "support/gl_state_check.h"
#include "support/gl_window.h"

namespace {

// A horizontal square at altitude z facing up (toward -z), unlit and grey.
void square(double x0, double y0, double x1, double y1, double z) {
    glDisable(GL_LIGHTING);
    glColor4f(0.8f, 0.8f, 0.8f, 1);
    glBegin(GL_QUADS);
    glVertex3d(x0, y1, z);
    glVertex3d(x1, y1, z);
    glVertex3d(x1, y0, z);
    glVertex3d(x0, y0, z);
    glEnd();
    glColor4f(1, 1, 1, 1);
    glEnable(GL_LIGHTING);
}

void floor_square() {
    square(10, 10, 40, 40, 0);
}
void blocker() {
    square(22, 22, 26, 28, -2);
}

class shadow_render : public gl_window {
  protected:
    shadowmap sm;
    rstate rs;
    const gl_view view{0, 0, gl_window::width, gl_window::height};
    void SetUp() override {
        gl_window::SetUp();
        apply_resting_gl_state(view.x, view.y, view.w, view.h);
        sm.init(vecco<int, 2>(128, 128));
    }
    void capture() {
        if (sm.begin_capture(rs)) {
            floor_square();
            blocker();
            sm.end_capture();
        }
        EXPECT_TRUE(gl_state_rests(view));
    }
    // The floor seen from straight above (25, 25), with shadow texturing on.
    void draw_floor() {
        clear(0, 0, 0, 0);
        glPushMatrix();
        gluLookAt(25, 25, -30, 25, 25, 0, 0, -1, 0);
        sm.begin_texture();
        floor_square();
        sm.end_texture();
        glPopMatrix();
        EXPECT_TRUE(gl_state_rests(view));
    }
    // Window pixel of a floor point: 128 pixels span 2 x 30 tan 25 degrees.
    static rgba_pixel floor_pixel(double x, double y) {
        const double per_unit = 128 / (2 * 30 * std::tan(25 * M_PI / 180));
        return read_pixel(int(64 + (x - 25) * per_unit), int(64 + (y - 25) * per_unit));
    }
};

}  // namespace

TEST_F(shadow_render, ShadowedFloorIsThreeQuartersOfTheLitFloor) {
    sm.set_light_direction(vecco<double, 3>(0.6, 0, 0.8));
    capture();
    draw_floor();
    // The light travels +x as it falls: the blocker's shadow lies 1.5 east of it.
    const rgba_pixel lit = floor_pixel(15, 25);
    const rgba_pixel shadowed = floor_pixel(26, 25);
    EXPECT_NEAR(lit.r, 204, 1);
    EXPECT_NEAR(shadowed.r / double(lit.r), 0.75, 0.02);
    EXPECT_EQ(floor_pixel(23, 25), lit);  // under the blocker's west edge, sun from the west
}

TEST_F(shadow_render, DegenerateLightsAndSmallWindowsCaptureNothing) {
    const vecco<double, 3> lights[] = {{0, 0, 0}, {0, 0, 1}};
    // Straight down still captures (north serves as up); zero does not.
    sm.set_light_direction(lights[0]);
    EXPECT_FALSE(sm.begin_capture(rs));
    EXPECT_TRUE(gl_state_rests(view));
    sm.set_light_direction(lights[1]);
    // Facing the light squarely the floor has no slope for the offset factor to act on;
    // a few units keep it from shadowing itself.
    shadowmap::polygon_offset_units = 4;
    capture();
    shadowmap::polygon_offset_units = 0;
    draw_floor();
    EXPECT_NEAR(floor_pixel(24, 25).r, 153, 2);  // straight under the blocker
    EXPECT_NEAR(floor_pixel(15, 25).r, 204, 1);

    shadowmap too_big;
    too_big.init(vecco<int, 2>(256, 256));
    too_big.set_light_direction(vecco<double, 3>(0.6, 0, 0.8));
    EXPECT_FALSE(too_big.begin_capture(rs));
    EXPECT_TRUE(gl_state_rests(view));
    // Never captured: the far-depth map shadows nothing.
    glPushMatrix();
    gluLookAt(25, 25, -30, 25, 25, 0, 0, -1, 0);
    clear(0, 0, 0, 0);
    too_big.begin_texture();
    floor_square();
    too_big.end_texture();
    glPopMatrix();
    EXPECT_NEAR(floor_pixel(26, 25).r, 204, 1);
}

TEST_F(shadow_render, PolygonOffsetSettingsTakeEffectAtTheNextCapture) {
    sm.set_light_direction(vecco<double, 3>(0.6, 0, 0.8));
    shadowmap::polygon_offset_factor = 2.5;
    shadowmap::polygon_offset_units = 4;
    ASSERT_TRUE(sm.begin_capture(rs));
    GLfloat factor = 0, units = 0;
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
    sm.end_capture();
    EXPECT_EQ(factor, 2.5f);
    EXPECT_EQ(units, 4.0f);
    shadowmap::polygon_offset_factor = 0.75;
    shadowmap::polygon_offset_units = 0;
    EXPECT_TRUE(gl_state_rests(view));
}
