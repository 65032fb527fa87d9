// The fire renderable: emission by credit, puffs and pool sizes, the flame's steps and
// death, its drawing in every pass but the pick pass, the picture of flames of every shape
// and colouring, and its fixed box.
#include "renderables/renderable_fire.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kind_scene.h"
#include "render/renderpass.h"
#include "support/golden_picture.h"
#include "util/particle.h"

namespace {

class fire : public kind_scene {
  protected:
    renderable_fire* fire_of(const ref<renderable>& r) {
        return dynamic_cast<renderable_fire*>(r.get());
    }
    static int live(const renderable_fire& f) {
        int n = 0;
        for (const auto& flame : f.flames) n += flame.dead_flag ? 0 : 1;
        return n;
    }
};

TEST_F(fire, EmissionPoolAndPuffs) {
    const struct {
        const char* keys;
        double dt;
        int steps;
        int pool, live;
        double credit;
        const char* printed;
    } cases[] = {
        // A credit of 2.5 in one frame emits two flames and keeps 0.5.
        {"emit_rate=25", 0.1, 1, 100, 2, 0.5, ""},
        // An empty pool does nothing.
        {"num_flames=0", 0.1, 10, 0, 0, 15, ""},
        // A negative pool is empty; a huge one is capped.
        {"num_flames=-4", 0.1, 1, 0, 0, 1.5, ""},
        {"num_flames=1e9, emit_rate=0", 0.1, 1, 100000, 0, 0,
         "! renderable fire lua init warning: 1e+09 flames capped at 100000\n"},
        // A puff of 3 emits exactly 3 flames, then stops for good.
        {"num_flames=3, puff_flag=true, emit_rate=100, alpha_factor=1, radius_factor=1", 0.1, 5, 3,
         3, 0, ""},
        // A negative rate never emits.
        {"emit_rate=-10", 0.1, 5, 100, 0, -5, ""},
    };
    for (const auto& c : cases) {
        ref<renderable> r = build(std::string("{type='fire', ") + c.keys + "}");
        EXPECT_EQ(printed, c.printed) << c.keys;
        for (int i = 0; i < c.steps; ++i) r->update(nullptr, c.dt);
        renderable_fire& f = *fire_of(r);
        EXPECT_EQ(static_cast<int>(f.flames.size()), c.pool) << c.keys;
        EXPECT_EQ(live(f), c.live) << c.keys;
        EXPECT_NEAR(f.emit_credit, c.credit, 1e-9) << c.keys;
    }
    ref<renderable> puff = build("{type='fire', num_flames=3, puff_flag=true, emit_rate=100}");
    puff->update(nullptr, 0.1);
    EXPECT_EQ(fire_of(puff)->emit_rate, 0);
}

TEST_F(fire, FlameStepsAndDeath) {
    // No direction at the centre: whatever the spread, the point goes to (1, 0), and so does
    // the spread; the rise replaces the vertical speed.
    for (const char* spread : {"0.5", "2", "-1"}) {
        ref<renderable> centred = build(
            std::string("{type='fire', emit_radius=0, spread_rate=2, init_spread=") + spread + "}");
        renderable_fire::flame flame;
        fire_of(centred)->reset_flame(flame, {0, 0, 0});
        EXPECT_EQ(flame.p, v3(1, 0, 0)) << spread;
        EXPECT_EQ(flame.v, v3(2, 0, -2.5)) << spread;
        EXPECT_FALSE(flame.dead_flag) << spread;
    }
    ref<renderable> r = build("{type='fire', emit_radius=0, init_spread=0.5, spread_rate=2}");
    renderable_fire& f = *fire_of(r);
    renderable_fire::flame flame;
    f.reset_flame(flame, {0, 0, 0});
    // 0.1 s is three steps of 1/30 s: two are taken while the count is above 1.
    const double alpha = flame.alpha;
    f.update_flame(flame, 0.1);
    EXPECT_NEAR(flame.alpha, alpha * 0.95 * 0.95, 1e-12);
    EXPECT_NEAR(flame.step_time, 1, 1e-12);
    // Beyond the centre radius length the radius is negative: dead at its first update.
    ref<renderable> wide = build("{type='fire', init_spread=2}");
    fire_of(wide)->reset_flame(flame, {0, 0, 0});
    EXPECT_LT(flame.radius[0], 0);
    EXPECT_TRUE(fire_of(wide)->update_flame(flame, 0.01));
    // An infinite step ends the flame without spinning.
    fire_of(wide)->reset_flame(flame, {0, 0, 0});
    EXPECT_TRUE(fire_of(wide)->update_flame(flame, INFINITY));
}

TEST_F(fire, DrawsFlamesInEveryPassButPickingAndKeepsItsBox) {
    for (const char* keys : {"", "tip_flag=true", "forward_flag=true", "billboard_flag=true"}) {
        ref<renderable> r =
            build(std::string("{type='fire', emit_rate=200, rise_rate=0, ") + keys + "}");
        r->update(nullptr, 0.1);
        ASSERT_GT(live(*fire_of(r)), 0);
        // Looked at from above, upright flames in the x-z plane are seen edge on.
        const bool seen = std::string(keys) != "" && std::string(keys) != "forward_flag=true";
        for (int pass : {1, 3, 8, 10}) {
            clear(0, 0, 0, 0);
            draw(r, pass);
            if (seen) {
                EXPECT_NE(pixel_at({0, 0, 0}), (rgba_pixel{0, 0, 0, 0})) << keys << pass;
            }
        }
        EXPECT_EQ(colour_pick_at(r, {0, 0, 0}), 0) << keys;
        v3 min, max;
        r->compute_bounding_box(min, max);
        EXPECT_EQ(min, v3(-1, -1, -1));
        EXPECT_EQ(max, v3(1, 1, 1));
    }
}

// Flames of each shape, with both colourings, overlapping as they rise and fade, each fire
// placed by its body; all are drawn into one picture in the explore passes.
TEST_F(fire, FlamesOfEveryShapeDrawTheSamePicture) {
    const struct {
        const char* keys;
        v3 at;
    } fires[] = {
        {"tip_flag=true", v3(-2.5, -2.5, 0)},
        {"tip_flag=true, true_alpha_flag=true, base_color='2060c0c0'", v3(0, -2.5, 0)},
        {"forward_flag=true, init_velocity_x=1", v3(2.5, -2.5, 0)},
        {"billboard_flag=true", v3(-2.5, 1, 0)},
        {"billboard_flag=true, true_alpha_flag=true, spread_rate=1", v3(0, 1, 0)},
        {"init_spread=0.4, spread_rate=0.5, grey_color='808080'", v3(2.5, 1, 0)},
    };
    std::vector<ref<renderable>> made;
    std::vector<particle> bodies(std::size(fires));
    for (size_t i = 0; i < std::size(fires); ++i) {
        made.push_back(build(std::string("{type='fire', physics_flag=true, seed=") +
                             std::to_string(i + 3) +
                             ", emit_rate=40, emit_radius=1.2, init_radius=0.5, rise_rate=1, " +
                             fires[i].keys + "}"));
        bodies[i].p = fires[i].at;
        for (int step = 0; step < 12; ++step) made[i]->update(&bodies[i], 0.05);
        ASSERT_GT(live(*fire_of(made[i])), 5) << fires[i].keys;
    }
    clear(0, 0, 0, 0);
    for (int pass : {pass_opaque, pass_transparent, pass_overlay})
        for (size_t i = 0; i < made.size(); ++i) draw(made[i], pass, &bodies[i]);
    EXPECT_TRUE(
        matches_golden_picture("fire_shapes", width, height, read_pixels(0, 0, width, height)));
}

}  // namespace
