/*
 * Tests the engine-to-script call protocol: call_begin finds a function by table and function name
 * through ordinary Lua lookups and returns 0 or -1, call pushes a fixed number of results even on
 * error, and call_end unwinds. Each test drives a fresh Lua state from the fixture and compares
 * the logged lines with exact text. After every sequence, expect_balanced checks that the Lua
 * stack is back at its starting height and that both debug name stacks are empty, including when
 * lookups fail or scripts raise errors.
 */
#include <gtest/gtest.h>

#include "script_api/game.h"
#include "script/game_call.h"
#include "script_fixture.h"

class call_protocol : public script_fixture {
  protected:
    void SetUp() override {
        script_fixture::SetUp();
        register_with_std(marking_std);
        // Taken after the std library is registered, so anything that registration leaves on the
        // stack counts as part of the baseline.
        base = lua_gettop(L);
    }
    // A fresh Lua state registered with this std library (none when null).
    void restart_state(const char* std_text) {
        // The old state is closed before the new one is made, so the new state may get the freed
        // address; the names test relies on this.
        lua_close(L);
        L = luaL_newstate();
        luaL_openlibs(L);
        // With text, the std file is rewritten before the callbacks are registered, so
        // registration picks up that get_error. With null, the file is removed and Lua's own error
        // text shows through.
        if (std_text) {
            write("game/lib/std.lua", std_text);
        } else {
            std::filesystem::remove(folder.file("game/lib/std.lua"));
        }
        game::register_callbacks(L);
        // Clears the log, so any line written while the new state is set up doesn't count in a
        // later test.
        take_log();
        base = lua_gettop(L);
    }
    void expect_balanced() {
        EXPECT_EQ(lua_gettop(L), base);
        EXPECT_TRUE(game::call_debug_table_names.empty());
        EXPECT_TRUE(game::call_debug_func_names.empty());
    }
    int base = 0;
};

TEST_F(call_protocol, a_missing_table_or_function_leaves_every_stack_as_it_was) {
    run_lua(R"(
        explore = {update = function() end, number = 5}
        not_a_table = 42
        strict = setmetatable({}, {__index = function(t, k) error('no field ' .. k) end})
        chained = setmetatable({}, {__index = strict})
    )");
    struct missing_case {
        const char* table;
        const char* func;
        const char* line;
    };
    const missing_case cases[] = {
        {"nowhere", "update", "* game call func fatal: couldn't find table ``nowhere''"},
        {"not_a_table", "update", "* game call func fatal: couldn't find table ``not_a_table''"},
        {"explore", "nothing",
         "* game call func fatal: couldn't find function ``nothing'' in table ``explore''"},
        {"strict", "update",
         "* game call func fatal: couldn't find function ``update'' in table ``strict''"},
        {"chained", "update",
         "* game call func fatal: couldn't find function ``update'' in table ``chained''"},
    };
    for (const missing_case& c : cases) {
        // Repeating the same failing lookup 200 times shows that a failure pushes nothing and
        // leaves no name behind on either stack. Otherwise the height and name checks would drift
        // with each try.
        for (int i = 0; i < 200; ++i) EXPECT_EQ(game::call_begin(L, c.table, c.func), -1);
        std::vector<std::string> log = take_log();
        // Each failure writes exactly one line, so 200 tries give 200 lines. Only the first one's
        // text is checked.
        ASSERT_EQ(log.size(), 200u);
        EXPECT_EQ(log[0], c.line);
        expect_balanced();
    }
}

TEST_F(call_protocol, lookups_follow_index_metamethods_and_see_replaced_functions) {
    run_lua(R"(
        calls = ""
        base = {update = function() calls = calls .. "base " end}
        derived = setmetatable({}, {__index = base})
        setmetatable(_G, {__index = function(t, k) if k == "lazy" then return derived end end})
    )");
    // The lookups go through an __index table ("derived") and a function __index on _G ("lazy").
    // Each of them reaches base.update.
    for (const char* table : {"base", "derived", "lazy"}) {
        ASSERT_TRUE(call_script(table, "update")) << table;
        expect_balanced();
    }
    run_lua("base.update = function() calls = calls .. 'new ' end");
    ASSERT_TRUE(call_script("derived", "update"));
    run_lua("derived.update = function() calls = calls .. 'own ' end");
    ASSERT_TRUE(call_script("lazy", "update"));
    // The global is rebound to a new table, so the lookup must go by the name "base" and not by a
    // table reached earlier.
    run_lua("base = {update = function() calls = calls .. 'table' end}");
    ASSERT_TRUE(call_script("base", "update"));
    lua_getglobal(L, "calls");
    // The three "base" entries come from the first loop; "new", "own" and "table" come from the
    // three calls after each replacement.
    EXPECT_STREQ(lua_tostring(L, -1), "base base base new own table");
    lua_pop(L, 1);
    EXPECT_TRUE(take_log().empty());
    expect_balanced();
}

