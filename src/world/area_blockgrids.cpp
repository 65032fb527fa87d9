// The area's block grids: lookups and block operations by grid name, stack maps loaded when
// a grid is added and written when the area is saved, the block surface rebuilt from them,
// and the barrier sense that pushes things away from blocked cells.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "util/loader.h"
#include "util/log.h"
#include "util/ofstream_atomic.h"
#include "util/save_scope.h"
#include "world/area.h"

ref<blockgrid> area::find_blockgrid(const std::string& grid_name) const {
    for (const ref<blockgrid>& grid : blockgrids)
        if (grid->name == grid_name) return grid;
    return ref<blockgrid>();
}

std::string area::get_blockgrid_path(const std::string& grid_name) const {
    return "world/" + name + "/" + grid_name + ".stackmap";
}

void area::add_blockgrid(const ref<blockgrid>& grid) {
    blockgrids.push_back(grid);
    if (loader) {
        loader->guarantee_dir("world/" + name);
        const std::string path = get_blockgrid_path(grid->name);
        settle_before_load(path);
        if (loader->file_exists(path)) {
            byte_vector bytes;
            if (loader->read(bytes, path) != 0 ||
                !grid->load_stackmap(std::string(bytes.begin(), bytes.end())))
                unread_files.insert(path);
        }
    }
    block_surface->refresh(blockgrids);
}

namespace {

// Runs op on the named grid, or reports the operation's missing-grid line.
template <class Op>
bool with_grid(const area& a, const std::string& grid, const char* operation, Op op) {
    const ref<blockgrid> found = a.find_blockgrid(grid);
    if (!found) {
        log_report('*', "area ", operation, " fatal: couldn't find grid ``", grid, "''");
        return false;
    }
    op(*found);
    return true;
}

}  // namespace

void area::get_stack(const std::string& grid, int x, int y, std::vector<std::string>& names) {
    with_grid(*this, grid, "get stack", [&](blockgrid& g) { g.get_stack(x, y, names); });
}

void area::set_stack(const std::string& grid, int x, int y, const std::vector<std::string>& types) {
    with_grid(*this, grid, "set stack", [&](blockgrid& g) { g.set_stack(x, y, types); });
}

void area::get_fill_set(const std::string& grid, int x, int y, std::set<vecco<int, 2>>& cells) {
    with_grid(*this, grid, "get fill set", [&](blockgrid& g) { g.get_fill_set(x, y, cells); });
}

void area::push_block(const std::string& grid, int x, int y, const std::string& type) {
    if (with_grid(*this, grid, "push block", [&](blockgrid& g) { g.push(x, y, type); }))
        block_surface->refresh_point(blockgrids, x, y);
}

void area::pop_block(const std::string& grid, int x, int y) {
    if (with_grid(*this, grid, "pop block", [&](blockgrid& g) { g.pop(x, y); }))
        block_surface->refresh_point(blockgrids, x, y);
}

void area::copy_block(const std::string& grid, int x1, int y1, int x2, int y2) {
    if (with_grid(*this, grid, "copy block", [&](blockgrid& g) { g.copy(x1, y1, x2, y2); }))
        block_surface->refresh_point(blockgrids, x2, y2);
}

void area::fill_blocks(const std::string& grid, int a, int b, int c, int d) {
    if (with_grid(*this, grid, "fill blocks", [&](blockgrid& g) { g.fill(a, b, c, d); }))
        block_surface->refresh_point(blockgrids, c, d);
}

bool area::move_blockgrid_stacks(const ref<blockgrid>& grid,
                                 const std::vector<vecco<int, 2>>& destinations) {
    if (!grid || !grid->move_stacks(destinations)) return false;
    block_surface->refresh(blockgrids);
    return true;
}

void area::save_blockgrid_stackmaps() {
    if (loader) loader->guarantee_dir("world/" + name);
    for (const ref<blockgrid>& grid : blockgrids) {
        ofstream_atomic out(get_blockgrid_path(grid->name), std::ios::out | std::ios::binary,
                            open_save());
        grid->save_stackmap(out);
        out.close();
    }
}

void area::refresh_physics() {
    solid_surface->refresh(terrains, terrasurf::solid_type);
    visual_surface->refresh(terrains, terrasurf::visual_type);
    block_surface->refresh(blockgrids);
}

vecco<double, 3> area::sense_barrier(int x, int y, double z, int rx, int ry) const {
    // Each failing cell of the window adds its offset to the centre. The window is symmetric
    // about (x, y), so the offsets of all its cells cancel, and the failing ones sum to minus
    // the passing ones. Only cells inside the area can pass, so a window of any size costs at
    // most the area, and every cell beyond it still counts. The sums are exact integers.
    const std::int64_t i0 = std::max<std::int64_t>(std::int64_t(x) - rx, 0);
    const std::int64_t i1 = std::min<std::int64_t>(std::int64_t(x) + rx, size[0] - 1);
    const std::int64_t j0 = std::max<std::int64_t>(std::int64_t(y) - ry, 0);
    const std::int64_t j1 = std::min<std::int64_t>(std::int64_t(y) + ry, size[1] - 1);
    const std::set<std::string> no_reqs;
    std::int64_t sum_x = 0, sum_y = 0;
    for (std::int64_t j = j0; j <= j1; ++j) {
        for (std::int64_t i = i0; i <= i1; ++i) {
            if (i == x && j == y) continue;
            vecco<double, 3> step(double(i) + 0.5, double(j) + 0.5, z);
            if (check_path_step(step, no_reqs)) {
                sum_x += i - x;
                sum_y += j - y;
            }
        }
    }
    const double length = std::hypot(double(sum_x), double(sum_y));
    if (length == 0) return vecco<double, 3>(1.0, 0.0, 0.0);
    return vecco<double, 3>(double(sum_x) / length, double(sum_y) / length, 0.0);
}
