// The call protocol's kept names in a state that reuses a closed state's address: a bump
// allocator over one arena, rewound between the two states, lays the second state over the
// first, so any name kept from the first would point into the second's registry.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "script/game_call.h"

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

}  // namespace