// Names become Lua strings once and are kept: past the number kept, and in a new state (which
// may well get the closed one's address), every name must still reach its own function.
TEST_F(call_protocol, names_reach_their_functions_past_the_kept_names_and_in_a_new_state) {
    run_lua("t = {} for i = 1, 1100 do t['function_number_' .. i] = function() last = i end end");
    // 1100 distinct names, run over two rounds, check that each name keeps reaching its own
    // function past any limit on how many converted names are kept.
    for (int round = 0; round < 2; ++round) {
        for (int i = 1; i <= 1100; ++i) {
            ASSERT_EQ(game::call_begin(L, "t", "function_number_" + std::to_string(i)), 0) << i;
            game::call(L, 0, 0);
            game::call_end(L);
            lua_getglobal(L, "last");
            ASSERT_EQ(lua_tointeger(L, -1), i);
            lua_pop(L, 1);
        }
    }
    // In the new state, function_number_7 must reach the new table's function. Function_number_8,
    // which was valid in the old state, must now fail.
    restart_state(marking_std);
    run_lua("t = {function_number_7 = function() last = 'new state' end}");
    ASSERT_TRUE(call_script("t", "function_number_7"));
    lua_getglobal(L, "last");
    EXPECT_STREQ(lua_tostring(L, -1), "new state");
    lua_pop(L, 1);
    EXPECT_EQ(game::call_begin(L, "t", "function_number_8"), -1);
    take_log();
    expect_balanced();
}

// Callers often name calls from one string object whose text changes (a block grid's type
// names): only the text decides which function is called and what the name stacks hold.
TEST_F(call_protocol, one_string_object_with_changing_text_reaches_each_function) {
    run_lua(
        "t = {} for _, n in ipairs({'a', 'bb', 'stone_wall', 'stone_gate', "
        "'a_name_longer_than_sixteen_1', 'a_name_longer_than_sixteen_2'}) do "
        "t[n] = function() last = n; shown = call_shown() end end");
    // Reads the tops of both debug name stacks while the script runs, so the test sees what they
    // held during the call itself.
    lua_register(L, "call_shown", [](lua_State* L) {
        lua_pushstring(
            L, (game::call_debug_table_names.back() + "." + game::call_debug_func_names.back())
                   .c_str());
        return 1;
    });
    // A single string object is reused across all calls. Its text is overwritten before each call,
    // including both short names and ones longer than sixteen characters.
    std::string name;
    for (int round = 0; round < 3; ++round) {
        for (const char* text : {"a", "bb", "stone_wall", "stone_gate",
                                 "a_name_longer_than_sixteen_1", "a_name_longer_than_sixteen_2"}) {
            name = text;
            ASSERT_TRUE(call_script("t", name));
            lua_getglobal(L, "last");
            lua_getglobal(L, "shown");
            EXPECT_STREQ(lua_tostring(L, -2), text);
            // The name stack must hold the current text, not the text of an earlier call made
            // through the same string object.
            EXPECT_EQ(lua_tostring(L, -1), "t." + name);
            lua_pop(L, 2);
        }
    }
    EXPECT_TRUE(take_log().empty());
    expect_balanced();
}

TEST_F(call_protocol, a_global_lookup_that_raises_counts_as_a_missing_table) {
    run_lua("setmetatable(_G, {__index = function(t, k) error('undeclared ' .. k) end})");
    // An __index on _G that raises is caught and reported like a missing table, returning -1
    // rather than passing the error on.
    EXPECT_EQ(game::call_begin(L, "undeclared", "f"), -1);
    EXPECT_EQ(take_log(), std::vector<std::string>{
                              "* game call func fatal: couldn't find table ``undeclared''"});
    expect_balanced();
}

