#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/screen_geometry.h"
#include "render/sky.h"
#include "support/process_values.h"

namespace {

struct clouds : ::testing::Test {
    sky s;
    process_values values;
    void SetUp() override {
        values.keep(screen).view_w = 1000;
        s.rn.seed(7);
        s.init_weather();
    }
    sky::puff& lone_puff(const vecco<double, 3>& at) {
        s.puffs.resize(1);
        s.puffs[0].position = at;
        s.puffs[0].speed = 1;
        return s.puffs[0];
    }
};

}  // namespace

TEST_F(clouds, InitialScatterFillsTheField) {
    EXPECT_GE(s.puffs.size(), 150u);
    EXPECT_LE(s.puffs.size(), 224u);
    for (const sky::puff& p : s.puffs) {
        EXPECT_LE(std::hypot(p.position[0], p.position[1]), 10.0 + 1e-9);
        EXPECT_GE(p.size, 0.7);
        EXPECT_LE(p.size, 1.3);
        EXPECT_GE(p.opacity, 0.0);
        EXPECT_LE(p.opacity, 1.0);
    }
}

TEST_F(clouds, PuffsLeavingTheFieldReenterAtTheOppositeEdge) {
    const struct {
        vecco<double, 3> start, wind;
        int axis;
        double reentry;  // NAN: the puff stays
    } cases[] = {
        {{0, 9.5, 0}, {0, 1, 0}, 1, -10},   // past y 10: enters at y -10
        {{-9.5, 0, 0}, {-1, 0, 0}, 0, 10},  // past x -10: enters at x 10
        {{0, -9.5, 0}, {0, -1, 0}, 1, 10},  // past y -10: enters at y 10
        {{9.5, 0, 0}, {1, 0, 0}, 0, -10},   // past x 10: enters at x -10
    };
    for (const auto& c : cases) {
        s.wind = c.wind;
        lone_puff(c.start);
        s.update(0.501);
        EXPECT_EQ(s.puffs[0].position[c.axis], c.reentry) << c.start;
        // The re-made puff drifts with its own new speed.
        EXPECT_NE(s.puffs[0].speed, 1.0);
    }
    s.wind = vecco<double, 3>(0, 1, 0);
    lone_puff({0, 9.5, 0});
    s.update(0.5);
    EXPECT_EQ(s.puffs[0].position[1], 10.0);  // exactly on the edge stays
    EXPECT_EQ(s.puffs[0].speed, 1.0);
}

TEST_F(clouds, PositionsAndSizesSnapToThePixelGrid) {
    EXPECT_DOUBLE_EQ(sky::snap(0.123), 0.12);
    EXPECT_DOUBLE_EQ(sky::snap(-0.123), -0.13);
    sky::puff& p = lone_puff({0.123, 4.567, 0});
    p.size = 1;
    p.aspect = 1.1;
    s.cloud_base = 1;  // density 1.5 x size, whatever the moisture
    s.filter_puff(p);
    EXPECT_DOUBLE_EQ(p.screen_x, 0.12);
    EXPECT_DOUBLE_EQ(p.screen_y, 4.56);
    EXPECT_DOUBLE_EQ(p.density, 1.5);
    EXPECT_DOUBLE_EQ(p.opacity, 1.0);
    EXPECT_DOUBLE_EQ(p.width, 1.5);
    EXPECT_DOUBLE_EQ(p.height, sky::snap(1.5 * 1.1));
}

TEST_F(clouds, LayersRenewWhenTheCrossFadePassesOneEvenWithoutWind) {
    s.wind = vecco<double, 3>();
    s.layer_rate = 0.125;  // exact in binary: the fade reaches 1 after 8 s, passes it at 9 s
    const fastnoise* first = s.layers[0].noise.get();
    const fastnoise* second = s.layers[1].noise.get();
    for (int second_count = 0; second_count < 8; ++second_count) s.update(1.0);
    EXPECT_EQ(s.cur_layer, 0);
    s.update(1.0);
    EXPECT_EQ(s.cur_layer, 1);
    EXPECT_DOUBLE_EQ(s.layer_mix, 0.125);
    EXPECT_EQ(s.layers[1].noise.get(), second);  // the faded-in layer carries on
    EXPECT_NE(s.layers[0].noise.get(), first);   // the faded-out one is fresh noise
    EXPECT_EQ(s.layers[0].offset, (vecco<double, 3>()));
}

TEST_F(clouds, NoiseTravelsAtHalfTheWindAndPuffsSortByOpacity) {
    s.wind = vecco<double, 3>(2, 0, 0);
    s.update(0.5);
    EXPECT_DOUBLE_EQ(s.layers[0].offset[0], -0.5);
    EXPECT_DOUBLE_EQ(s.layers[1].offset[0], -0.5);
    for (size_t i = 1; i < s.puffs.size(); ++i)
        EXPECT_GE(s.puffs[i - 1].opacity, s.puffs[i].opacity);
}

// With no wind and no cross-fade nothing changes, and the many puffs of equal opacity (a
// base density of 1 makes most of them fully opaque) keep their drawing order too.
TEST_F(clouds, AStillSkyKeepsItsPuffsInOrder) {
    s.wind = vecco<double, 3>();
    s.layer_rate = 0;
    s.cloud_base = 1;
    const auto sizes = [&] {
        std::vector<double> each;
        for (const sky::puff& p : s.puffs) each.push_back(p.size);
        return each;
    };
    s.update(0.05);
    const std::vector<double> first = sizes();
    for (int update = 1; update < 4; ++update) {
        s.update(0.05);
        EXPECT_EQ(sizes(), first) << "update " << update;
    }
}

TEST(sky_without_images, UpdatesWithoutLayersOrPuffs) {
    sky s;  // as after a failed star load: nothing made
    s.wind = vecco<double, 3>(1, 0, 0);
    s.layer_rate = 0.5;
    for (int i = 0; i < 5; ++i) s.update(1.0);
    EXPECT_EQ(s.get_air_moisture({1, 2, 0}), s.get_air_moisture({1, 2, 0}));
    EXPECT_EQ(s.ramp_opacity(), 0.0);
    EXPECT_EQ(s.sky_colour(), (vecco<float, 4>(0, 0, 0, 0)));
}
