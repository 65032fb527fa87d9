// The water renderable: the splash built from its seed and keys, the fade, and the box.
#include "renderables/renderable_water.h"

#include <gtest/gtest.h>

#include "kind_scene.h"
#include "render/renderpass.h"
#include "support/golden_picture.h"

namespace {

class water : public kind_scene {
  protected:
    void SetUp() override {
        kind_scene::SetUp();
        write_picture("data/swatch/water1.png", 2, 1, [](int x, int) -> std::vector<uint8_t> {
            return x ? std::vector<uint8_t>{40, 80, 200, 255}
                     : std::vector<uint8_t>{60, 120, 220, 128};
        });
    }
    renderable_water* water_of(const ref<renderable>& r) {
        return dynamic_cast<renderable_water*>(r.get());
    }
};

TEST_F(water, DefaultSplashStaysWithinItsRanges) {
    for (int seed = 1; seed <= 20; ++seed) {
        ref<renderable> r = build("{type='water', seed=" + std::to_string(seed) + "}");
        const auto& drops = water_of(r)->drops;
        // R in [1, 1.25] and a density factor in [1, 1.25]: 4 to 7 drops.
        EXPECT_GE(drops.size(), 4u) << seed;
        EXPECT_LE(drops.size(), 7u) << seed;
        for (const auto& d : drops) {
            const double half = (d.corners[1][0] - d.corners[0][0]) / 2;
            EXPECT_GE(half, 0.5 - 1e-12);
            EXPECT_LE(half, 0.625 + 1e-12);
            EXPECT_GE(d.alpha, 0.5625 - 1e-12);
            EXPECT_LE(d.alpha, 0.9375 + 1e-12);
            EXPECT_GE(-d.alpha_rate, 0.3 - 1e-12);
            EXPECT_LE(-d.alpha_rate, 0.5 + 1e-12);
        }
    }
    // The same seed and keys give the same splash.
    ref<renderable> a = build("{type='water', seed=9}");
    ref<renderable> b = build("{type='water', seed=9}");
    ASSERT_EQ(water_of(a)->drops.size(), water_of(b)->drops.size());
    for (size_t i = 0; i < water_of(a)->drops.size(); ++i) {
        EXPECT_EQ(water_of(a)->drops[i].corners[2], water_of(b)->drops[i].corners[2]);
        EXPECT_EQ(water_of(a)->drops[i].color, water_of(b)->drops[i].color);
    }
}

TEST_F(water, CountsAndFades) {
    const struct {
        const char* keys;
        size_t min_drops, max_drops;
        const char* printed;
    } cases[] = {
        {"splash_radius=0", 0, 0, ""},
        // A negative density means no drops.
        {"splash_density=-5", 0, 0, ""},
        // A huge count is capped, with a report.
        {"splash_radius=1e6", 100000, 100000, "! renderable water lua init warning: "},
        // A splash just past the cap: about radius squared times density, up to 1.95 times that.
        {"splash_radius=200, splash_density=4", 100000, 100000,
         "! renderable water lua init warning: 296591 drops capped at 100000\n"},
    };
    for (const auto& c : cases) {
        ref<renderable> r = build(std::string("{type='water', ") + c.keys + "}");
        EXPECT_GE(water_of(r)->drops.size(), c.min_drops) << c.keys;
        EXPECT_LE(water_of(r)->drops.size(), c.max_drops) << c.keys;
        EXPECT_TRUE(printed.starts_with(c.printed)) << printed;
    }
    // A drop of alpha 0.3 fading by 0.5 a second: 0.05 after 0.5 s, then 0, never negative.
    ref<renderable> r = build("{type='water'}");
    auto& d = water_of(r)->drops.at(0);
    d.alpha = 0.3;
    d.alpha_rate = -0.5;
    r->update(nullptr, 0.5);
    EXPECT_NEAR(d.alpha, 0.05, 1e-12);
    EXPECT_NEAR(d.color[3], 0.05f, 1e-7);
    r->update(nullptr, 0.1);
    EXPECT_EQ(d.alpha, 0);
    EXPECT_EQ(d.color[3], 0);
}

TEST_F(water, MissingSwatchGivesNoDropsAndTheBoxIsFlat) {
    ref<renderable> none = build("{type='water', swatch='nowhere.png'}");
    EXPECT_TRUE(printed.ends_with(
        "* renderable water lua init fatal: couldn't load swatch ``nowhere.png''\n"))
        << printed;
    EXPECT_TRUE(water_of(none)->drops.empty());
    ref<renderable> r = build("{type='water', loft=-3}");
    v3 min, max;
    r->compute_bounding_box(min, max);
    EXPECT_EQ(min[2], 0);
    EXPECT_EQ(max[2], 0);
    EXPECT_LT(min[0], 0);
    EXPECT_GT(max[1], 0);
    draw_scene(r);
    const auto& c = water_of(r)->drops.at(0).corners;
    EXPECT_NE(pixel_at((c[0] + c[2]) / 2.0), (rgba_pixel{0, 0, 0, 0}));
    EXPECT_EQ(colour_pick_at(r, (c[0] + c[2]) / 2.0), 0);
}

// A dense splash of drops of both swatch colours, overlapping and translucent: the same
// picture pixel for pixel. The next drawer finds the last drop's colour current and, through
// colour material, as the material, as the drops given one by one left them.
TEST_F(water, SplashDrawsTheSamePictureAndLeavesTheLastDropColourAsTheMaterial) {
    ref<renderable> r = build("{type='water', seed=3, splash_radius=2.5, splash_density=3}");
    ASSERT_GT(water_of(r)->drops.size(), 10u);
    draw_scene(r);
    EXPECT_TRUE(
        matches_golden_picture("water_splash", width, height, read_pixels(0, 0, width, height)));
    leave_material(0.1f, 0.2f, 0.3f);
    draw(r, pass_opaque);
    GLfloat diffuse[4], colour[4];
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glGetFloatv(GL_CURRENT_COLOR, colour);
    const vecco<float, 4> last = water_of(r)->drops.back().color;
    GLfloat ambient[4];
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(diffuse[k], last[k]) << k;
        EXPECT_EQ(ambient[k], last[k]) << k;
        EXPECT_EQ(colour[k], last[k]) << k;
    }
}

}  // namespace
