// What every tile walk of an area shares, so that each search over the area's tiles makes the
// same nodes, tries their steps in the same order and weighs them alike: the node a position
// stands for, the order of the four steps and the distance the estimate is made of.
#pragma once

#include <cmath>

#include "util/vecco.h"

namespace areapath {

// The centre of the tile holding p, its altitude rounded down to a block level boundary.
inline vecco<double, 3> floor_area_pos(const vecco<double, 3>& p) {
    return vecco<double, 3>(std::floor(p[0]) + 0.5, std::floor(p[1]) + 0.5,
                            std::floor(2 * p[2]) * 0.5);
}

inline double squared_distance(const vecco<double, 3>& a, const vecco<double, 3>& b) {
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// West, north, east, south: with equal costs this order decides the route.
constexpr double step_offsets[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};

}  // namespace areapath
