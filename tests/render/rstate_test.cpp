// The render state: camera derivation, frustum capture and culling, shadow unit switch.
#include <GL/glew.h>

#include "render/rstate.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>

#include "render/render_switches.h"
#include "render/screen_geometry.h"
#include "support/gl_window.h"
#include "support/process_values.h"

namespace {

using v3 = vecco<double, 3>;

// Compares each component within 1e-12, which is tight enough for the closed-form camera values in
// the tables.
void expect_near(const v3& got, const v3& want) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << "component " << i;
}

TEST(rstate_camera, new_state_has_documented_defaults) {
    rstate rs;
    EXPECT_EQ(rs.cur_pass, 1);
    EXPECT_EQ(rs.pick_name, 0);
    EXPECT_EQ(rs.select_mode, 0);
    EXPECT_DOUBLE_EQ(rs.view_angle, M_PI / 2);
    EXPECT_EQ(rs.viewport[2], 1024);
    EXPECT_EQ(rs.viewport[3], 768);
    // Indices 0, 5, 10 and 15 are the diagonal of a column-major 4×4, so the stored modelview
    // starts as the identity.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(rs.modelview[i], i % 5 == 0 ? 1.0 : 0.0);
    EXPECT_EQ(rs.eye, v3());
    EXPECT_EQ(rs.forward, v3());
    EXPECT_FALSE(rs.are_shadows_enabled());
}

// One camera row: the inputs to set_view_angle, set_tilt_angle and set_camera, followed by the
// expected eye, look_at and basis vectors.
struct camera_case {
    const char* what;
    double distance;
    v3 target;
    double view, tilt;
    v3 eye, look_at, forward, right, up;
};

TEST(rstate_camera, derivation_table) {
    // h is each component of a unit vector at 45 degrees between two axes.
    const double h = 1 / std::sqrt(2.0);
    const camera_case cases[] = {
        {"45 degrees from the south", 10, v3(5, 5, 0), M_PI / 2, 0, v3(5, 15, -10), v3(5, 5, 0),
         v3(0, -h, h), v3(1, 0, 0), v3(0, -h, -h)},
        {"straight down", 4, v3(1, 2, 3), 0, 0, v3(1, 2, -1), v3(1, 2, 3), v3(0, 0, 1), v3(1, 0, 0),
         v3(0, -1, 0)},
        // Tilted up by pi/4 from the 45-degree view: level toward the north.
        {"level toward the north", 10, v3(5, 5, 0), M_PI / 2, M_PI / 4, v3(5, 15, -10),
         v3(5, 15 - 10 * std::sqrt(2.0), -10), v3(0, -1, 0), v3(1, 0, 0), v3(0, 0, -1)},
        {"eye on the point looked at", 0, v3(2, 2, 2), M_PI / 2, 0, v3(2, 2, 2), v3(2, 2, 2),
         v3(1, 0, 0), v3(0, 0, -1), v3(0, -1, 0)},
    };
    // A fresh rstate per row, so no angle carries over from an earlier case. The angles are set
    // before set_camera.
    for (const camera_case& c : cases) {
        SCOPED_TRACE(c.what);
        rstate rs;
        rs.set_view_angle(c.view);
        rs.set_tilt_angle(c.tilt);
        rs.set_camera(c.distance, c.target);
        expect_near(rs.eye, c.eye);
        expect_near(rs.look_at, c.look_at);
        expect_near(rs.forward, c.forward);
        expect_near(rs.right, c.right);
        expect_near(rs.up, c.up);
    }
}

// Before the offset, the eye sits at (5,15,-10). Adding (3,-2,1) gives (8,13,-9), while look_at
// and forward keep their values from before the offset.
TEST(rstate_camera, offset_moves_eye_and_centre_alike) {
    rstate rs;
    rs.set_camera(10, v3(5, 5, 0));
    const v3 forward = rs.forward;
    rs.set_camera_offset(v3(3, -2, 1));
    expect_near(rs.eye, v3(8, 13, -9));
    expect_near(rs.look_at, v3(5, 5, 0));
    expect_near(rs.forward, forward);
}

TEST(rstate_camera, field_width) {
    rstate rs;
    rs.set_camera(10, v3());
    // Pins the exact width for distance 10 at the default view angle.
    EXPECT_DOUBLE_EQ(rs.get_field_width(), 4.663076581549986);
}

// Culling: a sphere whose distance to a plane is exactly -r is outside.
TEST(rstate_frustum, sphere_at_exactly_minus_radius_is_culled) {
    rstate rs;
    for (auto& plane : rs.frustum) {
        // All six planes become x = 0 with the inside at x > 0. A sphere's signed distance is then
        // its x.
        plane[0] = 1;
        plane[1] = plane[2] = 0;
        plane[3] = 0;  // inside where x > 0
    }
    struct {
        double x, r;
        bool drawn;
    } const cases[] = {
        {-2.0, 2.0, false}, {-1.999, 2.0, true},  {0.0, 0.0, false},
        {0.5, 0.0, true},   {-2.001, 2.0, false},
    };
    // The case x -2, r 2 gives distance -2, which equals -r and is culled. At -1.999 it is drawn,
    // so only a distance strictly greater than -r passes. A zero-radius point on the plane is
    // culled as well.
    for (const auto& c : cases)
        EXPECT_EQ(rs.sphere_in_frustum(v3(c.x, 7, 9), c.r), c.drawn) << c.x << " r " << c.r;
}

