// The collision view of all block grids of one area: per cell and level whether the level
// is solid, which surface label it carries, and the named barrier counters that scripts
// raise and lower. Rebuilding from the grids keeps labels above the stacks and every
// barrier. Walkers pass the barriers whose names they hold. Only cells that ever held a
// block or a barrier are stored, so an area of any size costs nothing until it is built
// on. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <string>
#include <vector>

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

    struct block {
        std::vector<bool> solid;
        std::vector<int> labels;
        std::map<std::string, std::vector<int>> barriers;

        // Some barrier that counts for reqs (its name empty or not in reqs) stands at level.
        bool is_barrier(int level, const std::set<std::string>& reqs) const;
        int max_barrier_size(const std::set<std::string>& reqs) const;
        void set_label(int level, int label);
    };

    int width = 0, height = 0;
    std::unordered_map<std::int64_t, block> cells;  // key y * width + x

    blocksurf() = default;

    // Sets the size; cells outside a smaller size are dropped.
    void init(int surface_width, int surface_height);
    void refresh(std::vector<ref<blockgrid>>& grids);
    void refresh_point(std::vector<ref<blockgrid>>& grids, int x, int y);

    bool is_solid(int x, int y, double z) const;
    // x and y are clamped into the surface; 0 is the air label.
    int get_label(int x, int y, double z, bool skip_air) const;
    // Altitudes of standing levels (0 for none); x and y are clamped into the surface.
    double get_drop_altitude(int x, int y, double z, const std::set<std::string>& reqs) const;
    double get_highest_altitude(int x, int y, const std::set<std::string>& reqs) const;
    double get_altitude(int x, int y, double z, const std::set<std::string>& reqs) const;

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
    std::int64_t key(int x, int y) const { return std::int64_t(y) * width + x; }
    const block& cell_or_empty(int x, int y) const;
    const block& clamped_cell(int x, int y) const;
    void add_stack(const blockgrid& grid, int x, int y);
    // Calls note(level) for every standing level for reqs, bottom up, while note says go on.
    template <class Note>
    void walk_standing_levels(const block& cell, const std::set<std::string>& reqs,
                              Note note) const;
};
