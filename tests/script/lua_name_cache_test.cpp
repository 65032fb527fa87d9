// The call protocol's kept names in a state that reuses a closed state's address: a bump
// allocator over one arena, rewound between the two states, lays the second state over the
// first, so any name kept from the first would point into the second's registry.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "script/game_call.h"
#include "util/lua_main_state.h"

namespace {

struct arena {
    static constexpr size_t size = 8 << 20;
    std::unique_ptr<unsigned char[]> bytes{new unsigned char[size]};
    size_t used = 0;

    static void* allocate(void* ud, void* old, size_t old_size, size_t new_size) {
        auto* a = static_cast<arena*>(ud);
        if (new_size == 0) return nullptr;
        const size_t rounded = (new_size + 15) & ~size_t(15);
        if (a->used + rounded > size) return nullptr;
        void* fresh = a->bytes.get() + a->used;
        a->used += rounded;
        if (old) std::memcpy(fresh, old, old_size < new_size ? old_size : new_size);
        return fresh;
    }
};

int call(lua_State* L, const char* table, const char* func) {
    if (game::call_begin(L, table, func) != 0) return -1;
    game::call(L, 0, 0);
    game::call_end(L);
    return 0;
}

TEST(lua_name_cache, a_new_state_at_a_closed_states_address_starts_afresh) {
    arena memory;
    lua_State* first = lua_newstate(arena::allocate, &memory);
    ASSERT_EQ(luaL_dostring(first, "t = {kept_name = function() end}"), 0);
    ASSERT_EQ(call(first, "t", "kept_name"), 0);
    lua_close(first);

    memory.used = 0;
    lua_State* second = lua_newstate(arena::allocate, &memory);
    ASSERT_EQ(second, first);
    ASSERT_EQ(luaL_dostring(second, "t = {other_name = function() reached = true end}"), 0);
    // The registry references the first state's names had now hold other names.
    for (const char* text : {"x", "t", "other_name"}) {
        lua_pushstring(second, text);
        luaL_ref(second, LUA_REGISTRYINDEX);
    }
    EXPECT_EQ(call(second, "t", "kept_name"), -1);
    EXPECT_EQ(call(second, "t", "other_name"), 0);
    lua_getglobal(second, "reached");
    EXPECT_TRUE(lua_toboolean(second, -1));
    lua_close(second);
}

// Set by call_t: whether its call began.
int call_t_result = -1;

int call_t(lua_State* L) {
    call_t_result = call(L, "t", "f");
    return 0;
}

int registry_entries(lua_State* L) {
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX)) {
        ++count;
        lua_pop(L, 1);
    }
    return count;
}

// Calls made from coroutines, each collected afterwards, and from the main state in turn keep
// the names of the main state: nothing is anchored anew at each switch.
TEST(lua_name_cache, calls_from_coroutines_in_turn_with_the_main_state_anchor_nothing_new) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    keep_main_lua_state(L);
    lua_register(L, "call_t", call_t);
    const char* const rounds =
        "for i = 1, 100 do coroutine.wrap(function() call_t() end)() call_t() end\n"
        "collectgarbage('collect')";
    ASSERT_EQ(luaL_dostring(L, "t = {f = function() end}"), 0);
    ASSERT_EQ(luaL_dostring(L, rounds), 0);
    EXPECT_EQ(call_t_result, 0);
    const int before = registry_entries(L);
    ASSERT_EQ(luaL_dostring(L, rounds), 0);
    EXPECT_EQ(registry_entries(L), before);
    lua_close(L);
}

}  // namespace
