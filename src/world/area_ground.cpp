// The area's ground questions that block grids take part in: the block surface is asked
// first, and its "none" (0, also a standing level on the ground) leaves the tile to the
// terrain surface.
#include <cmath>

#include "util/to_int.h"
#include "world/area.h"

bool area::is_solid(int x, int y, double z) const {
    return block_surface->is_solid(x, y, z);
}

int area::get_block_label(const vecco<double, 3>& p, bool skip_air) const {
    const int x = to_int_clamped(p[0]), y = to_int_clamped(p[1]);
    const int label = block_surface->get_label(x, y, p[2], skip_air);
    return label != 0 ? label : solid_surface->get_label(x, y);
}

bool area::check_path_step(vecco<double, 3>& p, const std::set<std::string>& reqs) const {
    // A negative coordinate is refused before truncation could pull it into column 0.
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
        const ref<terrain> top = find_top_terrain(x, y);
        if (top && top->blocking_flag) return false;
    }
    return std::fabs(d - z0) <= 1.25;
}

double area::get_blocking_altitude(int x, int y, double z,
                                   const std::set<std::string>& reqs) const {
    // The fixed bound of tiles 0 to 48, not the area's size.
    if (x < 0 || x > 48 || y < 0 || y > 48) return z - 2;
    const double a = block_surface->get_altitude(x, y, z, reqs);
    if (a != 0) return a;
    const ref<terrain> top = find_top_terrain(x, y);
    if (top && top->blocking_flag) return z - 2;
    return solid_surface->get_point_altitude(x, y);
}
