// Once warm, an engine-to-script call allocates nothing, neither in C++ (counted through the
// replaced global operator new of this test program) nor in Lua (counted through the state's
// allocator): a frame makes several calls, and the name stacks must not churn the heap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "script/game_call.h"
#include "support/allocation_counter.h"

namespace {
long lua_allocations = 0;

void* counting_lua_alloc(void*, void* old, size_t, size_t new_size) {
    if (new_size == 0) {
        std::free(old);
        return nullptr;
    }
    ++lua_allocations;
    return std::realloc(old, new_size);
}
}  // namespace

TEST(call_allocation, a_warm_call_allocates_nothing) {
    lua_State* L = lua_newstate(counting_lua_alloc, nullptr);
    ASSERT_EQ(luaL_dostring(L,
                            "title_ui = {update = function(dt) end}\n"
                            "blockgrid_courtyard_texgen = {stone_wall_block = function() "
                            "return 1, 2 end}"),
              0);
    const std::string long_table = "blockgrid_courtyard_texgen", long_func = "stone_wall_block";
    auto one_frame = [&] {
        for (int i = 0; i < 10; ++i) {
            if (game::call_begin(L, "title_ui", "update") == 0) {
                lua_pushnumber(L, 0.25);
                game::call(L, 1, 0);
                game::call_end(L);
            }
            if (game::call_begin(L, long_table, long_func) == 0) {
                game::call(L, 0, 2);
                lua_pop(L, 2);
                game::call_end(L);
            }
        }
    };
    one_frame();
    lua_gc(L, LUA_GCSTOP, 0);
    const long cxx_before = heap_allocations.load(), lua_before = lua_allocations;
    one_frame();
    EXPECT_EQ(heap_allocations.load() - cxx_before, 0);
    EXPECT_EQ(lua_allocations - lua_before, 0);
    EXPECT_EQ(lua_gettop(L), 0);
    lua_close(L);
}
