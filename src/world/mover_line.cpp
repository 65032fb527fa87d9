#include "world/mover_line.h"

#include <cmath>

#include "util/luahelp.h"
#include "world/area.h"

void mover_line::lua_init(lua_State* L) {
    x = luahelp_table_getnumber(L, "x", x);
    y = luahelp_table_getnumber(L, "y", y);
    z = luahelp_table_getnumber(L, "z", z);
    vz = luahelp_table_getnumber(L, "vz", vz);
    direction_flag = luahelp_table_getboolean(L, "direction_flag", direction_flag);
    speed = luahelp_table_getnumber(L, "speed", speed);
    disable_turning = luahelp_table_getboolean(L, "disable_turning", disable_turning);
    disable_altitude = luahelp_table_getboolean(L, "disable_altitude", disable_altitude);
    velocity_attenuation_alpha =
        luahelp_table_getnumber(L, "velocity_attenuation_alpha", velocity_attenuation_alpha);
    gravity = luahelp_table_getnumber(L, "gravity", gravity);
}

vecco<double, 3> mover_line::wanted_velocity(const vecco<double, 3>& p, double dt) const {
    const vecco<double, 3> point(x, y, z);
    // A negative speed walks backwards along the direction, or away from the target.
    if (direction_flag) return point * speed;
    vecco<double, 3> d = point - p;
    const double length = d.length();
    const double reach = speed * dt;
    // On the target itself a negative speed has no way to walk away (0 / 0): it stays.
    if (length > reach && length > 0) d = d * (reach / length);
    return d / dt;
}

void mover_line::apply(particle* body, double dt) {
    // No time (attaching) moves nothing; endless time has no step to take either.
    if (dt == 0 || !std::isfinite(dt)) return;
    double ground = 0;
    if (owner) owner->get_surface(body->p, ground);

    attenuate_velocity(body->v, wanted_velocity(body->p, dt), velocity_attenuation_alpha);
    vecco<double, 3> s = body->v * dt;
    if (gravity != 0) {
        vz += gravity * dt;
        s[2] = vz * dt;
    }

    if ((s[0] != 0 || s[1] != 0 || s[2] != 0) && !disable_turning) {
        strict_turn(body->face_angle, std::atan2(s[1], s[0]), 8 * dt);
    }
    if (!disable_altitude && body->p[2] - ground > 2) s = vecco<double, 3>();
    // A blend weight, gravity or velocity that is no number (or overflows) stops the sprite
    // where it is rather than losing its position.
    if (!finite(s)) {
        s = vecco<double, 3>();
        body->v = vecco<double, 3>();
    }
    body->p += s;
}
