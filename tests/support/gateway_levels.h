// Two 256 x 256 areas as a game builds them, for timing the gateway merge against the plain
// pairwise search: a town (walled houses with doors, a town wall with gates, locked doors
// and gates under three barrier names) and hills (rolling ground, lakes and a river of
// blocking water crossed by two causeways). Places are spread from a seed, off walls and
// water, so each area is the same on every machine.
#pragma once

#include <cmath>
#include <string>

#include "support/gateway_field.h"

namespace gateway_levels {

constexpr int side = 256;

inline ref<area> bare_area(lua_test_state& L) {
    ref<area> a = mkref(new area);
    a->init(nullptr, "level", vecco<int, 2>(side, side));
    a->set_neighbour(west, "west_level");
    L.push("{}");
    a->add_terrain(generate_terrain(a.get(), "ground", side, side, L));
    lua_pop(L.get(), 1);
    return a;
}

inline void add_place(area& a, const std::string& name, int x, int y) {
    ref<place> p = mkref(new place);
    p->init(name);
    p->set_tile(vecco<double, 3>(x + 0.5, y + 0.5, 0.0), true);
    a.add_place(p);
}

// Houses of 8 x 8 tiles (walls of four rock blocks) on a grid inside a town wall; each house
// has a door on its south side, one in five locked under "key_a" or "key_b". The wall has
// four gates, two of them locked under "town". Places stand in houses and streets.
inline ref<area> make_town(lua_test_state& L, int places, std::uint64_t seed = 1) {
    gateway_field::numbers random(seed);
    ref<area> a = bare_area(L);
    luaL_dostring(L.get(), "return {rock = {}}");
    const blockgrid_script_calls calls{game::call_begin, game::call, game::call_end};
    ref<blockgrid> grid = generate_blockgrid("walls", side, side, L.get(), calls);
    lua_pop(L.get(), 1);
    const int rock = grid->find_block_type_id("rock");
    const auto wall = [&](int x, int y) {
        auto& s = grid->stack(x, y);
        if (!s.empty()) return;
        for (int level = 0; level < 4; ++level) {
            blockgrid::block b;
            grid->init_block(b, rock, {x, y, level});
            s.push_back(b);
        }
    };
    struct door {
        int x, y;
        const char* name;
    };
    std::vector<door> doors;
    const int lo = 24, hi = 230;
    for (int k = lo; k <= hi; ++k) {
        for (int e : {lo, hi}) {
            wall(k, e);
            wall(e, k);
        }
    }
    // Gates: the middle of each wall side; north and east locked.
    const int mid = (lo + hi) / 2;
    doors.push_back({mid, lo, "town"});
    doors.push_back({hi, mid, "town"});
    doors.push_back({mid, hi, nullptr});
    doors.push_back({lo, mid, nullptr});
    for (int hy = lo + 6; hy + 8 < hi - 4; hy += 14)
        for (int hx = lo + 6; hx + 8 < hi - 4; hx += 12) {
            for (int k = 0; k < 8; ++k) {
                wall(hx + k, hy);
                wall(hx + k, hy + 7);
                wall(hx, hy + k);
                wall(hx + 7, hy + k);
            }
            const int pick = random.below(10);
            doors.push_back({hx + 3 + random.below(2), hy + 7,
                             pick == 0   ? "key_a"
                             : pick == 1 ? "key_b"
                                         : nullptr});
        }
    for (const door& d : doors) grid->stack(d.x, d.y).clear();
    a->add_blockgrid(grid);
    a->refresh_physics();
    for (const door& d : doors)
        if (d.name)
            for (int level = 0; level < 4; ++level)
                a->block_surface->inc_barrier(d.x, d.y, level, "door", d.name);
    for (int i = 0; i < places; ++i) {
        int x, y;
        do {
            x = 1 + random.below(side - 3);
            y = 1 + random.below(side - 3);
        } while (!grid->stack(x, y).empty());
        add_place(*a, "spot" + std::to_string(i), x, y);
    }
    return a;
}

// Rolling ground under twelve lakes and a river that winds from north to south, all of
// blocking water, with two causeways across the river.
inline ref<area> make_hills(lua_test_state& L, int places, std::uint64_t seed = 1) {
    gateway_field::numbers random(seed);
    ref<area> a = bare_area(L);
    L.push("{blocking_flag = true, init_altitude = 50}");
    a->add_terrain(generate_terrain(a.get(), "water", side, side, L));
    lua_pop(L.get(), 1);
    const auto ground_at = [](int x, int y) {
        return -1.5 * (std::sin(x / 20.0) + std::cos(y / 23.0));
    };
    std::vector<bool> wet(std::size_t(side) * side, false);
    for (int lake = 0; lake < 12; ++lake) {
        const int cx = 10 + random.below(side - 20), cy = 10 + random.below(side - 20);
        const int r = 6 + random.below(9);
        for (int y = std::max(0, cy - r); y < std::min(side, cy + r + 1); ++y)
            for (int x = std::max(0, cx - r); x < std::min(side, cx + r + 1); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    wet[std::size_t(y) * side + x] = true;
    }
    const int causeways[2] = {70, 180};
    for (int y = 0; y < side; ++y) {
        const int centre = int(128 + 40 * std::sin(y / 30.0));
        const bool crossing = std::abs(y - causeways[0]) <= 1 || std::abs(y - causeways[1]) <= 1;
        for (int x = centre - 3; x <= centre + 3 && !crossing; ++x)
            wet[std::size_t(y) * side + x] = true;
    }
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            a->set_altitude("ground", x, y, ground_at(x, y));
            if (wet[std::size_t(y) * side + x])
                a->set_altitude("water", x, y, ground_at(x, y) - 0.2);
        }
    a->refresh_physics();
    for (int i = 0; i < places; ++i) {
        int x, y;
        do {
            x = 1 + random.below(side - 3);
            y = 1 + random.below(side - 3);
        } while (wet[std::size_t(y) * side + x]);
        add_place(*a, "spot" + std::to_string(i), x, y);
    }
    return a;
}

}  // namespace gateway_levels
