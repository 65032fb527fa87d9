/*
 * Moves a body toward the fixed point (x, y, z): horizontally at no more than speed per second,
 * while the height follows a parabola from the start height to z that rises height above the
 * straight line at halfway. The parabola is timed from the first real step, and velocity only
 * blends toward what is wanted, so the body lags behind it.
 */
#include "world/mover_arc.h"

#include <cmath>

#include "util/log.h"
#include "util/luahelp.h"

void mover_arc::lua_init(lua_State* L) {
    x = luahelp_table_getnumber(L, "x", 0);
    y = luahelp_table_getnumber(L, "y", 0);
    z = luahelp_table_getnumber(L, "z", 0);
    speed = luahelp_table_getnumber(L, "speed", 1.0);
    height = luahelp_table_getnumber(L, "height", 3.0);
    velocity_attenuation_alpha = luahelp_table_getnumber(L, "velocity_attenuation_alpha", 0.1);
    bounce_attenuation_alpha =
        luahelp_table_getnumber(L, "bounce_attenuation_alpha", velocity_attenuation_alpha);
    started = false;
    progress = 0;
    progress_rate = 0;
}

void mover_arc::apply(particle* body, double dt) {
    // No time moves nothing; endless time has no step to take either.
    if (dt == 0 || !std::isfinite(dt)) return;
    if (!(speed > 0) || !std::isfinite(speed)) {
        if (!speed_reported)
            log_report('!', "mover arc apply warning: speed ", speed,
                       " is not positive, so not advancing");
        speed_reported = true;
        return;
    }
    const vecco<double, 3> target(x, y, z);
    if (!started) {
        start = body->p;
        started = true;
        // Started on the target: infinitely fast, so the first step completes the way.
        const double way = (start - target).length();
        // Start 10 from the target at speed 2 gives a rate of 0.2, so the arc lasts 5 seconds
        // however the body actually moves.
        progress_rate = way > 0 ? speed / way : INFINITY;
    }
    const double u = progress + progress_rate * dt;
    double bulge = 0, from_start = 0;
    if (u > 1) {
        progress = 1;
    } else {
        // At u 0.25 the bulge is 0.75 and at u 0.5 it is 1; past 1 both weights stay 0, so goal_z
        // is z.
        bulge = 1 - (2 * u - 1) * (2 * u - 1);
        from_start = 1 - u;
        progress = u;
    }
    const double goal_z = bulge * height + progress * z + from_start * start[2];

    vecco<double, 3> d = target - body->p;
    const double distance = d.length();
    const double most = speed * dt;
    // Only x and y are scaled; d[2] is never read, since the height comes from goal_z.
    if (most < distance) {
        d[0] *= most / distance;
        d[1] *= most / distance;
    }
    const double alpha = velocity_attenuation_alpha, beta = bounce_attenuation_alpha;
    // Dividing by dt makes the wanted velocity cover d in one step; alpha 1 would land on it
    // exactly.
    body->v[0] = (1 - alpha) * body->v[0] + alpha * d[0] / dt;
    body->v[1] = (1 - alpha) * body->v[1] + alpha * d[1] / dt;
    body->v[2] = (1 - beta) * body->v[2] + beta * (goal_z - body->p[2]) / dt;
    body->p += body->v * dt;
}
