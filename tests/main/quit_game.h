// The game the quit tests run: it goes from its title straight to the explore mode, whose first
// update runs what a test gives once, and whose close runs what a test gives, then saves slot 1
// and says so ("! game: saved true"). report(...) writes "! game: answered " and what a call
// answered, joined by ", ". How such a game ended: with the quit's lines and its closing save.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "driven_game.h"
#include "support/glob_bytes.h"
#include "support/temp_folder.h"

// A bound that only tells a game held in its wait, which never ends, from one that ends:
// the driver's own bound for any step, however slowly a loaded machine runs the shut-down.
inline const std::string ends_soon = "ends:60";

inline void write_quit_game(const temp_folder& dir, const std::string& update,
                            const std::string& close = "") {
    glob_bytes::archive data;
    add_start_into_explore(data);
    data.add("game/explore.lua",
             "explore = {}\n"
             "function report(...)\n"
             "    local said = {}\n"
             "    for i = 1, select('#', ...) do\n"
             "        said[i] = tostring((select(i, ...)))\n"
             "    end\n"
             "    WARN('game: answered ' .. table.concat(said, ', '))\n"
             "end\n"
             "function explore.init() end\n"
             "function explore.open() session_data = {kept = 1} end\n"
             "function explore.close()\n    " +
                 close +
                 "\n"
                 "    WARN('game: saved ' .. tostring(save_saveslot(1)))\n"
                 "end\n"
                 "function explore.mousemotion() end\n"
                 "function explore.keypressed() end\n"
                 "function explore.keydown() end\n"
                 "function explore.update(dt)\n"
                 "    if waited then return end\n"
                 "    waited = true\n    " +
                 update + "\nend\n");
    write_data_only_game(dir, data);
}

// Shows how long the end took, for the record.
inline void print_end_time(const std::string& output) {
    const std::string end_line = "drive_game: the game ended ";
    const size_t at = output.find(end_line);
    if (at != std::string::npos)
        std::cout << output.substr(at, output.find('\n', at) - at) << std::endl;
}

// The game ended by a quit event, with status 0, and saved in its close after `before` (a line
// of the close's, or "").
inline void expect_quit_with_closing_save(const temp_folder& dir, int status,
                                          const std::string& before = "") {
    const std::string trace = dir.read("xdg/Ossaway/2002/trace.txt");
    ASSERT_EQ(status, 0) << trace;
    const size_t quit = trace.find("- main: got sdl quit command, exiting...\n");
    ASSERT_NE(quit, std::string::npos) << trace;
    const size_t close = trace.find(before, quit);
    ASSERT_NE(close, std::string::npos) << trace;
    EXPECT_NE(trace.find("! game: saved true\n", close), std::string::npos) << trace;
    EXPECT_THAT(trace, testing::HasSubstr("- main: exiting\n"));
    EXPECT_TRUE(std::filesystem::exists(dir.file("xdg/Ossaway/2002/savegame1.dat")));
}
