// Bounding-box helpers shared by the composite renderables: the inverted box that any
// child's corners replace, and the merging of a child's box into it.
#pragma once

#include "renderables/renderable.h"
#include "util/vecco.h"

// The largest single-precision value, held as a double: a composite with no children
// reports corners at plus and minus it, which no frustum test rejects.
constexpr double renderable_box_limit = 3.4028234663852886e38;

inline void box_set_inverted(vecco<double, 3>& min, vecco<double, 3>& max) {
    min = vecco<double, 3>(renderable_box_limit, renderable_box_limit, renderable_box_limit);
    max = -min;
}

inline void box_include_point(const vecco<double, 3>& p, vecco<double, 3>& min,
                              vecco<double, 3>& max) {
    for (int i = 0; i < 3; ++i) {
        if (p[i] < min[i]) min[i] = p[i];
        if (p[i] > max[i]) max[i] = p[i];
    }
}

// Widens the box by the child's own box, computed from zeroed corners.
inline void box_include_child(renderable& child, vecco<double, 3>& min, vecco<double, 3>& max) {
    vecco<double, 3> child_min, child_max;
    child.compute_bounding_box(child_min, child_max);
    box_include_point(child_min, min, max);
    box_include_point(child_max, min, max);
}
