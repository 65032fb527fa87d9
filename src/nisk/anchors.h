// Where a child hangs on its parent: one of nine anchor points of the parent's rectangle
// and one of four flips that put the child inside or outside the edges. Scripts hand these
// over as plain numbers, so every user checks the range before indexing with them.
#pragma once

namespace nisk {

enum anchors : int {
    a_ul = 0,
    a_u = 1,
    a_ur = 2,
    a_l = 3,
    a_c = 4,
    a_r = 5,
    a_bl = 6,
    a_b = 7,
    a_br = 8,
};

enum flips : int {
    f_none = 0,
    f_x = 1,
    f_xy = 2,
    f_y = 3,
};

constexpr int anchor_count = 9;
constexpr int flip_count = 4;

inline bool valid_anchor(int a) {
    return a >= 0 && a < anchor_count;
}
inline bool valid_flip(int f) {
    return f >= 0 && f < flip_count;
}

}  // namespace nisk
