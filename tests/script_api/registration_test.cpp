/*
 * Checks the list of game function names and what game::register_callbacks does with a Lua state.
 * The name list must hold 156 distinct names, and every binding must sit under one of them.
 * Registration runs the library scripts in a fixed order and then leaves get_error on the stack.
 * The stack index it records is where get_error lands, so a value already on the stack moves it up
 * by one. A library that raises is logged and left out of LIB, and the ones after it still run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <set>

#include "script_api/game.h"
#include "script_fixture.h"

using registration = script_fixture;

TEST(registration_list, holds_156_distinct_names_and_every_binding_matches_one) {
    const auto& names = game::game_function_names();
    EXPECT_EQ(names.size(), 156u);
    EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), 156u);
    // A binding under a misspelt name, or bound by two themes, would silently not register.
    EXPECT_EQ(game::binding_problems(), std::vector<std::string>{});
}

TEST(registration_list, reports_the_game_functions_still_without_binding) {
    std::vector<std::string> missing = game::missing_game_functions();
    // Printed for information only: a name that is still unbound does not fail this test.
    std::cout << "game functions bound: " << 156 - missing.size() << " of 156\n";
    for (const std::string& name : missing) std::cout << "  not yet bound: " << name << "\n";
    // The host's own six are always there.
    for (const char* own : {"lib", "include", "dofile", "RN", "RN_push_stream", "RN_pop_stream"}) {
        EXPECT_EQ(std::count(missing.begin(), missing.end(), own), 0) << own;
    }
}

// The 7 takes stack index 1, so get_error lands at index 2. call_error_fn_id holds that absolute
// index, and lua_rawequal shows the global get_error is the same value as the one at index 2.
TEST_F(registration, leaves_get_error_as_one_more_stack_value_and_registers_every_binding) {
    write("game/lib/std.lua", marking_std);
    lua_pushinteger(L, 7);  // something already on the stack
    game::register_callbacks(L);
    std::vector<std::string> log = take_log();

    ASSERT_EQ(lua_gettop(L), 2);
    EXPECT_EQ(game::call_error_fn_id, 2);
    EXPECT_EQ(log.back(), "- set error fn id: 2");
    lua_getglobal(L, "get_error");
    EXPECT_TRUE(lua_rawequal(L, -1, 2));
    lua_pop(L, 1);

    // Only bound names must be C functions; an unbound name may hold anything, so it is only read
    // and popped.
    std::vector<std::string> missing = game::missing_game_functions();
    for (std::string_view name : game::game_function_names()) {
        lua_getglobal(L, std::string(name).c_str());
        bool bound = std::find(missing.begin(), missing.end(), name) == missing.end();
        if (bound) {
            EXPECT_TRUE(lua_iscfunction(L, -1)) << name;
        }
        lua_pop(L, 1);
    }
    lua_getglobal(L, "LIB");
    EXPECT_TRUE(lua_istable(L, -1));
    lua_pop(L, 1);
}

// Each library file appends its own name to the global order, so the final text shows both the run
// order and that crc32 still ran after class raised on its second line.
TEST_F(registration, runs_the_libraries_in_order_and_goes_on_past_a_failing_one) {
    const char* order[] = {"std",   "rn",      "debug",  "class", "matrix",
                           "color", "memoize", "bitops", "crc32"};
    for (const char* name : order) {
        write(std::string("game/lib/") + name + ".lua",
              std::string("order = (order or '') .. '") + name + " '\n" +
                  (std::string(name) == "class" ? "error('broken library')\n" : ""));
    }
    game::register_callbacks(L);
    std::vector<std::string> log = take_log();

    lua_getglobal(L, "order");
    EXPECT_STREQ(lua_tostring(L, -1), "std rn debug class matrix color memoize bitops crc32 ");
    lua_pop(L, 1);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "! game script include warning: couldn't dofile ``game/lib/class.lua''");
    // No get_error yet while the libraries run: Lua's own text.
    EXPECT_EQ(log[1], "! --- [string \"game/lib/class.lua\"]:2: broken library");
    EXPECT_EQ(log[2], "- set error fn id: 1");
    run_lua("assert(LIB['game/lib/crc32.lua'] == true and LIB['game/lib/class.lua'] == nil)");
}
