/*
 * Answers the side questions of areaside.h from fixed tables indexed by side number; lookup checks
 * the range first, so no table is read with a value outside 0 to 5.
 */
#include "world/areaside.h"

namespace {

const char* const side_words[area_side_count] = {"n", "e", "s", "w", "u", "d"};
// Pairs are north 0 with south 2, east 1 with west 3, and up 4 with down 5.
const int32_t opposite_sides[area_side_count] = {2, 3, 0, 1, 5, 4};
const int32_t scan_axes[area_side_count] = {0, 1, 0, 1, 2, 2};
const int32_t cancel_axes[area_side_count] = {1, 0, 1, 0, 2, 2};

int lookup(const int32_t (&table)[area_side_count], int side) {
    return is_area_side(side) ? table[side] : -1;
}

}  // namespace

int get_area_side(const std::string& name) {
    for (int side = 0; side < area_side_count; ++side)
        if (name == side_words[side]) return side;
    return -1;
}

int get_opposite_area_side(int side) {
    return lookup(opposite_sides, side);
}
int get_area_side_scan_axis(int side) {
    return lookup(scan_axes, side);
}
int get_area_side_cancel_axis(int side) {
    return lookup(cancel_axes, side);
}
bool get_area_side_far(int side) {
    return side == east || side == south;
}
