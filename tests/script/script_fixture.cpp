/*
 * Sets up and tears down one Lua state, one loader and a temporary working folder for each test,
 * and routes std::cout into captured_log between SetUp and TearDown. SetUp saves the stream buffer
 * and the old folder before anything can fail, so TearDown can always restore both. take_log hands
 * the captured text out as lines and empties the buffer.
 */
#include "script_fixture.h"

#include <iostream>

#include "script_api/game.h"
#include "script/game_call.h"
#include "util/loader.h"

void script_fixture::SetUp() {
    standard_output = std::cout.rdbuf();
    old_working_folder = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    L = luaL_newstate();
    luaL_openlibs(L);
    loader = new loader_t;
    loader->init(true);
    ASSERT_EQ(loader->add_glob("data.glob"), 0);
    // Redirected last, so that if the glob assertion fails, SetUp returns with std::cout untouched
    // and the failure message still shows.
    std::cout.rdbuf(captured_log.rdbuf());
}

void script_fixture::TearDown() {
    std::vector<std::string> rest = take_log();
    std::cout.rdbuf(standard_output);
    if (HasFailure()) {
        for (const std::string& line : rest) std::cout << line << "\n";
    }
    lua_close(L);
    delete loader;
    loader = nullptr;
    std::filesystem::current_path(old_working_folder);
}

void script_fixture::register_with_std(const std::string& std_text) {
    write("game/lib/std.lua", std_text);
    game::register_callbacks(L);
    take_log();
}

void script_fixture::run_lua(const std::string& code) {
    if (luaL_dostring(L, code.c_str()) != 0) {
        ADD_FAILURE() << lua_tostring(L, -1);
        lua_pop(L, 1);
    }
}

double script_fixture::global_number(const char* name) {
    lua_getglobal(L, name);
    // A missing or non-numeric global reads as 0.
    double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

bool script_fixture::call_script(const std::string& table, const std::string& func) {
    if (game::call_begin(L, table, func) != 0) return false;
    game::call(L, 0, 0);
    game::call_end(L);
    return true;
}

std::vector<std::string> script_fixture::take_log() {
    std::istringstream text(captured_log.str());
    captured_log.str("");
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}
