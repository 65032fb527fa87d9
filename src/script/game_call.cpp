#include "script/game_call.h"

#include "script/lua_name_cache.h"
#include "script/protected_call.h"
#include "util/log.h"

namespace game {

call_name_stack call_debug_table_names;
call_name_stack call_debug_func_names;

namespace {

// Never destroyed: a state closed during exit still reaches it through its finalizer.
lua_name_cache& call_names = *new lua_name_cache;

// Pushes t[name] for the table at absolute index t as protected_get_field does. A value
// found by a raw read is the answer whatever the metatable; anything else (nil, a value
// that is not a table) takes the full protected read.
int get_named_field(lua_State* L, int t, const std::string& name) {
    if (lua_type(L, t) == LUA_TTABLE) {
        call_names.push(L, name);
        lua_rawget(L, t);
        const int type = lua_type(L, -1);
        if (type != LUA_TNIL) return type;
        lua_pop(L, 1);
    }
    return protected_get_field(L, t, name);
}

int abandon_call(lua_State* L, int top) {
    lua_settop(L, top);
    call_debug_table_names.pop_back();
    call_debug_func_names.pop_back();
    return -1;
}

const std::string& innermost(const call_name_stack& names) {
    static const std::string unknown = "<unknown>";
    return names.empty() ? unknown : names.back();
}

}  // namespace

int call_begin(lua_State* L, const std::string& table, const std::string& func) {
    call_debug_table_names.push_back(table);
    call_debug_func_names.push_back(func);
    int top = lua_gettop(L);
    if (get_named_field(L, LUA_GLOBALSINDEX, table) != LUA_TTABLE) {
        log_line('*', "game call func fatal: couldn't find table ``" + table + "''");
        return abandon_call(L, top);
    }
    int found = get_named_field(L, top + 1, func);
    if (found == LUA_TNONE || found == LUA_TNIL) {
        log_line('*', "game call func fatal: couldn't find function ``" + func + "'' in table ``" +
                          table + "''");
        return abandon_call(L, top);
    }
    return 0;
}

int call(lua_State* L, int nargs, int nresults) {
    const int status = protected_call(L, nargs, nresults);
    if (status == 0) return 0;
    std::string error = error_text(L, -1);
    lua_pop(L, 1);
    log_report('!', "game call warning: error calling method ", innermost(call_debug_table_names),
               ".", innermost(call_debug_func_names), " (has ", nargs, " params)");
    log_line('!', "--- " + error);
    for (int i = 0; i < nresults; ++i) lua_pushnil(L);
    return status;
}

void call_end(lua_State* L) {
    call_debug_table_names.pop_back();
    call_debug_func_names.pop_back();
    lua_pop(L, 1);
}

std::string get_lua_traceback(lua_State* L) {
    if (call_begin(L, "debug", "traceback") != 0) return "";
    call(L, 0, 1);
    std::string text;
    if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) text = error_text(L, -1);
    lua_pop(L, 1);
    call_end(L);
    return text;
}

}  // namespace game
