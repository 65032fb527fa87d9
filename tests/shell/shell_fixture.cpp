/*
 * Gives each shell test a temporary folder that serves as both the working folder and the user
 * folder, a loader reading data.glob from it, a Lua state with the game callbacks, and captured
 * standard output. SetUp changes process state in one order and TearDown undoes it in reverse: the
 * Lua state and loader go first, then the kept globals and the working folder. Standard output is
 * captured the whole time, because take_log restarts the capture as soon as it drains it.
 */
#include "shell_fixture.h"

#include <algorithm>
#include <iostream>
#include <sstream>

#include "script_api/game.h"
#include "script/game_rn.h"
#include "nisk/mouse_state.h"
#include "shell/globals.h"
#include "shell/playcontroller.h"
#include "util/loader.h"
#include "render/screen_geometry.h"

void keep_shell_globals(process_values& values) {
    values.keep(user_folder);
    values.keep(track_usage_email);
    // All eight flags are kept through pointers in one loop, so adding a flag means adding its
    // address here.
    for (bool* flag : {&quit_flag, &quit_event_flag, &playback_stopped, &reset_flag, &reload_flag,
                       &sfx_flag, &music_flag, &cloudsonly_flag})
        values.keep(*flag);
    values.keep(reload_saveslot);
    values.keep(playback_time_factor);
    values.keep(clear_color);
    values.keep(screen_surface);
    values.keep(screen);
    values.keep(mixer_freq);
}

void shell_fixture::SetUp() {
    old_working_folder = std::filesystem::current_path();
    // The working folder moves before the loader starts, so the relative name "data.glob" resolves
    // inside the temporary folder.
    std::filesystem::current_path(folder.path());
    // The globals are kept before user_folder is overwritten on the next line, so restore brings
    // back the value from before the test.
    keep_shell_globals(values);
    // The trailing slash lets callers append a file name directly, as in user_folder +
    // "save_commit.dat".
    user_folder = folder.path().string() + "/";
    loader = new loader_t;
    loader->init(true);
    ASSERT_EQ(loader->add_glob("data.glob"), 0);
    game::init_RN();
    L = luaL_newstate();
    luaL_openlibs(L);
    // Capture starts before the callbacks are registered so their output is caught; take_log then
    // throws it away, and a test's first take_log returns only lines the test itself wrote.
    testing::internal::CaptureStdout();
    game::register_callbacks(L);
    nisk::set_mouse_reader(read_controller_mouse);
    take_log();
}

void shell_fixture::TearDown() {
    // Failure messages went to the captured standard output too: show them.
    const std::string captured = testing::internal::GetCapturedStdout();
    if (HasFailure()) std::cerr << captured;
    lua_close(L);
    delete loader;
    loader = nullptr;
    values.restore();
    std::filesystem::current_path(old_working_folder);
}

void shell_fixture::run_lua(const std::string& code) {
    // On a nonzero result luaL_dostring leaves the error message on the stack, so it is reported
    // and popped to keep the stack balanced.
    if (luaL_dostring(L, code.c_str()) != 0) {
        ADD_FAILURE() << lua_tostring(L, -1);
        lua_pop(L, 1);
    }
}

std::string shell_fixture::lua_text(const std::string& expression) {
    const int top = lua_gettop(L);
    // The value goes through the global __text because run_lua keeps no results, and tostring
    // turns nil into "nil".
    run_lua("__text = tostring(" + expression + ")");
    lua_getglobal(L, "__text");
    std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_settop(L, top);
    return text;
}

std::vector<std::string> shell_fixture::take_log() {
    std::istringstream text(testing::internal::GetCapturedStdout());
    // Capture restarts at once, so output written between calls is never lost.
    testing::internal::CaptureStdout();
    std::vector<std::string> lines;
    // getline splits on newlines and a final newline adds no empty line: "a\nb\n" gives {"a",
    // "b"}.
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

bool shell_fixture::logged(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}
