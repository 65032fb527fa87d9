// Lua bindings of the game functions for paths and gateway nodes.
#include <set>
#include <string>
#include <vector>

#include "script/api.h"
#include "script/api_lookup.h"
#include "script/args.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "world/areapath.h"

namespace game {

int script_area_build_path(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const ref<area> a = script_find_area(area_name);
    // An unknown area is reported and the function returns no value, so the Lua caller gets nil
    // instead of a table.
    if (!a) {
        log_report('*', "script area restore tabel version fatal: can't find area ``", area_name,
                   "''");
        return 0;
    }
    const vecco<double, 3> start(number_arg(L, 2), number_arg(L, 3), number_arg(L, 4));
    const vecco<double, 3> end(number_arg(L, 5), number_arg(L, 6), number_arg(L, 7));
    // steps is 0 whenever argument 8 is not a number, for example when the requirements table sits
    // there instead.
    const int steps = lua_isnumber(L, 8) ? int_arg(L, 8) : 0;
    // The list of requirement names is the last argument, in place of steps or after it.
    const std::set<std::string> reqs =
        last_table_arg(L, 2) ? luahelp_getstrings(L) : std::set<std::string>();
    std::vector<vecco<double, 3>> path;
    areapath::build_path(a.get(), start, end, path, steps, reqs);
    // The result is an array of {x, y, z} tables from index 1 in path order; an empty path still
    // gives an empty table, not nil.
    lua_newtable(L);
    for (std::size_t i = 0; i < path.size(); ++i) {
        lua_newtable(L);
        lua_pushnumber(L, path[i][0]);
        lua_setfield(L, -2, "x");
        lua_pushnumber(L, path[i][1]);
        lua_setfield(L, -2, "y");
        lua_pushnumber(L, path[i][2]);
        lua_setfield(L, -2, "z");
        // lua_rawseti pops the point table, leaving the outer array on top for the next point; i +
        // 1 makes the index 1-based.
        lua_rawseti(L, -2, int(i + 1));
    }
    return 1;
}

const luaL_Reg api_paths_functions[] = {
    {"area_build_path", script_area_build_path},
    {nullptr, nullptr},
};

}  // namespace game
