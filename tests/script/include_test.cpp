/*
 * The tests drive game::include, game::lib and game::dofile on one Lua state through the fixture,
 * over scripts written under game/. Include and lib run a file only while its key in the global
 * LIB table is unset, and set it once the run succeeds; dofile runs the file on every call and
 * leaves LIB alone. Failed loads and runs go to the log as lines instead of raising, and names
 * that would leave the folder are refused. Most tests end by checking the stack height against the
 * one SetUp recorded.
 */
#include <gtest/gtest.h>

#include "script_api/game.h"
#include "script/game_include.h"
#include "script_fixture.h"

class include : public script_fixture {
  protected:
    void SetUp() override {
        script_fixture::SetUp();
        register_with_std(marking_std);
        // The height after the fixture's setup and registration, so a test can show that each call
        // leaves the stack balanced.
        base = lua_gettop(L);
    }
    int base = 0;
};

TEST_F(include, runs_a_script_once_and_again_after_its_first_run_failed) {
    write("game/counted.lua", "runs = (runs or 0) + 1\n");
    write("game/flaky.lua",
          "tries = (tries or 0) + 1\nif tries == 1 then error('first try', 0) end\n");
    for (int i = 0; i < 3; ++i) game::include(L, "counted");
    EXPECT_EQ(global_number("runs"), 1);

    // The failed run is caught and logged as two lines, and its LIB key stays nil.
    game::include(L, "flaky");
    EXPECT_EQ(take_log(), (std::vector<std::string>{
                              "! game script include warning: couldn't dofile ``game/flaky.lua''",
                              "! --- handled: first try"}));
    run_lua("assert(LIB['game/flaky.lua'] == nil)");
    // This try succeeds and sets the key, so the next include is skipped and tries stays at 2.
    game::include(L, "flaky");
    game::include(L, "flaky");
    EXPECT_EQ(global_number("tries"), 2);
    EXPECT_TRUE(take_log().empty());
    run_lua("assert(LIB['game/flaky.lua'] == true and LIB['game/counted.lua'] == true)");
    EXPECT_EQ(lua_gettop(L), base);
}

TEST_F(include, include_and_lib_run_different_files_under_their_own_keys) {
    write("game/same.lua", "from_game = (from_game or 0) + 1\n");
    write("game/lib/same.lua", "from_lib = (from_lib or 0) + 1\n");
    // include reads game/same.lua and lib reads game/lib/same.lua, each under its own LIB key, so
    // each file runs once in four calls.
    run_lua("include('same') lib('same') include('same') lib('same')");
    EXPECT_EQ(global_number("from_game"), 1);
    EXPECT_EQ(global_number("from_lib"), 1);
    run_lua("assert(LIB['game/same.lua'] == true and LIB['game/lib/same.lua'] == true)");
}

TEST_F(include, dofile_runs_every_time_and_never_touches_lib) {
    write("game/again.lua", "runs = (runs or 0) + 1\nreturn 1, 2, 3\n");
    game::include(L, "again");
    run_lua("dofile('again') dofile('again')");
    game::dofile(L, "again");
    // One include, two dofiles from Lua and one from C give 4 runs; the returned 1, 2, 3 are
    // dropped.
    EXPECT_EQ(global_number("runs"), 4);
    write("game/fresh.lua", "fresh = true\n");
    run_lua("dofile('fresh') assert(fresh and LIB['game/fresh.lua'] == nil)");
    EXPECT_EQ(lua_gettop(L), base);
}

TEST_F(include, returned_values_are_dropped_and_a_preset_lib_key_skips_the_file) {
    write("game/returns.lua", "return 'a', 'b'\n");
    write("game/skipped.lua", "skipped_ran = true\n");
    game::include(L, "returns");
    EXPECT_EQ(lua_gettop(L), base);
    run_lua("assert(LIB['game/returns.lua'] == true)");
    // Any value under the key, not just true, marks the file as done.
    run_lua("LIB['game/skipped.lua'] = 'anything'");
    game::include(L, "skipped");
    run_lua("assert(skipped_ran == nil)");
}

