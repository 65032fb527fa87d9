/*
 * Turns an area side into the grid edge that edge copying walks, and a position along it plus a
 * depth into a grid point.
 */
#include "world/map_edge.h"

#include "world/areaside.h"

map_edge describe_map_edge(const vecco<int, 2>& size, int side) {
    map_edge edge;
    edge.size = size;
    edge.along_axis = get_area_side_scan_axis(side);
    const int across = 1 - edge.along_axis;
    const bool far = get_area_side_far(side);
    // A far side sits on the last row: along x with size (10,8) it is y 7, and depth 1 reaches y
    // 6.
    edge.fixed = far ? size[across] - 1 : 0;
    edge.inward = far ? -1 : 1;
    edge.length = size[edge.along_axis];
    return edge;
}

bool map_edge_point(const map_edge& edge, int i, int depth, vecco<int, 2>& point) {
    const int across = 1 - edge.along_axis;
    vecco<int, 2> p;
    p[edge.along_axis] = i;
    p[across] = edge.fixed + depth * edge.inward;
    for (int axis = 0; axis < 2; ++axis)
        if (p[axis] < 0 || p[axis] >= edge.size[axis]) return false;
    point = p;
    return true;
}
