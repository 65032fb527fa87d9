/*
 * On its first timed step it takes angle, radius and height from the sprite's place around the
 * centre. Each step then advances the angle, eases radius and height toward their bases, and
 * blends the velocity toward the one reaching that circle point within dt. The centre is the named
 * sprite's point while it is found, else center.
 */
#include "world/mover_orbit.h"

#include <cmath>
#include <numbers>

#include "util/clerp.h"
#include "util/luahelp.h"
#include "world/area.h"

namespace {

// Moves value toward goal by at most step.
double ease(double value, double goal, double step) {
    const double diff = goal - value;
    // A step larger than the gap lands exactly on the goal, so the value never overshoots: 5
    // toward 3 by 0.5 gives 4.5, by 3 gives 3.
    if (step > std::fabs(diff)) return goal;
    return diff >= 0 ? value + step : value - step;
}

}  // namespace

void mover_orbit::lua_init(lua_State* L) {
    started = false;
    center = luahelp_table_getrpos(L, "center", vecco<double, 3>());
    center_sprite = luahelp_table_getstring(L, "center_sprite", "");
    theta_rate = luahelp_table_getnumber(L, "theta_rate", std::numbers::pi / 2);
    range_base = luahelp_table_getnumber(L, "range_base", 5.0);
    range_rate = luahelp_table_getnumber(L, "range_rate", 2.5);
    altitude_base = luahelp_table_getnumber(L, "altitude_base", -1.0);
    altitude_rate = luahelp_table_getnumber(L, "altitude_rate", 1.0);
    velocity_attenuation_alpha = luahelp_table_getnumber(L, "velocity_attenuation_alpha", 0.5);
    face_attenuation_alpha = luahelp_table_getnumber(L, "face_attenuation_alpha", 0.5);
    face_center_flag = luahelp_table_getboolean(L, "face_center_flag", false);
}

void mover_orbit::apply(particle* body, double dt) {
    // No time moves nothing; endless time has no step to take either.
    if (dt == 0 || !std::isfinite(dt)) return;
    vecco<double, 3> c = center;
    if (!center_sprite.empty() && owner) {
        const ref<particle> circled = owner->find_sprite_particle(center_sprite);
        if (circled) c = circled->p;
    }
    if (!started) {
        const vecco<double, 3> d = body->p - c;
        theta = std::atan2(d[1], d[0]);
        // The radius is the full 3D distance, so a height gap from the centre counts toward it
        // although the circle is drawn flat.
        range = d.length();
        altitude = body->p[2];
        started = true;
    }
    theta = std::fmod(theta + theta_rate * dt, 2 * std::numbers::pi);
    range = ease(range, range_base, range_rate * dt);
    altitude = ease(altitude, altitude_base, altitude_rate * dt);
    const vecco<double, 3> goal(c[0] + range * std::cos(theta), c[1] + range * std::sin(theta),
                                altitude);
    // The velocity that would reach the goal point in exactly this step, which the blend then
    // weighs against the current one.
    const vecco<double, 3> wanted = (goal - body->p) / dt;
    attenuate_velocity(body->v, wanted, velocity_attenuation_alpha);
    body->p += body->v * dt;
    const double heading = face_center_flag ? std::atan2(c[1] - goal[1], c[0] - goal[0])
                                            : std::atan2(wanted[1], wanted[0]);
    body->face_angle =
        clerp_do(body->face_angle, heading, face_attenuation_alpha, 2 * std::numbers::pi);
}
