// Places: setting and filling tiles, the membership test, the central tile, and the area's
// list (lookups by name and position, deleting).
#include <gtest/gtest.h>

#include <cmath>

#include "util/tracer.h"
#include "world/area.h"
#include "world/place.h"

namespace {

using tile = vecco<double, 3>;

// The ring x, y in 2 ... 6 at altitude 0 whose inside is the 3 x 3 block 3 ... 5.
place ring() {
    place p;
    p.init("ring");
    for (int i = 2; i <= 6; ++i) {
        p.set_tile(tile(i, 2, 0), true);
        p.set_tile(tile(i, 6, 0), true);
        p.set_tile(tile(2, i, 0), true);
        p.set_tile(tile(6, i, 0), true);
    }
    return p;
}

TEST(place, set_tile_adds_once_and_removes_keeping_the_order) {
    place p;
    p.init("a");
    p.set_tile(tile(1, 2, 0), true);
    p.set_tile(tile(3, 4, 0), true);
    p.set_tile(tile(1, 2, 0), true);   // already there
    p.set_tile(tile(5, 5, 0), false);  // not there: nothing
    p.set_tile(tile(2.5, 1, -0.25), true);
    EXPECT_EQ(p.tiles, (std::vector<tile>{tile(1, 2, 0), tile(3, 4, 0), tile(2.5, 1, -0.25)}));
    p.set_tile(tile(1, 2, 0), false);
    EXPECT_EQ(p.tiles, (std::vector<tile>{tile(3, 4, 0), tile(2.5, 1, -0.25)}));
    EXPECT_EQ(p.find_tile(tile(2.5, 1, -0.25)), 1);
    EXPECT_FALSE(p.has_tile(tile(1, 2, 0)));
    p.init("b");
    EXPECT_TRUE(p.tiles.empty());
}

TEST(place, is_on_tile_includes_the_far_edges_and_excludes_half_a_level) {
    place p;
    p.set_tile(tile(2, 3, -1), true);
    const struct {
        tile at;
        bool on;
    } cases[] = {
        {tile(2, 3, -1), true},  // the corner itself
        {tile(3, 4, -1), true},  // far corner: p - t = 1 on both axes
        {tile(2.5, 3.5, -1.49), true}, {tile(2.5, 3.5, -1.5), false},  // |dz| = 0.5 is out (strict)
        {tile(2.5, 3.5, -0.5), false}, {tile(1.99, 3.5, -1), false},
        {tile(3.01, 3.5, -1), false},  {tile(2.5, 4.01, -1), false},
    };
    for (const auto& c : cases) EXPECT_EQ(p.is_on_tile(c.at), c.on) << c.at;
}

TEST(place, fill_from_inside_a_ring_fills_only_the_inside) {
    place p = ring();
    const size_t ring_tiles = p.tiles.size();
    p.fill_tiles(tile(4, 4, 0), true);
    EXPECT_EQ(p.tiles.size(), ring_tiles + 9);
    for (int x = 3; x <= 5; ++x)
        for (int y = 3; y <= 5; ++y) EXPECT_TRUE(p.has_tile(tile(x, y, 0))) << x << "," << y;
    // The first new tile is the seed: new tiles follow the order the fill took them in.
    EXPECT_EQ(p.tiles[ring_tiles], tile(4, 4, 0));
}

TEST(place, fill_from_outside_every_ring_takes_the_rest_of_the_limit) {
    place p = ring();
    p.fill_tiles(tile(0, 0, 0), true);
    // 49 x 49 positions less the ring's 16 and its 9 enclosed tiles.
    EXPECT_EQ(p.tiles.size(), size_t(49 * 49 - 9));
    EXPECT_FALSE(p.has_tile(tile(4, 4, 0)));
    EXPECT_TRUE(p.has_tile(tile(48, 48, 0)));
    EXPECT_FALSE(p.has_tile(tile(49, 0, 0)));
}

TEST(place, fill_removing_from_a_tile_takes_its_group_at_its_altitude_only) {
    place p;
    for (int x = 0; x < 3; ++x) p.set_tile(tile(x, 0, 0), true);
    p.set_tile(tile(10, 10, 0), true);  // another group
    p.set_tile(tile(1, 1, -1), true);   // same column, other altitude
    p.fill_tiles(tile(1, 0, 0), false);
    EXPECT_EQ(p.tiles, (std::vector<tile>{tile(10, 10, 0), tile(1, 1, -1)}));
    // Adding from a tile changes nothing.
    p.fill_tiles(tile(10, 10, 0), true);
    EXPECT_EQ(p.tiles.size(), 2u);
}

TEST(place, fill_from_a_seed_that_is_no_number_changes_nothing) {
    place p = ring();
    const size_t before = p.tiles.size();
    testing::internal::CaptureStdout();
    p.fill_tiles(tile(NAN, 4, 0), true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "* place fill tiles fatal: seed of place ``ring'' is not a number\n");
    EXPECT_EQ(p.tiles.size(), before);
}

TEST(place, central_tile_of_an_l_shape_is_one_of_its_tiles) {
    place p;
    EXPECT_EQ(p.get_central_tile(), tile(0, 0, 0));
    // Mean (0.5, 1.25, 0), on none of the tiles; (0, 1) is the nearest.
    for (const tile& t : {tile(0, 0, 0), tile(0, 1, 0), tile(0, 2, 0), tile(2, 2, 0)})
        p.set_tile(t, true);
    EXPECT_EQ(p.get_central_tile(), tile(0, 1, 0));
    // Two tiles at the same distance from the mean: the earlier one wins.
    place pair;
    pair.set_tile(tile(2, 0, 0), true);
    pair.set_tile(tile(0, 0, 0), true);
    EXPECT_EQ(pair.get_central_tile(), tile(2, 0, 0));
}

TEST(area_places, detect_find_and_delete_follow_the_list_order) {
    tracer_enable("all");
    {
        area a;
        a.init(nullptr, "a", vecco<int, 2>(8, 8));
        ref<place> first = mkref(new place), second = mkref(new place);
        first->init("first");
        first->set_tile(tile(1, 1, 0), true);
        second->init("second");
        second->set_tile(tile(1, 1, 0), true);
        a.add_place(first);
        a.add_place(second);
        EXPECT_EQ(a.detect_place(tile(1.5, 1.5, 0)).get(), first.get());  // overlapping
        EXPECT_FALSE(a.detect_place(tile(5, 5, 0)));
        EXPECT_EQ(a.find_place("second").get(), second.get());
        EXPECT_FALSE(a.find_place("third"));

        area b;
        b.init(nullptr, "b", vecco<int, 2>(8, 8));
        ref<place> elsewhere = mkref(new place);
        elsewhere->init("elsewhere");
        b.add_place(elsewhere);
        testing::internal::CaptureStdout();
        a.del_place(elsewhere);
        const std::string line = testing::internal::GetCapturedStdout();
        EXPECT_EQ(line.rfind("* area del place warning: couldnt' find place 0x", 0), 0u) << line;
        EXPECT_NE(line.find(", elsewhere\n"), std::string::npos) << line;
        EXPECT_EQ(a.places.size(), 2u);
        EXPECT_EQ(b.places.size(), 1u);
        a.del_place(first);
        ASSERT_EQ(a.places.size(), 1u);
        EXPECT_EQ(a.places[0].get(), second.get());
    }
    EXPECT_EQ(tracer_count("place"), 0);
}

}  // namespace
