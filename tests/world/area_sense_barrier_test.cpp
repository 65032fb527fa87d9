// The barrier sense of an area: the push away from the cells of a window whose steps fail,
// checked against a cell-by-cell sum over random windows, from ones inside the area to ones
// a thousand times its size, and against hand answers for windows of a billion cells a side.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <string>

#include "support/lua_test_state.h"
#include "terrain/blockgrid_fixture.h"
#include "terrain/label_table.h"
#include "world/area.h"

namespace {

using v3 = vecco<double, 3>;

// A 10 by 10 yard of flat ground (walkable cells 0 to 8 on both axes) with stone stacks of
// random heights: one level is a step up from the ground, three are a wall.
class area_sense_barrier : public ::testing::Test {
  protected:
    lua_test_state L;
    ref<area> a;
    std::mt19937 random{20261213};

    void SetUp() override {
        blocklabel::clear_labels();
        a = mkref(new area);
        a->init(nullptr, "yard", vecco<int, 2>(10, 10));
        ref<blockgrid> grid = make_grid(L, "{stone = {floor_flag = true}}", 10, 10);
        std::uniform_int_distribution<int> cell(0, 9), height(1, 4);
        for (int n = 0; n < 25; ++n) {
            const int x = cell(random), y = cell(random), h = height(random);
            for (int k = 0; k < h; ++k) put(*grid, x, y, {"stone"});
        }
        a->add_blockgrid(grid);
        a->refresh_physics();
    }
    void TearDown() override { blocklabel::clear_labels(); }

    // Every cell of the window but the centre, one by one: each failing step adds the offset
    // from its cell to the centre.
    v3 cell_by_cell(int x, int y, double z, int rx, int ry) const {
        std::int64_t sx = 0, sy = 0;
        const std::set<std::string> none;
        for (std::int64_t j = std::int64_t(y) - ry; j <= std::int64_t(y) + ry; ++j) {
            for (std::int64_t i = std::int64_t(x) - rx; i <= std::int64_t(x) + rx; ++i) {
                if (i == x && j == y) continue;
                v3 step(double(i) + 0.5, double(j) + 0.5, z);
                if (a->check_path_step(step, none)) continue;
                sx += x - i;
                sy += y - j;
            }
        }
        const double length = std::hypot(double(sx), double(sy));
        if (length == 0) return v3(1, 0, 0);
        return v3(double(sx) / length, double(sy) / length, 0);
    }
};

void expect_near(const v3& got, const v3& want, const std::string& why) {
    EXPECT_NEAR(got[0], want[0], 1e-12) << why;
    EXPECT_NEAR(got[1], want[1], 1e-12) << why;
    EXPECT_EQ(got[2], 0) << why;
}

}  // namespace

TEST_F(area_sense_barrier, every_cell_of_random_windows_counts) {
    struct range {
        int centre_lo, centre_hi, radius_hi, windows;
    };
    // Windows inside the area, around it, and up to a thousand times its size, with centres
    // inside, beside and far from it.
    for (const range r : {range{0, 9, 4, 300}, range{-15, 25, 30, 300}, range{-400, 400, 300, 12},
                          range{-3000, 3000, 1500, 2}}) {
        std::uniform_int_distribution<int> centre(r.centre_lo, r.centre_hi),
            radius(-1, r.radius_hi), level(0, 4);
        for (int n = 0; n < r.windows; ++n) {
            const int x = centre(random), y = centre(random);
            const int rx = radius(random), ry = radius(random);
            const double z = -0.5 * level(random);
            const std::string why = "(" + std::to_string(x) + ", " + std::to_string(y) + ", " +
                                    std::to_string(z) + ", " + std::to_string(rx) + ", " +
                                    std::to_string(ry) + ")";
            expect_near(a->sense_barrier(x, y, z, rx, ry), cell_by_cell(x, y, z, rx, ry), why);
        }
    }
}

TEST_F(area_sense_barrier, windows_of_a_billion_cells_count_every_cell) {
    ref<area> open = mkref(new area);
    open->init(nullptr, "field", vecco<int, 2>(10, 10));
    const double fifth = 1 / std::sqrt(5.0);  // (1, 2) made a unit vector: 1 / sqrt(5)
    const struct {
        int x, y, rx, ry;
        v3 push;
    } cases[] = {
        // The walkable cells 0 to 8 lie to the east of column 2: what is left of the window
        // beyond the area pushes east.
        {2, 4, 20, 3, v3(1, 0, 0)},
        {2, 4, 1000000000, 1000000000, v3(1, 0, 0)},
        {4, 4, 1000000000, 1000000000, v3(1, 0, 0)},  // balanced: no push
        {0, 2, 1000000000, 1, v3(1, 0, 0)},
        {2, 0, INT_MAX, INT_MAX, v3(fifth, 2 * fifth, 0)},
        // Far to the west of the area the window around it pushes back towards it.
        {-2000000000, 4, INT_MAX, 0, v3(1, 0, 0)},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX, v3(-M_SQRT1_2, -M_SQRT1_2, 0)},
        // A window that ends at -1, just short of the area: every cell fails, in balance.
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, v3(1, 0, 0)},
        {4, 4, -1, 1000000000, v3(1, 0, 0)},  // a negative radius is an empty window
    };
    for (const auto& c : cases) {
        const std::string why = std::to_string(c.x) + ", " + std::to_string(c.y) + ", " +
                                std::to_string(c.rx) + ", " + std::to_string(c.ry);
        expect_near(open->sense_barrier(c.x, c.y, 0, c.rx, c.ry), c.push, why);
    }
}
