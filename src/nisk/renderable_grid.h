// The "grid" UI renderable: cells of UI renderables in rows and columns of equal size,
// row-major, each drawn translated to its place. Cells have no owner, so only kinds that
// draw at their own origin (the automap) show in them. Any sizes are taken: a grid of no
// columns or rows draws nothing, cells of size zero are drawn on top of each other and a
// negative cell size lays the cells out leftward or upward; the cells are bounded by the
// description's list, and rows times columns is counted in 64 bits.
#pragma once

#include <vector>

#include "nisk/renderable.h"

namespace nisk {

class renderable_grid : public renderable {
  public:
    void lua_init(lua_State* L) override;
    void update(double dt) override;
    void render() override;
    vecco<double, 3> compute_size() override;

    vecco<int, 2> grid_size;
    vecco<double, 2> cell_size;
    std::vector<ref<renderable>> cells;  // row-major; an entry may be empty
};

}  // namespace nisk
