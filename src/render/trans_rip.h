// The transition "rip": cuts the view into a grid of irregular quadrilaterals and, one block
// every hundredth of a second, uncovers the scene block by block (opening) or covers it
// (closing), then holds a quarter of a second. A covered block gets stencil 0 in pass 5, so
// the sky of pass 6 paints over it. The grid points jitter by the rip's own generator; they
// are placed on the view size at each draw, so a changed view stays covered to its edges.
#pragma once

#include <vector>

#include "render/trans.h"
#include "util/rngen.h"
#include "util/vecco.h"

class trans_rip : public trans {
  public:
    enum rip_state { revealing = 0, holding = 1, finished = 2 };
    // Corner indices, row by row into the grid points.
    struct block {
        int top_left, top_right, bottom_right, bottom_left;
    };
    static constexpr double block_interval = 0.01;
    static constexpr double hold_time = 0.25;
    static constexpr double jitter_pixels = 25;

    int state = revealing;
    bool direction = false;  // false: blocks not yet reached are covered; true: reached ones
    int revealed = 0;
    double block_timer = block_interval;
    bool pause_flag = false;
    double hold_timer = hold_time;
    int columns = 0, rows = 0;
    // Per grid point, row by row: its shift from the regular grid in pixels (inner points
    // only; border points stay on the border).
    std::vector<vecco<double, 2>> corner_shifts;
    std::vector<block> blocks;
    rngen rn;

    void lua_init(lua_State* L) override;
    void update(double dt) override;
    void render(rstate& rs) override;
    bool is_finished() override { return state == finished; }
    bool is_paused() override { return pause_flag; }

    void init_corners(int new_columns, int new_rows);
    void add_block(int column, int row);
    void init_horizontal();
    void init_vertical();
    // The serpentine order over the current grid, by columns or by rows.
    void init_hvwipe(bool by_columns);
    void wipe(bool new_direction);

    // The grid points in view pixels (y downward, z -0.5) for a w x h view: cell sizes in
    // whole pixels, with the last column and row of points on the right and bottom edges.
    std::vector<vecco<double, 3>> corners(int w, int h) const;
};
