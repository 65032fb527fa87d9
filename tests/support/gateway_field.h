// Areas whose gateway merge has much to do, made the same from a seed on every machine: a
// flat ground under random block stacks and raised barriers, as a game's generated level may
// hold them. About 45% of the cells hold a stack: most are 1 to 6 blocks high, one in ten 30
// to 66, three in a hundred 100 to 160 and one in a hundred about 1,000. A quarter of the
// stacks have air every seventh level and one in eight mixes air, floor and walk-through
// blocks. Barriers of a few names stand at random cells and levels 0 to 1023. Shared by the
// gateway tests, which compare the merge with a plain pairwise search on small fields, and
// the benchmark, which times the full size.
#pragma once

#include <cstdint>
#include <string>

#include "script/game_call.h"
#include "support/lua_test_state.h"
#include "terrain/blockgrid.h"
#include "terrain/terrain.h"
#include "world/area.h"

namespace gateway_field {

// splitmix64: the same numbers from a seed whatever the library.
class numbers {
  public:
    explicit numbers(std::uint64_t seed) : state(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // A number from 0 to n - 1.
    int below(int n) { return int(next() % std::uint64_t(n)); }

  private:
    std::uint64_t state;
};

struct shape {
    int side = 256;
    std::uint64_t seed = 1;
    // The share of cells that hold a stack, in percent.
    int stacks = 45;
    // A tall stack on every other border tile, so that each side gives the most link nodes.
    bool teeth = false;
    int barriers = 50;
    // Barriers stand at levels 0 to this - 1, each raised on this many levels from there.
    int barrier_levels = 1024;
    int barrier_height = 1;
    // Names are drawn from this many; more than the merge works with brings its warning.
    int names = 16;
    // Link places on the west column (every fourth tile) and dest places spread inside.
    int places = 0;
};

inline int stack_height(numbers& random) {
    const int r = random.below(1000);
    if (r < 10) return 990 + random.below(35);
    if (r < 40) return 100 + random.below(61);
    if (r < 140) return 30 + random.below(37);
    return 1 + random.below(6);
}

inline void fill_stacks(blockgrid& grid, const shape& f, numbers& random) {
    const int rock = grid.find_block_type_id("rock");
    const int kinds[4] = {rock, grid.find_block_type_id("air"), grid.find_block_type_id("floor"),
                          grid.find_block_type_id("mist")};
    for (int y = 0; y < grid.height; ++y)
        for (int x = 0; x < grid.width; ++x) {
            const bool border = x == 0 || y == 0 || x == grid.width - 2 || y == grid.height - 2;
            const bool tooth = f.teeth && border && (x + y) % 2 == 1;
            if (!tooth && random.below(100) >= f.stacks) continue;
            const int height = tooth ? 8 : stack_height(random);
            const int kind = random.below(8);
            auto& s = grid.stack(x, y);
            for (int level = 0; level < height; ++level) {
                int type = rock;
                if (kind < 2 && level % 7 == 6) type = kinds[1];
                if (kind == 2) type = kinds[random.below(4)];
                blockgrid::block b;
                grid.init_block(b, type, {x, y, level});
                s.push_back(b);
            }
        }
}

inline void add_places(area& a, const shape& f, numbers& random) {
    for (int i = 0; i < f.places; ++i) {
        ref<place> p = mkref(new place);
        const bool link = i % 2 == 0;
        p->init(link ? "link" + std::to_string(i) : "spot" + std::to_string(i));
        const double y = 0.5 + (4 * i) % (f.side - 1);
        p->set_tile(link ? vecco<double, 3>(0.5, y, 0.0)
                         : vecco<double, 3>(0.5 + random.below(f.side - 1),
                                            0.5 + random.below(f.side - 1), 0.0),
                    true);
        a.add_place(p);
    }
}

// The area "field" of the shape; L is the script state its terrain and grid are made in.
inline ref<area> make(lua_test_state& L, const shape& f) {
    numbers random(f.seed);
    ref<area> a = mkref(new area);
    a->init(nullptr, "field", vecco<int, 2>(f.side, f.side));
    a->set_neighbour(west, "west_field");
    L.push("{}");
    a->add_terrain(generate_terrain(a.get(), "ground", f.side, f.side, L));
    lua_pop(L.get(), 1);
    luaL_dostring(L.get(),
                  "return {rock = {}, air = {walkthrough_flag = true, invisible_flag = true}, "
                  "floor = {floor_flag = true}, mist = {walkthrough_flag = true}}");
    const blockgrid_script_calls calls{game::call_begin, game::call, game::call_end};
    ref<blockgrid> grid = generate_blockgrid("stacks", f.side, f.side, L.get(), calls);
    lua_pop(L.get(), 1);
    fill_stacks(*grid, f, random);
    a->add_blockgrid(grid);
    a->refresh_physics();
    for (int i = 0; i < f.barriers; ++i) {
        const int x = random.below(f.side), y = random.below(f.side);
        const int level = random.below(f.barrier_levels);
        const std::string name = "gate" + std::to_string(random.below(f.names));
        for (int h = 0; h < f.barrier_height; ++h)
            a->block_surface->inc_barrier(x, y, level + h, "gate", name);
    }
    add_places(*a, f, random);
    return a;
}

}  // namespace gateway_field
