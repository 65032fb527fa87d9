// The area's ground questions as far as its block grids answer them: the block surface is
// asked first, and 0, its "none", leaves the tile to the ground below the blocks.
#include <cmath>

#include "util/to_int.h"
#include "world/area.h"

namespace {

// Until areas hold terrains their ground is flat at altitude 0 and never blocks.
constexpr double flat_ground = 0;

}  // namespace

bool area::is_solid(int x, int y, double z) const {
    return block_surface->is_solid(x, y, z);
}

int area::get_block_label(const vecco<double, 3>& p, bool skip_air) const {
    return block_surface->get_label(to_int_clamped(p[0]), to_int_clamped(p[1]), p[2], skip_air);
}

bool area::check_path_step(vecco<double, 3>& p, const std::set<std::string>& reqs) const {
    // A negative coordinate is refused before truncation could pull it into column 0.
    if (!(p[0] >= 0) || !(p[1] >= 0)) return false;
    const int x = to_int_clamped(p[0]), y = to_int_clamped(p[1]);
    if (x >= size[0] - 1 || y >= size[1] - 1) return false;
    const double z0 = p[2];
    double d = block_surface->get_altitude(x, y, z0, reqs);
    if (d == 0) d = flat_ground;
    p[2] = d;
    return std::fabs(d - z0) <= 1.25;
}

double area::get_blocking_altitude(int x, int y, double z,
                                   const std::set<std::string>& reqs) const {
    if (x < 0 || x > 48 || y < 0 || y > 48) return z - 2;
    const double a = block_surface->get_altitude(x, y, z, reqs);
    if (a != 0) return a;
    return flat_ground;
}