TEST_F(include, failures_are_logged_with_their_own_lines_and_never_raised) {
    write("game/syntax.lua", "this is not lua\n");
    // The bytes begin as a precompiled chunk, which is refused before it runs.
    write("game/compiled.lua", "\033Lua\x51\0 crafted bytes");
    run_lua("include('nothing_here') after_include = true");
    run_lua("dofile('nothing_here') after_dofile = true");
    run_lua("dofile('syntax') after_syntax = true");
    game::include(L, "compiled");
    std::vector<std::string> log = take_log();
    // The four failures log two lines each, and only some of the lines are checked.
    ASSERT_EQ(log.size(), 8u);
    EXPECT_EQ(log[1], "! script include fatal: couldn't include ``game/nothing_here.lua''");
    EXPECT_EQ(log[3], "! script dofile fatal: couldn't load block for  ``game/nothing_here.lua''");
    EXPECT_EQ(log[4], "! game script dofile warning: couldn't dofile ``game/syntax.lua''");
    EXPECT_EQ(log[5].rfind("! --- [string \"game/syntax.lua\"]:1:", 0), 0u) << log[5];
    EXPECT_EQ(log[6], "! game script include warning: couldn't dofile ``game/compiled.lua''");
    EXPECT_EQ(log[7], "! --- precompiled chunks are not loaded");
    run_lua("assert(after_include and after_dofile and after_syntax)");
    EXPECT_EQ(lua_gettop(L), base);
}

TEST_F(include, script_names_that_would_leave_the_game_folder_are_refused) {
    write("outside.lua", "outside_ran = true\n");
    // The names include an embedded NUL and an empty name; each of the three calls logs one
    // refusal line per name.
    const std::string hostile[] = {"../outside", "/etc/passwd", "lib/../../outside",
                                   std::string("a\0b", 3), ""};
    for (const std::string& name : hostile) {
        game::include(L, name);
        game::lib(L, name);
        game::dofile(L, name);
        std::vector<std::string> log = take_log();
        ASSERT_EQ(log.size(), 3u);
        for (const std::string& line : log) EXPECT_EQ(line.rfind("* script ", 0), 0u) << line;
    }
    run_lua("assert(outside_ran == nil)");
    EXPECT_EQ(lua_gettop(L), base);
}

TEST_F(include, a_name_that_is_not_text_is_the_callers_argument_error) {
    // A name that is not a string raises an argument error to the caller instead of being logged.
    run_lua("ok, message = pcall(include, {})");
    run_lua("assert(not ok and message:find('bad argument #1'))");
    EXPECT_EQ(lua_gettop(L), base);
}

TEST_F(include, a_nested_include_reaches_the_message_handler_and_a_clobbered_lib_is_refused) {
    write("game/inner.lua", "error('inner failure', 0)\n");
    write("game/outer.lua", "include('inner') outer_went_on = true\n");
    game::include(L, "outer");
    EXPECT_EQ(take_log(), (std::vector<std::string>{
                              "! game script include warning: couldn't dofile ``game/inner.lua''",
                              "! --- handled: inner failure"}));
    // The inner failure was handled inside the outer run, so the outer script went on and got its
    // LIB key.
    run_lua("assert(outer_went_on and LIB['game/outer.lua'])");

    // Once LIB is not a table, include refuses with one line and runs nothing.
    run_lua("LIB = 5");
    game::include(L, "inner");
    std::vector<std::string> log = take_log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0],
              "* script include fatal: global ``LIB'' isn't a table, not including "
              "``game/inner.lua''");
    EXPECT_EQ(lua_gettop(L), base);
}

TEST_F(include, a_script_that_includes_itself_ends_in_one_logged_error) {
    write("game/self.lua", "depth = (depth or 0) + 1\ninclude('self')\n");
    write("game/again_self.lua", "loops = (loops or 0) + 1\ndofile('again_self')\n");
    for (const char* name : {"self", "again_self"}) {
        game::include(L, name);
        std::vector<std::string> log = take_log();
        // Lua's own nesting limit stops it; only the innermost run fails.
        ASSERT_EQ(log.size(), 2u) << name;
        EXPECT_EQ(log[1].rfind(std::string("! --- [string \"game/") + name + ".lua\"]", 0), 0u)
            << log[1];
        EXPECT_EQ(lua_gettop(L), base);
    }
    // Both counts above 100 show how deep the nesting went before the innermost run failed.
    EXPECT_GT(global_number("depth"), 100);
    EXPECT_GT(global_number("loops"), 100);
}
