// Lua bindings of the game functions for simulations, ground queries and barriers.
#include <string>

#include "script/api.h"
#include "script/api_lookup.h"
#include "script/args.h"
#include "util/log.h"

namespace game {

int script_is_solid(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const ref<area> a = script_find_area(area_name);
    // An unknown area returns no value, so Lua sees nil rather than false.
    if (!a) {
        log_report('*', "int game::script_is_solid(lua_State*) fatal: can't find area ``",
                   area_name, "''");
        return 0;
    }
    // Missing x, y and z default to 0, so a call with the area name alone asks about tile (0, 0)
    // at height 0.
    const int x = rounded_int_arg_or(L, 2, 0), y = rounded_int_arg_or(L, 3, 0);
    const double z = number_arg_or(L, 4, 0);
    lua_pushboolean(L, a->is_solid(x, y, z));
    return 1;
}

int script_sense_barrier(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const ref<area> a = script_find_area(area_name);
    if (!a) {
        log_report('*', "int game::script_sense_barrier(lua_State*) fatal: can't find area ``",
                   area_name, "''");
        return 0;
    }
    const int x = rounded_int_arg_or(L, 2, 0), y = rounded_int_arg_or(L, 3, 0);
    const double z = number_arg_or(L, 4, 0);
    // The sensing extent defaults to 1 in both directions when arguments 5 and 6 are absent.
    const int rx = rounded_int_arg_or(L, 5, 1), ry = rounded_int_arg_or(L, 6, 1);
    const vecco<double, 3> push = a->sense_barrier(x, y, z, rx, ry);
    // Only the x and y of the push come back as two numbers; its z is dropped.
    lua_pushnumber(L, push[0]);
    lua_pushnumber(L, push[1]);
    return 2;
}

int script_inc_barrier(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    // Unlike the two queries above, x, y and level take int_arg with no defaults, and all the
    // arguments are read before the area lookup.
    const int x = int_arg(L, 2), y = int_arg(L, 3), level = int_arg(L, 4);
    const std::string label = text_arg(L, 5);
    const std::string barrier = text_arg(L, 6);
    const ref<area> a = script_find_area(area_name);
    if (!a) {
        log_report('*', "script inc barrier fatal: couldn't find area ``", area_name, "''");
        return 0;
    }
    // The label is passed only when raising a barrier; dec_barrier takes just the barrier name.
    a->block_surface->inc_barrier(x, y, level, label, barrier);
    return 0;
}

int script_dec_barrier(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const int x = int_arg(L, 2), y = int_arg(L, 3), level = int_arg(L, 4);
    const std::string barrier = text_arg(L, 5);
    const ref<area> a = script_find_area(area_name);
    if (!a) {
        log_report('*', "script dec barrier fatal: couldn't find area ``", area_name, "''");
        return 0;
    }
    // Both barrier calls return no value on success or failure, so only the log shows that the
    // area was not found.
    a->block_surface->dec_barrier(x, y, level, barrier);
    return 0;
}

const luaL_Reg api_simulations_functions[] = {
    {"is_solid", script_is_solid},
    {"sense_barrier", script_sense_barrier},
    {"inc_barrier", script_inc_barrier},
    {"dec_barrier", script_dec_barrier},
    {nullptr, nullptr},
};

}  // namespace game
