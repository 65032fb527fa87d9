// The io and os functions that the game wraps (a prompt written out before a read, a program's
// start after the game's earlier lines, a regular file only by name) fail as plain Lua's do, each
// error naming the function and the script's line: the real game and lua5.1 run the same calls,
// each in a chunk named "case", and must give the same answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "driven_game.h"
#include "guide_text.h"
#include "support/temp_folder.h"
#include "title_game.h"

namespace {

struct call {
    const char* why;
    const char* chunk;
};

const call calls[] = {
    // The iterator of a program's output, after the file's close.
    {"lines of an io.popen file after its close",
     "local p = io.popen('echo a') local it = p:lines() p:close() return it()"},
    {"lines of io.lines() over a closed io.popen file",
     "io.input(io.popen('echo a')) io.input():close() return io.lines()"},
    {"read of an io.popen file after its close",
     "local p = io.popen('echo a') p:close() return p:read()"},
    {"a format refused after one read", "return io.popen('echo a'):read('*l', '*q')"},
    // Refused by Lua's own behind the guard that takes regular files only by name.
    {"io.lines of a missing file", "return io.lines('missing')"},
    {"io.input of a missing file", "return io.input('missing')"},
    {"io.output in a missing folder", "return io.output('missing/out')"},
    {"package.loadlib of no path", "return package.loadlib({}, 'f')"},
    // The game's own dofile runs a game script by name and reports its failures itself; its
    // argument is read as Lua's dofile reads it, so the refused argument names the same place.
    {"dofile of no name", "return dofile({})"},
    {"loadfile of no name", "return loadfile({})"},
    {"io.popen of no command", "return io.popen({})"},
    {"os.execute of no command", "return os.execute({})"},
};

// Runs every call and writes what it answered, or its error, on a line of `path`.
std::string calls_script() {
    std::string script = "local calls = {\n";
    for (const call& c : calls) script += "    [==[" + std::string(c.chunk) + "]==],\n";
    script +=
        "}\n"
        "function answer_all(path)\n"
        "    local out = io.open(path, 'w')\n"
        "    for _, chunk in ipairs(calls) do\n"
        "        local ok, answer = pcall(assert(loadstring(chunk, '=case')))\n"
        "        out:write(tostring(ok), ', ', tostring(answer), '\\n')\n"
        "        io.input(io.stdin)\n"
        "    end\n"
        "    out:close()\n"
        "end\n";
    return script;
}

TEST(IoErrorPlaces, AreTheScriptsLinesAsInPlainLua) {
    if (!can_drive() || std::system("command -v lua5.1 >/dev/null") != 0)
        GTEST_SKIP() << "xdotool, Xvfb and lua5.1 are needed";
    temp_folder dir;
    dir.write("calls.lua", calls_script());
    // The game's dofile is its own, which reads its archives: Lua's loadfile reads the file.
    write_title_game(dir,
                     "    pcall(function() assert(loadfile('calls.lua'))() answer_all('game.txt') "
                     "end) exit()");
    std::string output;
    ASSERT_EQ(drive(dir, {}, output, "-transparent"), 0) << output;
    const std::string plain = "cd '" + dir.path().string() +
                              "' && lua5.1 -e \"assert(loadfile('calls.lua'))() answer_all('plain.txt')\" "
                              "< /dev/null > /dev/null";
    ASSERT_EQ(std::system(plain.c_str()), 0);
    const std::vector<std::string> game = split_lines(dir.read("game.txt"));
    const std::vector<std::string> lua = split_lines(dir.read("plain.txt"));
    ASSERT_EQ(game.size(), std::size(calls)) << output;
    ASSERT_EQ(lua.size(), std::size(calls));
    for (std::size_t i = 0; i < std::size(calls); ++i) {
        EXPECT_EQ(game[i], lua[i]) << calls[i].why;
        // Each of these fails, and names its place.
        EXPECT_EQ(lua[i].rfind("false, case:1: ", 0), 0u) << lua[i];
    }
}

}  // namespace
