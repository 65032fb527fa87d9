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

// The rest of a lookup whose raw read found nil, out of the common path: the nil is the
// answer unless the table has a metatable, whose rules then read t[name] again
// (protected_index_field). Returns the type it leaves pushed.
[[gnu::noinline]] int read_with_metamethods(lua_State* L, int t, std::string_view name) {
    if (!lua_getmetatable(L, t == LUA_GLOBALSINDEX ? t : t - 1)) return LUA_TNIL;
    lua_pop(L, 2);
    return protected_index_field(L, t, name);
}

// Pushes t[name] for the table at index t (the globals, or the top of the stack), e being
// name's kept entry or null, as protected_get_field does: a value found by a raw read is the
// answer whatever the metatable; nil takes the full protected read. Returns its type.
int get_named_field(lua_State* L, int t, const lua_name_cache::entry* e, std::string_view name) {
    lua_name_cache::push(L, e, name);
    lua_rawget(L, t == LUA_GLOBALSINDEX ? t : t - 1);
    const int type = lua_type(L, -1);
    return type != LUA_TNIL ? type : read_with_metamethods(L, t, name);
}

void push_name(call_name_stack& names, const lua_name_cache::entry* e, std::string_view name) {
    if (e) {
        names.push_back_kept(e->text);
    } else {
        names.push_back(name);
    }
}

// Logs that the call cannot begin and takes back what call_begin did: the values it pushed
// and both names. A null func means the table is what is missing.
[[gnu::noinline]] int abandon_call(lua_State* L, int pushed, std::string_view table,
                                   const std::string_view* func) {
    if (func) {
        log_report('*', "game call func fatal: couldn't find function ``", *func, "'' in table ``",
                   table, "''");
    } else {
        log_report('*', "game call func fatal: couldn't find table ``", table, "''");
    }
    lua_pop(L, pushed);
    call_debug_table_names.pop_back();
    call_debug_func_names.pop_back();
    return -1;
}

const std::string& innermost(const call_name_stack& names) {
    static const std::string unknown = "<unknown>";
    return names.empty() ? unknown : names.back();
}

}  // namespace

void report_script_error(lua_State* L, int nargs, int nresults) {
    std::string error = error_text(L, -1);
    lua_pop(L, 1);
    log_report('!', "game call warning: error calling method ", innermost(call_debug_table_names),
               ".", innermost(call_debug_func_names), " (has ", nargs, " params)");
    log_line('!', "--- " + error);
    for (int i = 0; i < nresults; ++i) lua_pushnil(L);
}

int call_begin(lua_State* L, std::string_view table, std::string_view func) {
    const lua_name_cache::entry* table_entry = call_names.find(L, table);
    const lua_name_cache::entry* func_entry = call_names.find(L, func);
    push_name(call_debug_table_names, table_entry, table);
    push_name(call_debug_func_names, func_entry, func);
    // The globals are always a table. A lookup leaves one value unless it reports LUA_TNONE.
    const int table_type = get_named_field(L, LUA_GLOBALSINDEX, table_entry, table);
    if (table_type != LUA_TTABLE) {
        return abandon_call(L, table_type == LUA_TNONE ? 0 : 1, table, nullptr);
    }
    const int found = get_named_field(L, -1, func_entry, func);
    if (found == LUA_TNONE || found == LUA_TNIL) {
        return abandon_call(L, found == LUA_TNIL ? 2 : 1, table, &func);
    }
    return 0;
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
