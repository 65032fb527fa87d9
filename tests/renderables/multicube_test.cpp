// The multicube's reading: boxes, corners, the bounding box that always holds the origin,
// and texture offsets from its seed. Without a loadable texture nothing is compiled.
#include <gtest/gtest.h>

#include "renderables/renderable_multicube.h"
#include "support/lua_test_state.h"

namespace {

ref<renderable> build(lua_test_state& L, const std::string& description) {
    L.push(description);
    testing::internal::CaptureStdout();
    ref<renderable> made = generate_renderable(L);
    testing::internal::GetCapturedStdout();
    lua_pop(L, 1);
    return made;
}

}  // namespace

TEST(multicube_renderable, BoxesCornersAndABoxAroundTheOrigin) {
    lua_test_state L;
    ref<renderable> r = build(L,
                              "{type='multicube', seed=4, cubes={{center_x=1, radius_x=0.5, "
                              "radius_y=0.5, radius_z=0.5, color='ff000080'}, 'junk', {}}}");
    auto* m = dynamic_cast<renderable_multicube*>(r.get());
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->cubes.size(), 2u);  // the string element is skipped
    const renderable_multicube::cube& c = m->cubes[0];
    EXPECT_EQ(c.corners[0][0], 0.5f);
    EXPECT_EQ(c.corners[0][1], 0.5f);
    EXPECT_EQ(c.corners[0][2], -0.5f);
    EXPECT_EQ(c.corners[7][0], 1.5f);
    EXPECT_EQ(c.corners[7][1], -0.5f);
    EXPECT_EQ(c.corners[7][2], 0.5f);
    EXPECT_NEAR(c.color[3], 128 / 255.0, 1e-6);
    vecco<double, 3> min, max;
    r->compute_bounding_box(min, max);
    EXPECT_EQ(min, (vecco<double, 3>(0, -0.5, -0.5)));
    EXPECT_EQ(max, (vecco<double, 3>(1.5, 0.5, 0.5)));
    EXPECT_FALSE(m->list);  // no texture: nothing compiled, nothing drawn
    for (const auto& box : m->cubes) {
        EXPECT_GE(box.u_offset, -100);
        EXPECT_LE(box.u_offset, 100);
        EXPECT_GE(box.v_offset, -100);
        EXPECT_LE(box.v_offset, 100);
    }
    ref<renderable> again = build(L, "{type='multicube', seed=4, cubes={{}, {}}}");
    auto* m2 = dynamic_cast<renderable_multicube*>(again.get());
    EXPECT_EQ(m2->cubes[0].u_offset, m->cubes[0].u_offset);
    EXPECT_EQ(m2->cubes[1].v_offset, m->cubes[1].v_offset);
    ref<renderable> empty = build(L, "{type='multicube', cubes={}}");
    EXPECT_EQ(empty->compute_bounding_radius(), 0.0);
}

// Seeds beyond the int range or not numbers at all are clamped like every number that
// becomes an int, so they pick a defined generator instead of an undefined conversion.
TEST(multicube_renderable, SeedsOutsideTheIntRangeAreClamped) {
    struct seed_case {
        const char* seed;
        const char* same_as;
    };
    const seed_case cases[] = {
        {"1e300", "2147483647"},    // past the top: the largest int
        {"-1e300", "-2147483648"},  // past the bottom: the smallest int
        {"0/0", "0"},               // NaN: zero
        {"7.9", "7"},               // fractions are cut toward zero
    };
    lua_test_state L;
    for (const seed_case& c : cases) {
        const auto offsets = [&](const std::string& seed) {
            ref<renderable> r = build(L, "{type='multicube', seed=" + seed + ", cubes={{}, {}}}");
            auto* m = dynamic_cast<renderable_multicube*>(r.get());
            return std::vector<float>{m->cubes[0].u_offset, m->cubes[0].v_offset,
                                      m->cubes[1].u_offset};
        };
        EXPECT_EQ(offsets(c.seed), offsets(c.same_as)) << c.seed;
    }
}
