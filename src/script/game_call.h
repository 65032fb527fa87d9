// The engine-to-script call protocol: call_begin finds a global table and a function in
// it and pushes both, the caller pushes the arguments, call runs the function protected
// with get_error as message handler, the caller pops the results, call_end pops the
// table. Failures are logged, never raised. Main thread only; calls may nest. The table and
// function are looked up at every call (a script may replace them), but each name becomes a
// Lua string only once: later calls push the string kept in the registry, and the name
// stacks refer to the kept text instead of copying it.
#pragma once

#include <string>
#include <string_view>

#include "lua.hpp"
#include "script/call_name_stack.h"
#include "script/protected_call.h"

namespace game {

// Table and function names of the calls in progress, innermost last; always equal length.
extern call_name_stack call_debug_table_names;
extern call_name_stack call_debug_func_names;

// 0 with the table and the function pushed and the names recorded; -1 after a logged
// line, with the Lua stack and the name stacks as they were. A name that holds no table,
// or a lookup whose metamethod raises, counts as missing. On -1 the caller stops there.
// Names are views: names written in the code make no std::string.
int call_begin(lua_State* L, std::string_view table, std::string_view func);

// For call: the two lines of a script error whose value is on top, leaving nils for the
// results.
void report_script_error(lua_State* L, int nargs, int nresults);

// Calls the value below the nargs arguments, asking for nresults results. After a script
// error (logged in two lines) nresults nils stand in for the results, so a caller that
// pops its results keeps the stack balanced. Returns 0, or Lua's error code after an error.
inline int call(lua_State* L, int nargs, int nresults) {
    const int status = protected_call(L, nargs, nresults);
    if (status != 0) report_script_error(L, nargs, nresults);
    return status;
}

// Pops one entry of each name stack and the table; the caller has popped its results.
inline void call_end(lua_State* L) {
    call_debug_table_names.pop_back();
    call_debug_func_names.pop_back();
    lua_pop(L, 1);
}

// The text of debug.traceback() called through this protocol; empty when it fails.
std::string get_lua_traceback(lua_State* L);

}  // namespace game
