/*
 * Owns one Lua state with the standard libraries for its whole lifetime. run and push load a chunk
 * and call it protected, reporting Lua's message as a non-fatal test failure.
 */
#include "support/lua_test_state.h"

#include <gtest/gtest.h>

lua_test_state::lua_test_state() : L(luaL_newstate()) {
    luaL_openlibs(L);
}

lua_test_state::~lua_test_state() {
    lua_close(L);
}

bool lua_test_state::run(const std::string& code) const {
    if (luaL_loadstring(L, code.c_str()) == 0 && lua_pcall(L, 0, 0, 0) == 0) return true;
    ADD_FAILURE() << "Lua error: " << lua_tostring(L, -1);
    lua_pop(L, 1);
    return false;
}

void lua_test_state::push(const std::string& expression) const {
    if (luaL_loadstring(L, ("return " + expression).c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0)
        return;
    ADD_FAILURE() << "Lua error: " << lua_tostring(L, -1);
    lua_pop(L, 1);
    // Pushing nil after popping the error leaves the stack one value higher whether or not the
    // expression failed.
    lua_pushnil(L);
}
