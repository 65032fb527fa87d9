/*
 * Each step forms a goal, the target angle plus angle_delta, and moves the facing toward it with
 * clerp_do by at most turn_rate times dt, or sets it at once. A nonzero face_position and then a
 * named sprite each recompute the target from the body's place. The step is skipped when the body
 * stands on that point or the sprite is not found.
 */
#include "world/mover_face.h"

#include <cmath>
#include <numbers>

#include "util/clerp.h"
#include "util/luahelp.h"
#include "world/area.h"

namespace {

constexpr double two_pi = 2 * std::numbers::pi;

}  // namespace

void mover_face::lua_init(lua_State* L) {
    turn_rate = luahelp_table_getnumber(L, "turn_rate", turn_rate);
    const std::string direction = luahelp_table_getstring(L, "direction", "");
    const double turns = luahelp_table_getnumber(L, "angle", 0);
    face_position = luahelp_table_getrpos(L, "face_position", face_position);
    sprite = luahelp_table_getstring(L, "sprite", sprite);
    warp_flag = luahelp_table_getboolean(L, "warp_flag", warp_flag);
    angle_delta = luahelp_table_getnumber(L, "angle_delta", angle_delta);
    // A compass word wins over angle; without one, angle counts in whole turns, so 0.25 gives
    // pi/2, the same as "s".
    if (direction == "e")
        target_angle = 0;
    else if (direction == "n")
        target_angle = 3 * std::numbers::pi / 2;
    else if (direction == "w")
        target_angle = std::numbers::pi;
    else if (direction == "s")
        target_angle = std::numbers::pi / 2;
    else
        target_angle = turns * two_pi;
}

bool mover_face::angle_toward(const vecco<double, 3>& p, const vecco<double, 3>& point) {
    const vecco<double, 3> d = point - p;
    if (d == vecco<double, 3>()) return false;
    target_angle = std::atan2(d[1], d[0]);
    return true;
}

void mover_face::apply(particle* body, double dt) {
    // A zero face_position counts as unset, so the origin itself can never be faced this way.
    if (face_position != vecco<double, 3>() && !angle_toward(body->p, face_position)) return;
    if (!sprite.empty()) {
        const ref<particle> other = owner ? owner->find_sprite_particle(sprite) : ref<particle>();
        if (!other || !angle_toward(body->p, other->p)) return;
    }
    if (std::isnan(target_angle)) target_angle = 0;
    const double goal = target_angle + angle_delta;
    const double step = turn_rate * dt;
    // Warp, or a goal within one step's reach, lands exactly on the goal instead of stepping past
    // it.
    const bool snap = warp_flag || clerp_dist(body->face_angle, goal, two_pi) <= step;
    if (std::isnan(body->face_angle) || snap)
        body->face_angle = goal;
    else
        body->face_angle = clerp_do(body->face_angle, goal, step, two_pi);
}
