// The collision view of all block grids of one area: per cell and level whether the level
// is solid, which surface label it carries, and the named barrier counters that scripts
// raise and lower. Rebuilding from the grids keeps labels above the stacks and every
// barrier. Walkers pass the barriers whose names they hold. Main thread only.
// Stored flat for the ground queries that every path step and mover asks: each tile has an
// entry of 8 bytes that holds its low levels as blocked bits, which answers most queries
// alone; the entry leads to the tile's cell, kept only for tiles that ever held a block or
// a barrier, whose levels are bits too. Barrier names become small numbers when a name is
// first raised, so no query looks up a string unless the walker holds names to pass.
#pragma once

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "terrain/blocksurf_level_bits.h"
#include "util/ref.h"
#include "util/tracer.h"
#include "util/vecco.h"

class blockgrid;

// A stack holds at most this many blocks (512 units high); a stack map with a taller stack
// is refused whole.
constexpr int max_stack_levels = 1024;

class blocksurf {
  public:
    TRACER_STRUCT(blocksurf);

    // Levels a barrier may be raised at: 0 to this, the levels a stack may hold; above it a
    // script is refused. Every ground query walks a cell's levels, so ten barriers at level
    // 1,000,000 made the queries there 6,000 times slower and took 78 MB.
    static constexpr int max_barrier_level = max_stack_levels - 1;

    // The barriers of one name in one cell.
    struct barrier {
        std::int32_t name;  // index into the surface's barrier names
        std::vector<int> counters;
        blocksurf_level_bits raised;  // counter above 0
    };

    struct block {
        blocksurf_level_bits solid;
        blocksurf_level_bits raised;  // some barrier of the cell, whatever its name, is raised
        std::vector<int> labels;
        std::vector<barrier> barriers;  // one per name raised here, in the order first raised

        void set_label(int level, int label);
    };

    int width = 0, height = 0;

    blocksurf() = default;

    // Sets the size; cells outside a smaller size are dropped. A side beyond max_terrain_side
    // leaves the surface empty, with a report.
    void init(int surface_width, int surface_height);
    void refresh(std::vector<ref<blockgrid>>& grids);
    void refresh_point(std::vector<ref<blockgrid>>& grids, int x, int y);

    bool is_solid(int x, int y, double z) const;
    // x and y are clamped into the surface; 0 is the air label.
    int get_label(int x, int y, double z, bool skip_air) const;
    // Altitudes of standing levels (0 for none); x and y are clamped into the surface.
    double get_drop_altitude(int x, int y, double z, const std::set<std::string>& reqs) const;
    double get_highest_altitude(int x, int y, const std::set<std::string>& reqs) const;
    // The standing level nearest to z, a tie going to the lower one; levels 1000 or more away
    // count as none.
    double get_altitude(int x, int y, double z, const std::set<std::string>& reqs) const {
        // Most tiles hold nothing: only the ground stands there, which reads as none. Every path
        // step asks, so this much stays inline.
        const tile_entry& t = clamped_tile(x, y);
        return t.low_blocked == 0 && !t.tall ? 0 : nearest_standing_altitude(t, z, reqs);
    }

    // Outside the surface or at a negative level these do nothing and report nothing.
    void inc_barrier(int x, int y, int level, const std::string& label, const std::string& name);
    void dec_barrier(int x, int y, int level, const std::string& name);
    // Asks without making an entry for the name.
    bool is_barrier(int x, int y, int level, const std::string& name) const;
    void get_all_reqs(std::set<std::string>& names) const;

    double get_shadow(const vecco<double, 3>& from, const vecco<double, 3>& step) const;

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // The stored cell at (x, y) inside the surface; null when it holds nothing.
    const block* find_cell(int x, int y) const;

  private:
    // What a query reads first. The low levels' bits suffice unless the cell holds something
    // at level 32 or above, or the walker holds names and the cell has a named barrier.
    struct tile_entry {
        std::uint32_t low_blocked = 0;  // levels 0-31 solid or under any raised barrier
        std::uint32_t cell : 30 = 0;    // 0 for none, else 1 + its index in cells
        std::uint32_t tall : 1 = 0;     // something solid or raised at level 32 or above
        std::uint32_t named : 1 = 0;    // a barrier with a name other than the empty one
    };

    std::size_t tile(int x, int y) const { return std::size_t(y) * std::size_t(width) + x; }
    static const tile_entry empty_tile;
    const tile_entry& clamped_tile(int x, int y) const {
        if (tiles.empty()) return empty_tile;
        return tiles[tile(std::clamp(x, 0, width - 1), std::clamp(y, 0, height - 1))];
    }
    double nearest_standing_altitude(const tile_entry& t, double z,
                                     const std::set<std::string>& reqs) const;
    // Brings the tile's entry up to date with its cell.
    void summarize(std::size_t at);
    block* stored_cell(int x, int y);
    block& cell_for_writing(int x, int y);
    const block& cell_or_empty(int x, int y) const;
    const block& clamped_cell(int x, int y) const;
    void add_stack(const blockgrid& grid, int x, int y);
    // The number of a barrier name, or -1 when it was never raised.
    std::int32_t find_barrier_name(const std::string& name) const;
    // The cell's barrier of that name number, or null.
    static barrier* find_barrier(block& cell, std::int32_t name);
    // Levels 64k to 64k + 63 that a solid level or a barrier counting for reqs blocks.
    std::uint64_t blocked_word(const block& cell, int k, const std::set<std::string>& reqs) const;
    // Calls note(level) for every standing level for reqs, bottom up, while note says go on.
    template <class Note>
    void walk_standing_levels(const tile_entry& t, const std::set<std::string>& reqs,
                              Note note) const;

    std::vector<tile_entry> tiles;  // tile (x, y) at y * width + x
    std::vector<block> cells;
    std::vector<std::string> barrier_names;
    std::unordered_map<std::string, std::int32_t> barrier_numbers;
};
