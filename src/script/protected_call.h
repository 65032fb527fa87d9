// Protected execution inside the one Lua state: every protected call of the script interface
// runs with the message handler get_error, which is kept in the registry and pushed right
// below each called function, so nested calls (a script's include, a block grid's texture
// calls while a game function runs) reach it as reliably as the outermost ones.
#pragma once

#include <string>
#include <string_view>

#include "lua.hpp"

namespace game {

// Stack index at which registration left the value of get_error (0 before registration).
// Protected calls pass it only where it still designates get_error.
extern int call_error_fn_id;

// Keeps the value on top, which stays there, as the message handler of this Lua state, and
// records its stack index in call_error_fn_id.
void keep_error_handler(lua_State* L);

// The state registered last and its handler: the registry anchors the handler for the life
// of the state, so in that state an equal pointer is the handler itself. (A later state that
// reuses the address is registered again before it calls scripts, which renews this.)
struct registered_handler {
    lua_State* state = nullptr;
    const void* function = nullptr;
};
extern registered_handler registered_error_handler;

// protected_call where the handler is not found where registration left it: pushes a copy of
// it below the function.
int protected_call_pushing_handler(lua_State* L, int nargs, int nresults);

// lua_pcall of the function below the nargs arguments with the kept message handler (none
// while the kept value is not a function, so Lua's own text survives): the value at
// call_error_fn_id when that is the handler, else a copy pushed below the function. The
// stack then holds what lua_pcall leaves: the results, or the error value on failure.
inline int protected_call(lua_State* L, int nargs, int nresults) {
    // Calls from outside any running script find the handler where registration left it.
    if (L == registered_error_handler.state && registered_error_handler.function &&
        call_error_fn_id > 0 && call_error_fn_id < lua_gettop(L) - nargs &&
        lua_topointer(L, call_error_fn_id) == registered_error_handler.function) {
        return lua_pcall(L, nargs, nresults, call_error_fn_id);
    }
    return protected_call_pushing_handler(L, nargs, nresults);
}

// Pushes t[key] for the value at index t with Lua's indexing rules, metamethods included,
// and returns the Lua type of the pushed value. Returns LUA_TNONE, with nothing pushed,
// when a metamethod raised an error or t cannot be indexed; no error escapes.
int protected_get_field(lua_State* L, int t, std::string_view key);
// The same read always through lua_gettable under a protected call, for a caller that has
// already read the table raw and found nil.
int protected_index_field(lua_State* L, int t, std::string_view key);

// The text of an error value: a string or number as text, anything else described.
std::string error_text(lua_State* L, int index);

}  // namespace game
