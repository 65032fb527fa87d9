// A test game of the title alone, for the tests of what the game writes to its standard streams:
// its update runs the test's Lua, and the lines it writes carry numbers the test reads back.
#pragma once

#include <cstdlib>
#include <string>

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

// The title game whose second update writes 20 lines of 100 KB ("- game: N www..."), 2 MB that a
// slow reader takes seconds to read, and then ends.
inline void write_title_game_ending_behind_2_mb(const temp_folder& dir) {
    write_title_game(
        dir,
        "    if update == 2 then\n"
        "        for n = 1, 20 do io.write('- game: ', n, ' ', string.rep('w', 99990), "
        "'\\n') end\n"
        "        exit()\n"
        "    end");
}

// The number in a line "<head>N" of `text`, or -1.
inline long long number_after(const std::string& text, const std::string& head) {
    const std::size_t at = text.find(head);
    return at == std::string::npos ? -1 : std::atoll(text.c_str() + at + head.size());
}
