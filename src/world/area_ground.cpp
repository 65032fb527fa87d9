// The area's ground questions: the block surface is asked first, and 0, its "none" (also a
// standing level at ground level), leaves the tile to the terrain surface below the blocks.
#include <algorithm>
#include <cmath>

#include "util/to_int.h"
#include "world/area.h"

namespace {

const std::set<std::string> no_reqs;

}  // namespace

bool area::is_solid(int x, int y, double z) const {
    return block_surface->is_solid(x, y, z);
}

int area::get_block_label(const vecco<double, 3>& p, bool skip_air) const {
    const int x = to_int_clamped(p[0]), y = to_int_clamped(p[1]);
    const int label = block_surface->get_label(x, y, p[2], skip_air);
    return label != 0 ? label : solid_surface->get_label(x, y);
}

double area::get_drop_altitude(const vecco<double, 3>& p) const {
    const int x = to_int_clamped(p[0]), y = to_int_clamped(p[1]);
    // Searched from 0.1 above: an object sunk a little into a floor lands on top of it.
    const double d = block_surface->get_drop_altitude(x, y, p[2] - 0.1, no_reqs);
    return d != 0 ? d : solid_surface->get_point_altitude(x, y);
}

void area::get_surface(const vecco<double, 3>& p, double& alt) const {
    const int x = to_int_clamped(p[0]), y = to_int_clamped(p[1]);
    // Over blocks the caller's altitude stands: only the terrain answer is written.
    if (block_surface->get_altitude(x, y, alt, no_reqs) == 0)
        alt = solid_surface->get_point_altitude(x, y);
}

bool area::check_path_step(vecco<double, 3>& p, const std::set<std::string>& reqs) const {
    // A negative coordinate (or NaN) is refused before truncation could pull it into
    // column or row 0.
    if (!(p[0] >= 0) || !(p[1] >= 0)) return false;
    const int x = to_int_clamped(p[0]), y = to_int_clamped(p[1]);
    if (x >= size[0] - 1 || y >= size[1] - 1) return false;
    const double z0 = p[2];
    double d = block_surface->get_altitude(x, y, z0, reqs);
    if (d != 0) {
        p[2] = d;
    } else {
        d = solid_surface->get_point_altitude(x, y);
        p[2] = d;
        if (get_top_terrain_blocking(x, y)) return false;
    }
    // 1.25 is two and a half block levels, up or down.
    return std::fabs(d - z0) <= 1.25;
}

double area::get_blocking_altitude(int x, int y, double z,
                                   const std::set<std::string>& reqs) const {
    // The bound is a fixed 49 tiles, whatever the area's size.
    if (x < 0 || x > 48 || y < 0 || y > 48) return z - 2;
    const double a = block_surface->get_altitude(x, y, z, reqs);
    if (a != 0) return a;
    if (get_top_terrain_blocking(x, y)) return z - 2;
    return solid_surface->get_point_altitude(x, y);
}

double area::get_placement_altitude(int x, int y) const {
    double placed;
    if (!player_inside) {
        placed = block_surface->get_highest_altitude(x, y, no_reqs);
    } else {
        // Under a roof objects go onto the highest floor still drawn, not onto the roof.
        double r = 0;
        for (const ref<blockgrid>& grid : blockgrids)
            if (grid->roof_active) r = std::min(r, grid->get_highest_visible_floor(x, y));
        placed = block_surface->get_altitude(x, y, r, no_reqs);
    }
    // Level 0 comes back as -0.5 x 0 = -0, which scripts would print as "-0".
    return placed + 0.0;
}
