// The geometry of one horizontal edge of an area's grid, as the copying of terrain edges
// between neighbouring areas walks it: position i along the edge and a depth of 0 (the
// edge itself) or 1 (one step inward). Points that would fall outside the grid are refused.
#pragma once

#include "util/vecco.h"

struct map_edge {
    vecco<int, 2> size;
    int along_axis = 0;  // 0 x, 1 y
    int fixed = 0;       // the edge's coordinate on the other axis
    int inward = 1;      // step on the other axis toward the grid's inside
    int length = 0;      // points along the edge
};

// side must be north, east, south or west.
map_edge describe_map_edge(const vecco<int, 2>& size, int side);
// False, leaving point alone, when the point lies outside the grid.
bool map_edge_point(const map_edge& edge, int i, int depth, vecco<int, 2>& point);
