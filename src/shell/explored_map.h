// What both explored maps (automap and automap2) share: the tile values, the size cap,
// and the open test: a tile is open at height z when the surface that carries or blocks a
// walker there lies within 1.125 of z. The area's blocking-altitude query arrives with the
// terrain and block grids; until an area has it, every tile of the area's 49 x 49
// playfield counts as flat open ground at z and every tile beyond it as blocked, which is
// what that query answers for an area without surfaces.
#pragma once

#include <cmath>
#include <set>
#include <string>

#include "world/area.h"

namespace explored_map {

constexpr int unexplored = 0;
constexpr int blocked = 1;
constexpr int open = 2;

// The largest grid either map makes (the largest area); a larger size would overflow the
// cell count or exhaust memory, so it gives an empty map.
constexpr long long max_cells = static_cast<long long>(max_area_side) * max_area_side;

inline bool size_fits(int w, int h) {
    return w >= 0 && h >= 0 && static_cast<long long>(w) * h <= max_cells;
}

template <class Area>
double blocking_altitude(Area& a, int x, int y, double z) {
    if constexpr (requires { a.get_blocking_altitude(x, y, z, std::set<std::string>()); }) {
        return a.get_blocking_altitude(x, y, z, std::set<std::string>());
    } else {
        if (x < 0 || y < 0 || x > 48 || y > 48) return z - 2;
        return z;
    }
}

// open (2) or blocked (1).
template <class Area>
int tile_value(Area& a, int x, int y, double z) {
    return std::fabs(blocking_altitude(a, x, y, z) - z) < 1.125 ? open : blocked;
}

}  // namespace explored_map
