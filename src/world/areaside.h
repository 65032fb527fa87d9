// The six sides of an area with the one-letter words scripts use for them and the fixed
// per-side tables: opposite side, axis along the side, axis across it, and whether the
// side lies at the high end of the grid. Values outside 0 to 5 are answered, never indexed.
#pragma once

#include <cstdint>
#include <string>

enum area_sides : int32_t {
    north = 0,
    east = 1,
    south = 2,
    west = 3,
    up = 4,
    down = 5,
};

constexpr int area_side_count = 6;

inline bool is_area_side(int side) {
    return side >= 0 && side < area_side_count;
}
inline bool is_horizontal_area_side(int side) {
    return side >= north && side <= west;
}

// 0 to 5 for "n", "e", "s", "w", "u", "d" (whole word, case-sensitive); -1 otherwise.
int get_area_side(const std::string& name);
// The three table lookups give -1 for a value outside 0 to 5.
int get_opposite_area_side(int side);
int get_area_side_scan_axis(int side);
int get_area_side_cancel_axis(int side);
// True for east and south only.
bool get_area_side_far(int side);
