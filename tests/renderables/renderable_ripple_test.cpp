// The ripple renderable: spawning by speed, rate and limit, the new ripple's place and turn,
// fading, and its stencil-only drawing in the opaque pass.
#include "renderables/renderable_ripple.h"

#include <gtest/gtest.h>

#include "kind_scene.h"
#include "render/renderpass.h"
#include "util/particle.h"

namespace {

class ripple : public kind_scene {
  protected:
    void SetUp() override {
        kind_scene::SetUp();
        assets->write_png("ring.png", 8, 8, 255, 255, 255, 255);
    }
    renderable_ripple* ripple_of(const ref<renderable>& r) {
        return dynamic_cast<renderable_ripple*>(r.get());
    }
    // Runs updates of dt with the body moving at velocity v.
    static void run(const ref<renderable>& r, const v3& v, double dt, int steps) {
        particle body;
        body.v = v;
        for (int i = 0; i < steps; ++i) {
            body.prev_p = body.p;
            body.p += v * dt;
            r->update(&body, dt);
        }
    }
};

TEST_F(ripple, SpawnsBySpeedRateAndLimit) {
    const struct {
        const char* keys;
        v3 v;
        int steps;
        size_t min_count, max_count;
        const char* printed;
    } cases[] = {
        // Below the minimum speed nothing spawns.
        {"", {4, 0, 0}, 10, 0, 0, ""},
        // At 6 units a second one every 0.1 s, never more than 10 alive.
        {"", {6, 0, 0}, 5, 3, 5, ""},
        {"ripple_alpha_rate=0", {6, 0, 0}, 40, 10, 10, ""},
        // No limit asked: the cap holds.
        {"max_ripples=-1, ripple_alpha_rate=0, ripple_rate=1000",
         {6, 0, 0},
         20,
         1000,
         1000,
         "! renderable ripple lua init warning: max ripples -1 capped at 1000\n"},
        {"max_ripples=0", {6, 0, 0}, 10, 0, 0, ""},
        // A rate of 0 never spawns; a negative one neither, and never loops.
        {"ripple_rate=0", {6, 0, 0}, 10, 0, 0, ""},
        {"ripple_rate=-3",
         {6, 0, 0},
         10,
         0,
         0,
         "! renderable ripple lua init warning: ripple rate -3 is negative, no ripples\n"},
        // The vertical speed counts too.
        {"", {0, 0, 6}, 5, 3, 5, ""},
    };
    for (const auto& c : cases) {
        ref<renderable> r =
            build(std::string("{type='ripple', texture='ring.png', ") + c.keys + "}");
        EXPECT_EQ(printed, c.printed) << c.keys;
        run(r, c.v, 0.1, c.steps);
        const size_t count = ripple_of(r)->ripples.size();
        EXPECT_GE(count, c.min_count) << c.keys;
        EXPECT_LE(count, c.max_count) << c.keys;
    }
}

TEST_F(ripple, NewRipplesPlaceTurnAndFade) {
    // Straight down: turned by angle 0 and placed L ahead along +x; stretched along x.
    ref<renderable> r = build("{type='ripple', texture='ring.png', ripple_alpha_rate=0}");
    particle body;
    body.v = {0, 0, 20};
    renderable_ripple::ripple made;
    ripple_of(r)->init_ripple(made, &body, 0, 0);
    const double cx = (made.corners[0][0] + made.corners[2][0]) / 2;
    const double half_x = (made.corners[1][0] - made.corners[0][0]) / 2;
    const double half_y = (made.corners[2][1] - made.corners[1][1]) / 2;
    EXPECT_NEAR(cx, half_y, 1e-6);            // L ahead
    EXPECT_NEAR(half_x, 1.5 * half_y, 1e-6);  // full stretch at 15 units a second and more
    EXPECT_EQ(made.corners[0][2], -0.05f);
    EXPECT_GE(made.alpha, 0.45 - 1e-12);
    EXPECT_LE(made.alpha, 0.55 + 1e-12);
    // Moving along +y: turned a quarter, long axis along y; without turning along x.
    for (bool turned : {true, false}) {
        ref<renderable> t = build(std::string("{type='ripple', texture='ring.png', "
                                              "ripple_rotate_flag=") +
                                  (turned ? "true" : "false") + "}");
        body.v = {0, 20, 0};
        ripple_of(t)->init_ripple(made, &body, 0, 0);
        const double span_x = std::fabs(made.corners[1][0] - made.corners[0][0]) +
                              std::fabs(made.corners[2][0] - made.corners[1][0]);
        const double span_y = std::fabs(made.corners[1][1] - made.corners[0][1]) +
                              std::fabs(made.corners[2][1] - made.corners[1][1]);
        EXPECT_EQ(span_y > span_x, turned);
    }
    // The fade reaches 1 after 1/15 s; a ripple whose alpha runs out is removed.
    ref<renderable> f = build("{type='ripple', texture='ring.png'}");
    run(f, {6, 0, 0}, 0.1, 2);
    ASSERT_FALSE(ripple_of(f)->ripples.empty());
    run(f, {0, 0, 0}, 1.0 / 15, 1);
    EXPECT_EQ(ripple_of(f)->ripples.front().fade, 1);
    run(f, {0, 0, 0}, 1, 1);
    EXPECT_TRUE(ripple_of(f)->ripples.empty());
}

TEST_F(ripple, WritesStencilZeroWithoutColourInTheOpaquePassOnly) {
    ref<renderable> r =
        build("{type='ripple', texture='ring.png', ripple_alpha=1, ripple_alpha_rate=0}");
    run(r, {6, 0, 0}, 0.2, 2);
    const renderable_ripple::ripple* faded_in = nullptr;
    for (const auto& made : ripple_of(r)->ripples)
        if (made.fade == 1) faded_in = &made;
    ASSERT_NE(faded_in, nullptr);
    const auto& first = faded_in->corners;
    const v3 centre((first[0][0] + first[2][0]) / 2, (first[0][1] + first[2][1]) / 2, -0.05);
    clear(0.2f, 0.2f, 0.9f, 1);
    glClearColor(0, 0, 0, 0);
    glClearStencil(1);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(0);
    for (int pass : {3, 8, 10, 12}) draw(r, pass);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 1, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glPushMatrix();
    rs.cur_pass = pass_opaque;
    rs.gl_look();
    r->render(nullptr, rs);
    glPopMatrix();
    glDisable(GL_STENCIL_TEST);
    EXPECT_TRUE(gl_state_rests(view));
    EXPECT_EQ(pixel_at(centre), (rgba_pixel{51, 51, 230, 255}));
    GLdouble x, y, z;
    gluProject(centre[0], centre[1], centre[2], rs.modelview, rs.projection, rs.viewport, &x, &y,
               &z);
    EXPECT_EQ(read_stencil(int(x), int(y)), 0);
    gluProject(centre[0], centre[1] + 5, centre[2], rs.modelview, rs.projection, rs.viewport, &x,
               &y, &z);
    EXPECT_EQ(read_stencil(int(x), int(y)), 1);
    EXPECT_EQ(colour_pick_at(r, centre), 0);
}

}  // namespace
