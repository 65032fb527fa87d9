// The "grid" UI renderable: cells of UI renderables in rows and columns of equal size,
// row-major, each drawn translated to its place. Cells have no owner, so only kinds that
// draw at their own origin (the automap) show in them. A grid or cell size of zero or
// below is refused with an error line at reading, and such a grid draws nothing; its natural
// size is still columns times cell width by rows times cell height.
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
    bool refused = false;
};

}  // namespace nisk
