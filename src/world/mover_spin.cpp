#include "world/mover_spin.h"

#include <cmath>
#include <numbers>

#include "util/luahelp.h"

void mover_spin::lua_init(lua_State* L) {
    spin_rate = luahelp_table_getnumber(L, "spin_rate", spin_rate);
}

void mover_spin::apply(particle* body, double dt) {
    const double turned = std::fmod(body->face_angle + dt * spin_rate, 2 * std::numbers::pi);
    // Endless time or rate has no angle to land on: the facing stays.
    if (std::isfinite(turned)) body->face_angle = turned;
}
