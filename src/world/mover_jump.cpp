#include "world/mover_jump.h"

#include <cmath>

#include "util/luahelp.h"

void mover_jump::lua_init(lua_State* L) {
    jump_speed = luahelp_table_getnumber(L, "jump_speed", -5.0);
    gravity = luahelp_table_getnumber(L, "gravity", 150.0);
    phase = waiting;
}

void mover_jump::apply(particle* body, double dt) {
    // Endless time has no step to take: the jump waits for a real one.
    if (phase == landed || !std::isfinite(dt)) return;
    if (phase == waiting) {
        body->v[2] += jump_speed;
        base_z = body->p[2];
        phase = in_the_air;
    }
    body->v[2] += gravity * dt;
    body->p[2] += body->v[2] * dt;
    // Past the take-off height on the side opposite to the jump.
    if ((body->p[2] - base_z) * jump_speed < 0) {
        body->p[2] = base_z;
        body->v[2] = 0;
        phase = landed;
    }
}
