// A test game of the title alone, for the tests of what the game writes to its standard streams:
// its update runs the test's Lua, and the lines it writes carry numbers the test reads back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/temp_folder.h"

// Where the test games' trace log is, under their folder.
inline const std::string title_game_trace_file = "xdg/Ossaway/2002/trace.txt";

// The game's files in `dir`: its title says "! game: title open" as it opens, and its update
// runs `update` (Lua, with `update` counting the updates from 1 and `exists(name)` telling
// whether a file is there).
inline void write_title_game(const temp_folder& dir, const std::string& update) {
    dir.write("game/ui_init.lua", "");
    dir.write("game/title_ui.lua",
              "title_ui = {} function title_ui.open() WARN('game: title open') end\n"
              "function title_ui.close() end\n"
              "local update = 0\n"
              "local function exists(name)\n"
              "    local file = io.open(name) if file then file:close() end\n"
              "    return file ~= nil\n"
              "end\n"
              "function title_ui.update(dt)\n"
              "    update = update + 1\n" +
                  update + "\nend\n");
}

// The title game whose second update runs the Lua statements `first`, writes `lines` lines of
// `bytes` bytes each, line end included ("- game: N www..."), and then ends: 20 lines of 100 KB
// are 2 MB that a slow reader takes seconds to read.
inline void write_title_game_ending_behind(const temp_folder& dir, long lines, int bytes,
                                           const std::string& first = "") {
    write_title_game(dir, "    if update == 2 then\n" + first + "        for n = 1, " +
                              std::to_string(lines) +
                              " do\n"
                              "            local head = '- game: ' .. n .. ' '\n"
                              "            io.write(head, string.rep('w', " +
                              std::to_string(bytes) +
                              " - 1 - #head), '\\n')\n"
                              "        end\n"
                              "        exit()\n"
                              "    end");
}

// Whether `lines` holds, each whole and in this order, the lines made by `line` from 1 to `count`.
template <class Line>
testing::AssertionResult holds_in_order(const std::vector<std::string>& lines, long count,
                                        Line line) {
    long next = 1;
    for (const std::string& got : lines)
        if (next <= count && got == line(next)) ++next;
    if (next > count) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "line " << line(next).substr(0, 40) << " is missing, out of order or cut";
}

// The number in a line "<head>N" of `text`, or -1.
inline long long number_after(const std::string& text, const std::string& head) {
    const std::size_t at = text.find(head);
    return at == std::string::npos ? -1 : std::atoll(text.c_str() + at + head.size());
}
