// A script's io.open in any mode Lua's io.open takes, and its require, given a named pipe or a
// device in a file's place: the real game never waits on the pipe or reads the device, answers
// each call in Lua's own form and names each file it refused.
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driven_game.h"
#include "guide_text.h"
#include "support/temp_folder.h"

using testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

// A title whose open tries each mode on each name and requires each module, writing every
// answer on a line of its own (blanks for Lua's line breaks and tabs), then ends the game.
void write_opening_game(const temp_folder& dir) {
    dir.write("game/ui_init.lua", "");
    dir.write("game/title_ui.lua", R"(
title_ui = {}
function title_ui.close() end
local function flat(value) return (string.gsub(tostring(value), '%s+', ' ')) end
function title_ui.open()
    for _, name in ipairs({'pipe', 'zero'}) do
        for _, mode in ipairs({'r', 'rt', 'w', 'wt', 'r+b'}) do
            local f, message, number = io.open(name, mode)
            WARN('game: io.open ' .. name .. ' ' .. mode .. ': ' .. flat(f) .. ' | ' ..
                 flat(message) .. ' | ' .. flat(number))
        end
    end
    package.path = './?.lua'
    package.cpath = './?.so'
    for _, module in ipairs({'piped', 'nulled'}) do
        local ok, message = pcall(require, module)
        WARN('game: require ' .. module .. ': ' .. flat(ok) .. ' | ' .. flat(message))
    end
end
function title_ui.update(dt) exit() end
)");
}

TEST(ScriptNotRegularFiles, AreRefusedInEveryModeAndByRequireWithoutAWait) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    temp_folder dir;
    write_opening_game(dir);
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir.file("zero"));
    ASSERT_EQ(::mkfifo(dir.file("piped.lua").c_str(), 0600), 0);
    fs::create_symlink("/dev/null", dir.file("nulled.lua"));
    std::string output;
    // A wait on a pipe would hold the game until the driver stops it (status 99).
    ASSERT_EQ(drive(dir, {}, output, "-transparent"), 0) << output;

    std::vector<std::string> expected;
    for (const std::string name : {"pipe", "zero"}) {
        for (const std::string mode : {"r", "rt", "w", "wt", "r+b"}) {
            expected.push_back("! script io.open warning: ``" + name +
                               "'' is not a regular file; it is left as it is");
            expected.push_back("! game: io.open " + name + " " + mode + ": nil | " + name +
                               ": is not a regular file | 6");
        }
    }
    for (const std::string module : {"piped", "nulled"}) {
        expected.push_back("! script require warning: ``./" + module +
                           ".lua'' is not a regular file; it is left as it is");
        expected.push_back("! game: require " + module + ": false | module '" + module +
                           "' not found: no field package.preload['" + module + "'] file './" +
                           module + ".lua' is not a regular file no file './" + module + ".so'");
    }
    std::vector<std::string> lines;
    for (const std::string& line : split_lines(output))
        if (line.rfind("! game: io.open", 0) == 0 || line.rfind("! game: require", 0) == 0 ||
            line.find("is not a regular file; it is left as it is") != std::string::npos)
            lines.push_back(line);
    EXPECT_EQ(lines, expected) << output;
    EXPECT_TRUE(fs::is_fifo(dir.file("pipe")));
    EXPECT_TRUE(fs::is_fifo(dir.file("piped.lua")));
    EXPECT_TRUE(fs::is_symlink(dir.file("zero")));
}

}  // namespace