TEST_F(call_protocol, a_script_error_gives_two_lines_and_the_asked_results_as_nils) {
    run_lua("explore = {update = function(dt) error('bad step ' .. dt, 0) end}");
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_EQ(game::call_begin(L, "explore", "update"), 0);
        lua_pushnumber(L, 0.25);
        // Even though the script raises, call still pushes the two asked results, as nils.
        game::call(L, 1, 2);
        // Two results plus one slot that call_begin keeps on the stack until call_end.
        ASSERT_EQ(lua_gettop(L), base + 3);
        EXPECT_TRUE(lua_isnil(L, -1) && lua_isnil(L, -2));
        lua_pop(L, 2);
        game::call_end(L);
        // Each frame gives exactly two lines: the call named with its argument count, then the
        // error text.
        EXPECT_EQ(take_log(), (std::vector<std::string>{
                                  "! game call warning: error calling method explore.update (has 1 "
                                  "params)",
                                  "! --- handled: bad step 0.25"}));
        expect_balanced();
    }
}

TEST_F(call_protocol, results_arrive_and_a_number_in_place_of_a_function_fails_in_call) {
    run_lua("grid = {offsets = function(x, y) return x + y, x * y, 'extra' end, stone = 3}");
    ASSERT_EQ(game::call_begin(L, "grid", "offsets"), 0);
    lua_pushnumber(L, 3);
    lua_pushnumber(L, 4);
    game::call(L, 2, 2);
    EXPECT_EQ(lua_tonumber(L, -2), 7);
    EXPECT_EQ(lua_tonumber(L, -1), 12);
    lua_pop(L, 2);
    game::call_end(L);
    expect_balanced();

    // A number under the function name still passes call_begin. The failure only shows up in call,
    // as a script error.
    ASSERT_TRUE(call_script("grid", "stone"));
    std::vector<std::string> log = take_log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "! game call warning: error calling method grid.stone (has 0 params)");
    // Only the prefix is checked, because Lua's wording of this error can go on after it.
    EXPECT_EQ(log[1].rfind("! --- handled: attempt to call a number value", 0), 0u) << log[1];
    expect_balanced();
}

namespace {
// A game function that makes an engine-to-script call of its own while a script runs.
int call_inner(lua_State* L) {
    // Made while a script is running, so the name stacks are nested one level deeper than the
    // outer call.
    if (game::call_begin(L, "inner", "work") == 0) {
        game::call(L, 0, 0);
        game::call_end(L);
    }
    return 0;
}
}  // namespace

TEST_F(call_protocol, an_inner_error_names_the_inner_call_and_reaches_the_handler) {
    lua_register(L, "call_inner", call_inner);
    run_lua(R"(
        inner = {work = function() error('inner broke', 0) end}
        outer = {run = function() call_inner() outer_went_on = true end}
    )");
    // call_script succeeds even though the inner call raised, because the error is handled inside
    // call_inner. The log names inner.work, not outer.run.
    ASSERT_TRUE(call_script("outer", "run"));
    EXPECT_EQ(take_log(), (std::vector<std::string>{
                              "! game call warning: error calling method inner.work (has 0 params)",
                              "! --- handled: inner broke"}));
    // Shows that the outer function ran past the failing inner call.
    run_lua("assert(outer_went_on)");
    expect_balanced();
}

TEST_F(call_protocol, an_error_value_without_text_is_described) {
    // This get_error returns the error value unchanged, so a table value arrives with no text to
    // show.
    restart_state("function get_error(m) return m end\n");
    run_lua("t = {f = function() error({}) end}");
    ASSERT_TRUE(call_script("t", "f"));
    std::vector<std::string> log = take_log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "! --- (error object is a table value)");
    expect_balanced();
}

TEST_F(call_protocol, without_get_error_lua_keeps_its_own_text) {
    // No std file is loaded, so there is no get_error, and the line carries Lua's message without
    // the "handled:" prefix seen with the marking std library.
    restart_state(nullptr);
    run_lua("t = {f = function() error('plain', 0) end}");
    ASSERT_TRUE(call_script("t", "f"));
    EXPECT_EQ(take_log().back(), "! --- plain");
    expect_balanced();
}

TEST_F(call_protocol, the_traceback_comes_from_debug_traceback) {
    std::string traceback = game::get_lua_traceback(L);
    EXPECT_EQ(traceback.rfind("stack traceback:", 0), 0u) << traceback;
    expect_balanced();
    // With the debug library removed, get_lua_traceback returns an empty string and still leaves
    // the stack balanced.
    run_lua("debug = nil");
    EXPECT_EQ(game::get_lua_traceback(L), "");
    expect_balanced();
}
