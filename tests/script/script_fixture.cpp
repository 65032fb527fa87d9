#include "script_fixture.h"

#include <sstream>

#include "script/game.h"
#include "util/loader.h"

void script_fixture::SetUp() {
    old_working_folder = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    loader = new loader_t;
    loader->init(true);
    ASSERT_EQ(loader->add_glob("data.glob"), 0);
    L = luaL_newstate();
    luaL_openlibs(L);
    testing::internal::CaptureStdout();
}

void script_fixture::TearDown() {
    take_log();
    testing::internal::GetCapturedStdout();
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
    double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

std::vector<std::string> script_fixture::take_log() {
    std::istringstream text(testing::internal::GetCapturedStdout());
    testing::internal::CaptureStdout();
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}
