/*
 * Reads a base altitude and a list of sine layers from Lua, then each step advances every layer's
 * phase by rate times dt and sets z outright to the base plus each sine times its range.
 */
#include "world/mover_hover.h"

#include <cmath>
#include <numbers>

#include "util/log.h"
#include "util/luahelp.h"

void mover_hover::lua_init(lua_State* L) {
    base_altitude = luahelp_table_getnumber(L, "base_altitude", 0);
    layers.clear();
    // With no table on top of the stack there is nothing more to read, and layers stays empty.
    if (!lua_istable(L, -1)) return;
    lua_getfield(L, -1, "layers");
    if (!lua_isnil(L, -1) && !lua_istable(L, -1))
        log_report('!', "mover hover lua init warning: layers is not a table, no waves");
    if (lua_istable(L, -1)) {
        const int count = int(lua_objlen(L, -1));
        for (int i = 1; i <= count; ++i) {
            lua_rawgeti(L, -1, i);
            if (lua_istable(L, -1)) {
                layer wave;
                wave.rate = luahelp_table_getnumber(L, "rate", 0);
                wave.range = luahelp_table_getnumber(L, "range", 0);
                wave.phase = luahelp_table_getnumber(L, "phase", 0);
                layers.push_back(wave);
            } else {
                log_report('!', "mover hover lua init warning: layer ", i,
                           " is not a table, skipping");
            }
            lua_pop(L, 1);
        }
    }
    // Pops the layers value fetched above, so the stack is left as it was found.
    lua_pop(L, 1);
}

void mover_hover::apply(particle* body, double dt) {
    // No time moves nothing; endless time has no step to take either.
    if (dt == 0 || !std::isfinite(dt)) return;
    double h = base_altitude;
    for (layer& wave : layers) {
        // fmod keeps the phase within one turn; a negative rate can leave it between -2 pi and 0,
        // where sine gives the same values.
        wave.phase = std::fmod(dt * wave.rate + wave.phase, 2 * std::numbers::pi);
        h += std::sin(wave.phase) * wave.range;
    }
    body->p[2] = h;
}
