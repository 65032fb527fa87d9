// Path finding inside one area: tile-centre paths from the A* search, each step judged by
// the area's check_path_step for a walker that may pass the named barriers in reqs. A path
// keeps to the floor it walks on, so one tile can be two nodes (a bridge and the ground
// below). Nothing survives a call. Main thread only.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "util/vecco.h"

class area;

namespace areapath {

// path receives the tile centres from the start tile on, start first, or stays empty when
// the goal cannot be reached. steps 0 asks for the goal tile itself; any other count stops
// at the first tile within |steps| tiles (3D distance) of the goal.
void build_path(area* a, const vecco<double, 3>& start, const vecco<double, 3>& end,
                std::vector<vecco<double, 3>>& path, int steps, const std::set<std::string>& reqs);

}  // namespace areapath
