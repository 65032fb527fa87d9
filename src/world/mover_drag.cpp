/*
 * Each step scales the velocity by drag_alpha, then takes slow_rate times dt off its length, and
 * moves the body by what is left.
 */
#include "world/mover_drag.h"

#include <cmath>

#include "util/luahelp.h"

void mover_drag::lua_init(lua_State* L) {
    drag_alpha = luahelp_table_getnumber(L, "drag_alpha", drag_alpha);
    slow_rate = luahelp_table_getnumber(L, "slow_rate", slow_rate);
}

void mover_drag::apply(particle* body, double dt) {
    if (dt == 0 || !std::isfinite(dt)) return;
    vecco<double, 3>& v = body->v;
    v *= drag_alpha;
    const double speed = v.length();
    const double left = speed - slow_rate * dt;
    // The negated test also zeroes the velocity when left is NaN, rather than carrying NaN into
    // the position.
    if (!(left > 0))
        v = vecco<double, 3>();
    else if (speed == 0)
        v = vecco<double, 3>(1, 0, 0);  // only a negative slow rate speeds a still body up
    else
        v *= left / speed;
    body->p += v * dt;
}
