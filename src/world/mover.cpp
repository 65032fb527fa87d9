/*
 * The base mover: every virtual does nothing except init, which records the area, and the static
 * helpers serve the apply steps of derived kinds.
 */
#include "world/mover.h"

#include <cmath>
#include <numbers>

#include "util/clerp.h"

void mover::lua_init(lua_State*) {}

void mover::apply(particle*, double) {}

void mover::init(area* a) {
    owner = a;
}

void mover::prefetch(int) const {}

void mover::strict_turn(double& face_angle, double goal, double k) {
    const double period = 2 * std::numbers::pi;
    // A NaN is cleared before the turn so that it cannot carry into this and every later step.
    if (std::isnan(face_angle)) face_angle = 0;
    if (std::isnan(goal)) goal = 0;
    if (clerp_dist(face_angle, goal, period) < k)
        face_angle = goal;
    else
        face_angle = clerp_do(face_angle, goal, k, period);
}

void mover::attenuate_velocity(vecco<double, 3>& v, const vecco<double, 3>& wanted, double alpha) {
    v = v * (1 - alpha) + wanted * alpha;
}

bool mover::finite(const vecco<double, 3>& v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}
