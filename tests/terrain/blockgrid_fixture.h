// Block grids for tests: made from a Lua description in a fresh Lua state, with the real
// engine-to-script call protocol, and stacks filled by type name.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "script/game_call.h"
#include "support/lua_test_state.h"
#include "terrain/blockgrid.h"

inline blockgrid_script_calls game_calls() {
    blockgrid_script_calls calls;
    calls.begin = game::call_begin;
    calls.call = game::call;
    calls.end = game::call_end;
    return calls;
}

// The grid of the description table that `description` (a Lua expression) gives; the Lua
// stack is left as it was found.
inline ref<blockgrid> make_grid(lua_State* L, const std::string& description, int w, int h) {
    const int top = lua_gettop(L);
    luaL_dostring(L, ("return " + description).c_str());
    ref<blockgrid> grid = generate_blockgrid("house", w, h, L, game_calls());
    lua_settop(L, top);
    return grid;
}

// Appends blocks of the named types to the stack at (x, y).
inline void put(blockgrid& grid, int x, int y, std::initializer_list<const char*> names) {
    auto& s = grid.stack(x, y);
    for (const char* type : names) {
        blockgrid::block b;
        grid.init_block(b, grid.find_block_type_id(type), {x, y, int(s.size())});
        s.push_back(b);
    }
}

inline std::string stack_text(const blockgrid& grid, int x, int y) {
    std::vector<std::string> names;
    grid.get_stack(x, y, names);
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : " ") + n;
    return text;
}
