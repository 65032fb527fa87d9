// The sway renderable: its description, the spring it drives in place of its base, and the
// base drawn shifted by the spring's displacement in a real OpenGL window.
#include "renderables/renderable_sway.h"

#include <GL/glew.h>

#include <gtest/gtest.h>

#include <string>

#include "probe_renderable.h"
#include "render/resting_state.h"
#include "render/rstate.h"
#include "support/gl_state_check.h"
#include "support/gl_window.h"
#include "support/lua_test_state.h"
#include "util/particle.h"

namespace {

using v3 = vecco<double, 3>;

// Holds what one factory call gave: the renderable, its downcast to the sway kind (null if the
// factory built some other kind), and everything the call printed to stdout.
struct built {
    ref<renderable> made;
    renderable_sway* sway = nullptr;
    std::string printed;
};

// Registers the probe kind so that `base={type='test_probe'}` can be built, then runs the factory
// on the pushed value with stdout captured. The factory must leave the stack exactly as it found
// it, so the table is popped here and not by the factory.
built build(lua_test_state& L, const std::string& expression) {
    use_test_probe_kind();
    L.push(expression);
    const int top = lua_gettop(L);
    testing::internal::CaptureStdout();
    built out;
    out.made = generate_renderable(L);
    out.printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(lua_gettop(L), top) << expression;
    lua_pop(L, 1);
    out.sway = dynamic_cast<renderable_sway*>(out.made.get());
    EXPECT_NE(out.sway, nullptr) << expression;
    return out;
}

TEST(sway_renderable, ReadsTheSpringKeysAndTheTruncatedSeed) {
    lua_test_state L;
    built b = build(L,
                    "{type='sway', seed=7.9, mass=2, snapback=0.5, snapspeed=3, dampening=0.95, "
                    "noise_factor=0.2, breeze_factor=0.2, max_speed=3, max_distance=0.1, "
                    "base={type='test_probe', id=4}}");
    ASSERT_NE(b.sway, nullptr);
    EXPECT_EQ(as_probe(b.sway->base)->id, 4);
    // A twin spring built straight from the keys, with seed 7 rather than 7.9: equal noise tables
    // and breeze show that the seed was truncated to an integer. The argument order follows the
    // keys: mass, snapback, snapspeed, dampening, noise, breeze, max speed, max distance, seed.
    swaysim expected;
    expected.init(2, 0.5, 3, 0.95, 0.2, 0.2, 3, 0.1, 7);
    EXPECT_EQ(b.sway->sim.max_distance, 0.1);
    EXPECT_EQ(b.sway->sim.noise_table, expected.noise_table);
    EXPECT_EQ(b.sway->sim.breeze, expected.breeze);

    built d = build(L, "{type='sway', base={type='test_probe'}}");
    ASSERT_NE(d.sway, nullptr);
    // Reset so that nothing from the first init carries into the comparison with the defaults.
    expected = swaysim();
    // The expected defaults when every spring key is absent, in the same argument order as above.
    expected.init(1, 1, 100, 0.9, 0.1, 0, 100, 0.5, 1);
    EXPECT_EQ(d.sway->sim.snapspeed, 100);
    EXPECT_EQ(d.sway->sim.noise_table, expected.noise_table);
}

TEST(sway_renderable, WithoutABaseWarnsDrawsNothingAndStillRunsTheSpring) {
    lua_test_state L;
    // A number as base is refused with a warning, but the sway itself is still built, with an
    // empty base.
    built b = build(L, "{type='sway', base=3}");
    ASSERT_NE(b.sway, nullptr);
    EXPECT_FALSE(b.sway->base);
    EXPECT_NE(b.printed.find("! generate renderable from table: element ``base'' is not a table"),
              std::string::npos)
        << b.printed;
    particle body;
    body.sway_f = v3(1, 0, 0);
    // The body's sway force alone moves the spring; no base is needed for the update.
    b.made->update(&body, 0.1);
    EXPECT_GT(b.sway->sim.position.length(), 0);
    v3 min, max;
    b.made->compute_bounding_box(min, max);
    // With no base the box is empty at the origin, whatever the spring's displacement is.
    EXPECT_EQ(min, v3());
    EXPECT_EQ(max, v3());
}

TEST(sway_renderable, UpdateDrivesOnlyTheSpringAndTheBoxFollowsIt) {
    lua_test_state L;
    built b = build(L,
                    "{type='sway', base={type='test_probe', min_x=-1, min_y=-1, min_z=-1, "
                    "max_x=1, max_y=1, max_z=1}}");
    ASSERT_NE(b.sway, nullptr);
    particle body;
    body.sway_f = v3(0, 3, 0);
    // A copy taken before any update and stepped with the same dts. Equal positions afterwards
    // show that update forwards to the spring and does nothing else to it.
    swaysim twin = b.sway->sim;
    for (double dt : {0.05, 0.3, 0.02}) {
        b.made->update(&body, dt);
        twin.update(&body, dt);
    }
    EXPECT_EQ(b.sway->sim.position, twin.position);
    EXPECT_GT(b.sway->sim.position[1], 0);
    EXPECT_TRUE(as_probe(b.sway->base)->updates.empty());  // the base is never updated

    const v3 d = b.sway->sim.position;
    v3 min, max;
    b.made->compute_bounding_box(min, max);
    // The box is the base's box shifted by the displacement: here (-1,-1,-1)+d to (1,1,1)+d.
    EXPECT_EQ(min, v3(-1, -1, -1) + d);
    EXPECT_EQ(max, v3(1, 1, 1) + d);

    testing::internal::CaptureStdout();
    // Without a body the spring reports a fatal line and keeps its position.
    b.made->update(nullptr, 0.1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "* simulation sway update fatal: no body particle for simulation\n");
    EXPECT_EQ(b.sway->sim.position, d);
}

class sway_drawing : public gl_window {};

TEST_F(sway_drawing, BaseIsDrawnShiftedByTheDisplacementAndTheStateRests) {
    lua_test_state L;
    built b = build(L, "{type='sway', base={type='test_probe', quad=true}}");
    ASSERT_NE(b.sway, nullptr);
    const gl_view view{0, 0, width, height};
    // Starts from the resting state so that the final checks have a known baseline.
    apply_resting_gl_state(view.x, view.y, view.w, view.h);
    glMatrixMode(GL_MODELVIEW);
    glTranslated(5, 6, 7);  // the frame the sprite draws in
    // Captured after the translation: render must hand back exactly this state, its own matrix
    // push included.
    const gl_state found = gl_state_capture();
    rstate rs;
    rs.cur_pass = 3;
    particle body;

    // The spring is still at rest, so the probe sees the translation (5,6,7) unchanged.
    b.made->render(&body, rs);  // not yet updated: unshifted
    body.sway_f = v3(2, -1, 0.5);
    for (int i = 0; i < 4; ++i) b.made->update(&body, 0.1);
    const v3 d = b.sway->sim.position;
    ASSERT_GT(d.length(), 0);
    b.made->render(&body, rs);

    // The probe records each render with the modelview in force. Elements 12 to 14 of OpenGL's
    // column-major matrix are the translation.
    const auto& calls = as_probe(b.sway->base)->renders;
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].body, &body);
    const v3 expected[] = {v3(5, 6, 7), v3(5, 6, 7) + d};
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 3; ++i)
            // OpenGL keeps its matrices in single precision.
            EXPECT_NEAR(calls[c].modelview[12 + i], expected[c][i], 1e-5) << c << " " << i;
    EXPECT_TRUE(gl_state_equal(found, gl_state_capture()));
    // Undoes the test's own translation, so that only what render left is compared with the
    // resting state.
    glLoadIdentity();
    EXPECT_TRUE(gl_state_rests(view));
}

}  // namespace
