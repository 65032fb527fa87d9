// Lua bindings of the game functions for simulations, ground queries and barriers.
#include <set>
#include <string>

#include "script_api/api.h"
#include "script_api/api_lookup.h"
#include "script/args.h"
#include "util/log.h"

namespace game {

namespace {

// The area's live simulation of that name, each missing one reported with prefix; empty
// when either is missing. The simulation name is read only once the area was found.
ref<simulation> find_simulation_by(lua_State* L, const char* prefix) {
    const std::string area_name = text_arg(L, 1);
    const ref<area> a = script_find_area(area_name);
    if (!a) {
        log_report('*', prefix, "no area ``", area_name, "''");
        return ref<simulation>();
    }
    const std::string simulation_name = text_arg(L, 2);
    const ref<simulation> s = a->find_simulation(simulation_name);
    if (!s) log_report('*', prefix, "no simulation ``", simulation_name, "'' on area");
    return s;
}

}  // namespace

// The area named in argument 1 is looked up twice, once before and once after the factory runs,
// because the factory may run scripts. The simulation name is in argument 2 and its description in
// argument 3.
int script_add_simulation(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const ref<area> a = script_find_area(area_name);
    if (!a) {
        log_report('*', "script del simulation fatal: no area ``", area_name, "''");
        return 0;
    }
    const std::string simulation_name = text_arg(L, 2);
    // The factory reads the stack top: the description must be the last argument.
    if (!last_table_arg(L, 3)) lua_pushnil(L);
    // When argument 3 is not a table, the factory finds the nil pushed above on the stack top. An
    // empty result ends the call with no log line of its own.
    const ref<simulation> made = generate_simulation(simulation_name, L);
    if (!made) return 0;
    // Its description may have run a script that took the area away.
    if (!is_script_area(a)) {
        log_report('*', "script del simulation fatal: no area ``", area_name, "''");
        return 0;
    }
    // The area handle from the first lookup is used here; the is_script_area test has just
    // confirmed it still belongs to the scripts.
    a->add_simulation(made);
    return 0;
}

int script_del_simulation(lua_State* L) {
    const ref<simulation> s = find_simulation_by(L, "script del simulation fatal: ");
    // Only sets the simulation's deleted flag; this binding does not take it out of the area.
    if (s) s->deleted = true;
    return 0;
}

int script_get_simulation_state(lua_State* L) {
    const ref<simulation> s = find_simulation_by(L, "script get simulation state fatal: ");
    if (!s) return 0;
    // The binding declares one result, so push_state must leave exactly one value on the stack.
    s->push_state(L);
    return 1;
}

int script_is_solid(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const ref<area> a = script_find_area(area_name);
    if (!a) {
        log_report('*', "int game::script_is_solid(lua_State*) fatal: can't find area ``",
                   area_name, "''");
        return 0;
    }
    // The x and y coordinates go through rounded_int_arg_or, while z stays a real number; all
    // three default to 0.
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
    // The x and y ranges default to 1. Of the 3-vector the area returns, only x and y are pushed,
    // as two numbers.
    const int rx = rounded_int_arg_or(L, 5, 1), ry = rounded_int_arg_or(L, 6, 1);
    const vecco<double, 3> push = a->sense_barrier(x, y, z, rx, ry);
    lua_pushnumber(L, push[0]);
    lua_pushnumber(L, push[1]);
    return 2;
}

int script_inc_barrier(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    // Unlike the other barrier queries, all arguments are read before the area lookup. Here the
    // label is argument 5 and the barrier name argument 6.
    const int x = int_arg(L, 2), y = int_arg(L, 3), level = int_arg(L, 4);
    const std::string label = text_arg(L, 5);
    const std::string barrier = text_arg(L, 6);
    const ref<area> a = script_find_area(area_name);
    if (!a) {
        log_report('*', "script inc barrier fatal: couldn't find area ``", area_name, "''");
        return 0;
    }
    // The area's block_surface is used without a null test.
    a->block_surface->inc_barrier(x, y, level, label, barrier);
    return 0;
}

int script_dec_barrier(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const int x = int_arg(L, 2), y = int_arg(L, 3), level = int_arg(L, 4);
    // dec_barrier takes no label, so here the barrier name is argument 5 rather than 6.
    const std::string barrier = text_arg(L, 5);
    const ref<area> a = script_find_area(area_name);
    if (!a) {
        log_report('*', "script dec barrier fatal: couldn't find area ``", area_name, "''");
        return 0;
    }
    a->block_surface->dec_barrier(x, y, level, barrier);
    return 0;
}

int script_get_drop_altitude(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    // The drop altitude is taken at a full 3D point, while get_placement_altitude below takes
    // integer x and y only.
    const vecco<double, 3> p(number_arg(L, 2), number_arg(L, 3), number_arg(L, 4));
    const ref<area> a = script_find_area(area_name);
    if (!a) {
        log_report('*', "script get drop altitude fatal: couldn't find area ``", area_name, "''");
        return 0;
    }
    lua_pushnumber(L, a->get_drop_altitude(p));
    return 1;
}

int script_get_placement_altitude(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const int x = int_arg(L, 2), y = int_arg(L, 3);
    const ref<area> a = script_find_area(area_name);
    if (!a) {
        log_report('*', "script get placement altitude fatal: couldn't find area ``", area_name,
                   "''");
        return 0;
    }
    lua_pushnumber(L, a->get_placement_altitude(x, y));
    return 1;
}

int script_area_check_path_step(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const ref<area> a = script_find_area(area_name);
    if (!a) {
        log_report('*', "script area check path step fatal: can't find area ``", area_name, "''");
        return 0;
    }
    // p is not const so check_path_step can change it; its z after the call is the second result.
    vecco<double, 3> p(number_arg(L, 2), number_arg(L, 3), number_arg(L, 4));
    // Scripts cannot name requirements: the step is tested with none.
    const bool walkable = a->check_path_step(p, std::set<std::string>());
    lua_pushboolean(L, walkable);
    lua_pushnumber(L, p[2]);
    return 2;
}

// Each Lua name is the C++ function name without its script_ prefix; the terminating null pair
// ends the list.
const luaL_Reg api_simulations_functions[] = {
    {"add_simulation", script_add_simulation},
    {"del_simulation", script_del_simulation},
    {"get_simulation_state", script_get_simulation_state},
    {"is_solid", script_is_solid},
    {"sense_barrier", script_sense_barrier},
    {"inc_barrier", script_inc_barrier},
    {"dec_barrier", script_dec_barrier},
    {"get_drop_altitude", script_get_drop_altitude},
    {"get_placement_altitude", script_get_placement_altitude},
    {"area_check_path_step", script_area_check_path_step},
    {nullptr, nullptr},
};

}  // namespace game
