/*
 * Reads a grid's cell size, grid size and cells from its Lua description, passes updates to every
 * non-empty cell, and draws each cell under its own pushed GL translation. render first checks
 * that the cell list holds exactly columns times rows entries, so the list and grid_size set by
 * lua_init must agree or nothing is drawn. compute_size takes the grid's extent from grid_size and
 * cell_size.
 */
#include "nisk/renderable_grid.h"

#include <GL/glew.h>

#include <cmath>
#include <cstdint>

#include "nisk/element.h"
#include "nisk/renderable_union.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/to_int.h"

namespace nisk {

void renderable_grid::lua_init(lua_State* L) {
    cell_size = luahelp_table_getrloc(L, "cell_size", vecco<double, 2>(32, 32));
    const vecco<double, 2> size = luahelp_table_getrloc(L, "grid_size", vecco<double, 2>(1, 1));
    // Each double is clamped into int range, so (3, 2) gives 3 columns and 2 rows.
    grid_size = vecco<int, 2>(to_int_clamped(size[0]), to_int_clamped(size[1]));
    cells.clear();
    // Cells are built with no owner. An empty handle is still pushed so that every later cell
    // keeps its row-major index.
    for_each_described_renderable(L, nullptr, [this](int i, const ref<renderable>& cell) {
        if (!cell)
            log_report('!', "renderable grid lua init warning: couldn't initialize element ", i,
                       ", will render as empty");
        cells.push_back(cell);
    });
}

void renderable_grid::update(double dt) {
    for (const ref<renderable>& cell : cells)
        if (cell) cell->update(dt);
}

void renderable_grid::render() {
    const int columns = grid_size[0], rows = grid_size[1];
    // Both sides are widened to 64 bits so columns times rows cannot overflow. Any mismatch stops
    // the whole draw.
    if (static_cast<std::int64_t>(cells.size()) != static_cast<std::int64_t>(columns) * rows) {
        log_report('*', "renderable grid fatal: grid size (", columns, ",", rows, ") out of range ",
                   cells.size());
        return;
    }
    const double bx = owner ? owner->pos[0] : 0.0;
    const double by = owner ? owner->pos[1] : 0.0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // The cell at column c and row r sits at index c + r * columns, so with 3 columns (1,
            // 1) is index 4. The size check above keeps every index inside the list.
            const ref<renderable>& cell = cells[static_cast<std::size_t>(c + r * columns)];
            if (!cell) continue;
            glPushMatrix();
            glTranslated(c * cell_size[0] + bx, r * cell_size[1] + by, 0);
            cell->render();
            glPopMatrix();
        }
    }
}

vecco<double, 3> renderable_grid::compute_size() {
    // Columns times cell width and rows times cell height; a product that is no finite number
    // (a cell size beyond the doubles) gives 0 there.
    const auto finite_or_0 = [](double v) { return std::isfinite(v) ? v : 0.0; };
    return vecco<double, 3>(finite_or_0(grid_size[0] * cell_size[0]),
                            finite_or_0(grid_size[1] * cell_size[1]), 0);
}

}  // namespace nisk
