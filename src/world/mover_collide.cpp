#include "world/mover_collide.h"

#include <algorithm>
#include <cmath>

#include "util/to_int.h"
#include "world/area.h"

namespace {

constexpr double height_tolerance = 1.125;
constexpr double cell_margin = 0.1;
// Cells far beyond any area; the bound keeps cell + 1 within int for any finite position.
constexpr int cell_bound = 1 << 20;

constexpr double max_walk = mover_collide::max_steps / 2.0;

int cell_of(double coordinate) {
    return to_int_clamped(coordinate, -cell_bound, cell_bound);
}

// Holds one coordinate at the margin on the side it moves toward.
void clamp_axis(double& q, int cell, double d) {
    if (d > 0)
        q = std::min(q, cell + 1 - cell_margin);
    else
        q = std::max(q, cell + cell_margin);
}

bool crossed(double q, int cell, double d) {
    return d > 0 ? q > cell + 1 - cell_margin : q < cell + cell_margin;
}

}  // namespace

int mover_collide::step_count(double length) {
    return std::clamp(to_int_clamped(std::ceil(2 * length)), 1, max_steps);
}

void mover_collide::apply(particle* body, double) {
    if (!owner || !finite(body->prev_p)) return;
    // A position that is no number has no movement to walk: the body stays where it was.
    if (!finite(body->p)) body->p = body->prev_p;
    vecco<double, 3> q = body->prev_p;
    vecco<double, 3> d(body->p[0] - body->prev_p[0], body->p[1] - body->prev_p[1], 0);
    if (!finite(d)) d = vecco<double, 3>();  // two far ends whose distance overflows
    // A walk longer than the steps allowed is cut short rather than taken in long steps, which
    // would jump over walls; it is longer than any area's ground, whose edge blocks anyway.
    const double length = d.length();
    if (length > max_walk) d *= max_walk / length;
    const int n = step_count(d.length());
    d /= n;
    static const std::set<std::string> no_reqs;
    for (int i = 0; i < n; ++i) step(q, d, no_reqs);
    body->p = q;
}

void mover_collide::step(vecco<double, 3>& q, const vecco<double, 3>& d,
                         const std::set<std::string>& reqs) {
    const int cx = cell_of(q[0]);
    const int cy = cell_of(q[1]);
    const double z = q[2];
    const int sx = d[0] > 0 ? 1 : -1;
    const int sy = d[1] > 0 ? 1 : -1;
    const auto blocked = [&](int x, int y) {
        return std::fabs(owner->get_blocking_altitude(x, y, z, reqs) - z) > height_tolerance;
    };
    const bool x_blocked = blocked(cx + sx, cy);
    const bool y_blocked = blocked(cx, cy + sy);
    const bool corner_blocked = blocked(cx + sx, cy + sy);

    q += d;
    const bool x_crossed = crossed(q[0], cx, d[0]);
    const bool y_crossed = crossed(q[1], cy, d[1]);
    const bool sides_open = !x_blocked && !y_blocked;
    if (x_blocked || (corner_blocked && sides_open && y_crossed)) clamp_axis(q[0], cx, d[0]);
    if (y_blocked || (corner_blocked && sides_open && x_crossed)) clamp_axis(q[1], cy, d[1]);
    q[2] = owner->get_blocking_altitude(cell_of(q[0]), cell_of(q[1]), q[2], reqs);
}