TEST(rstate_frustum, planes_are_tested_in_order_and_any_failure_culls) {
    rstate rs;
    // Setting every offset to 1 places every point inside.
    for (auto& plane : rs.frustum) plane[3] = 1;  // every point inside
    EXPECT_TRUE(rs.sphere_in_frustum(v3(100, 100, 100), 0));
    // At z 3 the near plane gives -3 + 1 = -2. Radius 1.5 needs more than -1.5 and is culled,
    // while radius 2.5 needs more than -2.5 and is drawn.
    rs.frustum[5][2] = -1;  // near plane: inside where z < 1
    EXPECT_FALSE(rs.sphere_in_frustum(v3(0, 0, 3), 1.5));
    EXPECT_TRUE(rs.sphere_in_frustum(v3(0, 0, 3), 2.5));
}

TEST(rstate_shadows, without_shadows_flag_nothing_changes) {
    process_values values;
    values.set(shadows_flag, false);
    rstate rs;
    // With shadows_flag false, neither call changes are_shadows_enabled.
    rs.enable_shadows();
    EXPECT_FALSE(rs.are_shadows_enabled());
    rs.disable_shadows();
    EXPECT_FALSE(rs.are_shadows_enabled());
}

class rstate_gl : public gl_window {};

// A 50-degree, square projection with depth from 1 to 100, and an identity modelview, so gl_look
// works from a known matrix.
void set_scene_projection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(50, 1, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

TEST_F(rstate_gl, gl_look_captures_unit_planes_holding_the_target) {
    set_scene_projection();
    rstate rs;
    rs.set_camera(10, v3(5, 5, 0));
    rs.gl_look();
    // Each captured plane's normal must have unit length, so plane values are true distances.
    for (const auto& plane : rs.frustum)
        EXPECT_NEAR(std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]), 1,
                    1e-9);
    EXPECT_TRUE(rs.sphere_in_frustum(rs.target, 0));
    // The point is five units above the eye at (5,15,-15), on the side away from forward, so it
    // lies outside.
    EXPECT_FALSE(rs.sphere_in_frustum(rs.eye + v3(0, 0, -5), 0));  // behind the eye
    EXPECT_EQ(rs.viewport[2], gl_window::width);
    // The align matrix holds right, -up and forward as its first three columns.
    EXPECT_NEAR(rs.align.m[0], rs.right[0], 1e-12);
    EXPECT_NEAR(rs.align.m[5], -rs.up[1], 1e-12);
    EXPECT_NEAR(rs.align.m[10], rs.forward[2], 1e-12);
}

TEST_F(rstate_gl, pick_pass_keeps_the_last_scene_capture) {
    set_scene_projection();
    rstate rs;
    rs.set_camera(10, v3(5, 5, 0));
    rs.gl_look();
    double planes[6][4];
    // The six planes of four doubles each make 24 values.
    std::copy(&rs.frustum[0][0], &rs.frustum[0][0] + 24, &planes[0][0]);
    // The GL modelview is reset so the pick-pass gl_look starts from identity, like the first
    // call.
    glLoadIdentity();
    rs.cur_pass = pass_pick;
    rs.set_camera(3, v3(-20, 0, 0));
    rs.gl_look();
    EXPECT_TRUE(std::equal(&planes[0][0], &planes[0][0] + 24, &rs.frustum[0][0]));
    double applied[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, applied);
    // The GL matrix reflects the new camera while rs.modelview still holds the scene capture.
    EXPECT_FALSE(std::equal(applied, applied + 16, rs.modelview));  // the GL matrix did change
    glLoadIdentity();
}

TEST_F(rstate_gl, mouse_at_view_centre_finds_the_target) {
    set_scene_projection();
    process_values values;
    values.keep(screen).window_h = gl_window::height;
    rstate rs;
    rs.set_camera(10, v3(5, 5, 2));
    rs.gl_look();
    glLoadIdentity();
    // The second argument is the altitude the mouse ray meets. With the target's z, the centre
    // pixel lands on the target.
    const v3 hit = rs.mousepos_to_worldpos(v3(gl_window::width / 2.0, gl_window::height / 2.0, 0),
                                           rs.target[2]);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(hit[i], rs.target[i], 1e-6);
}

TEST_F(rstate_gl, pick_material_sets_the_name_colour_and_restores_white) {
    rstate rs;
    rs.pick_name = 1234;
    rs.pick_begin_sprite_material();
    EXPECT_FALSE(gl_bool(GL_LIGHTING));
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    // Name 1234 is 4 × 256 + 210, so the colour is red 210/255 and green 4/255.
    EXPECT_NEAR(colour[0], 210 / 255.0, 1e-6);
    EXPECT_NEAR(colour[1], 4 / 255.0, 1e-6);
    EXPECT_NEAR(colour[2], 0, 1e-6);
    rs.pick_end_sprite_material();
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0], 1);
    EXPECT_TRUE(gl_bool(GL_LIGHTING));
    // pick_end_sprite_material turned lighting on, so it is switched back off here.
    glDisable(GL_LIGHTING);
}

}  // namespace
