// The toolkit's Lua API: the global table "ui", the table of each context and the table
// of each element. Every function reads its arguments by position without raising,
// logs failures and then returns no values. Main thread only, inside calls from scripts.
#pragma once

#include "lua.hpp"

namespace nisk {

// Sets the global `name` (start-up passes "ui") to a table of the toolkit's functions and
// the anchor and flip constants.
void script_register_callbacks(lua_State* L, const char* name);

// Pushes a new context table whose functions are closures over the context's name.
void push_context_functions(lua_State* L, const char* context_name);
// Pushes a new element table whose functions are closures over the two names.
void push_element_functions(lua_State* L, const char* context_name, const char* element_name);

// Functions of "ui".
int script_add_element(lua_State* L);
int script_hang(lua_State* L);
int script_hang_desktop(lua_State* L);
int script_get_properties(lua_State* L);
int script_control(lua_State* L);
int script_is_mouseover(lua_State* L);
int script_register_font(lua_State* L);
int script_register_color(lua_State* L);

// Functions of a context's table (upvalue 1: the context's name).
int context_add_element(lua_State* L);
int context_del_element(lua_State* L);
int context_hang(lua_State* L);
int context_hang_desktop(lua_State* L);
int context_control(lua_State* L);
int context_get_properties(lua_State* L);

// Functions of an element's table (upvalues: the context's and the element's names).
int element_hang(lua_State* L);
int element_del(lua_State* L);
int element_get_properties(lua_State* L);

}  // namespace nisk
