// The pattern renderable: its points read three at a time, its box and what it draws.
#include "renderables/renderable_pattern.h"

#include <gtest/gtest.h>

#include "kind_scene.h"
#include "render/renderpass.h"

namespace {

class pattern : public kind_scene {
  protected:
    void SetUp() override {
        kind_scene::SetUp();
        assets->write_png("tile.png", 4, 4, 200, 200, 40, 255);
    }
};

TEST_F(pattern, PointsAreReadThreeAtATime) {
    const struct {
        const char* points;
        std::vector<v3> expected;
        const char* printed;
    } cases[] = {
        {"points={0, 0, 0, 2, 0, -0.1}", {{0, 0, 0}, {2, 0, -0.1}}, ""},
        // A final group of one or two values is dropped.
        {"points={0, 0, 0, 1}", {{0, 0, 0}}, ""},
        // Values that are not numbers count 0.
        {"points={'a', 1, true}", {{0, 1, 0}}, ""},
        {"points=4", {}, "! renderable pattern lua init warning: no points table\n"},
        {"", {}, "! renderable pattern lua init warning: no points table\n"},
    };
    for (const auto& c : cases) {
        ref<renderable> r =
            build(std::string("{type='pattern', texture='tile.png', ") + c.points + "}");
        auto* p = dynamic_cast<renderable_pattern*>(r.get());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->points, c.expected) << c.points;
        EXPECT_EQ(printed, c.printed) << c.points;
    }
}

TEST_F(pattern, WithoutItsTextureNoPointsAreRead) {
    const struct {
        const char* description;
        const char* last_line;
    } cases[] = {
        {"{type='pattern', points={1, 2, 3}}",
         "* renderable pattern lua init fatal: texture not specified!\n"},
        {"{type='pattern', texture='none.png', points={1, 2, 3}}",
         "* renderable pattern lua init fatal: couldn't load texture ``none.png''\n"},
    };
    for (const auto& c : cases) {
        ref<renderable> r = build(c.description);
        EXPECT_TRUE(printed.ends_with(c.last_line)) << printed;
        EXPECT_TRUE(dynamic_cast<renderable_pattern*>(r.get())->points.empty());
        draw_scene(r);
    }
}

TEST_F(pattern, BoxSpansThePointsAndTheOriginNotTheSquares) {
    ref<renderable> r =
        build("{type='pattern', texture='tile.png', points={1, 2, 0.5, -3, 1, 0.5}}");
    v3 min, max;
    r->compute_bounding_box(min, max);
    EXPECT_EQ(min, v3(-3, 0, 0));
    EXPECT_EQ(max, v3(1, 2, 0.5));
}

TEST_F(pattern, DrawsTwoUnitSquaresAroundEachPoint) {
    ref<renderable> r = build("{type='pattern', texture='tile.png', points={0, 0, 0, 3, 0, 0}}");
    draw_scene(r);
    const rgba_pixel black{0, 0, 0, 0};
    EXPECT_NE(pixel_at({0.9, 0.9, 0}), black);
    EXPECT_NE(pixel_at({3, -0.9, 0}), black);
    EXPECT_EQ(pixel_at({1.5, 0, 0}), black);  // between the squares
    EXPECT_EQ(colour_pick_at(r, {0, 0, 0}), 0);
}

// Under lighting the colour reaches the pixels only through the material: a pattern must
// show its own colour, not the green material a sprite drawn before left.
TEST_F(pattern, DrawsInItsOwnColourUnderLighting) {
    assets->write_png("white.png", 4, 4, 255, 255, 255, 255);
    const struct {
        const char* color;
        bool red, green, blue;  // the channels the pixel shows
    } cases[] = {
        {"ff0000ff", true, false, false},
        {"0000ffff", false, false, true},
        {"ffffffff", true, true, true},
    };
    for (const auto& c : cases) {
        ref<renderable> r = build(std::string("{type='pattern', texture='white.png', color='") +
                                  c.color + "', points={0, 0, 0}}");
        leave_material(0, 1, 0);
        draw_scene(r);
        const rgba_pixel p = pixel_at({0, 0, 0});
        EXPECT_EQ(p.r > 0, c.red) << c.color;
        EXPECT_EQ(p.g > 0, c.green) << c.color;
        EXPECT_EQ(p.b > 0, c.blue) << c.color;
    }
}

}  // namespace
