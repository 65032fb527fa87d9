// What the end-to-end tests share to run the real game: whether it can be driven here, the
// packed sample's archives, the shell command that runs a command in a test's folder under a
// private X server, and the lines the game's scripts wrote. Each game has an X server of its
// own, which picks a free display number itself, so games of several tests play side by side;
// CTest bounds how many (the resource "games", tests/game_slots.sh).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "guide_text.h"
#include "support/asset_bytes.h"
#include "support/glob_bytes.h"
#include "support/temp_folder.h"

// Whether the tools that drive a game (xdotool, Xvfb) are installed.
inline bool can_drive() {
    return std::system("command -v xdotool >/dev/null && command -v Xvfb >/dev/null") == 0;
}

// The packed sample game's three archives, copied into `dir`.
inline void copy_sample_archives(const temp_folder& dir) {
    const std::filesystem::path packed = OSSAWAY_RUN_FOLDER;
    for (const char* archive : {"data.glob", "world.glob", "music.glob"})
        std::filesystem::copy_file(packed / archive, dir.path() / archive);
}

// `command` run in `dir` under a private X server, with a per-user folder of the test's own
// (dir/xdg) and silent sound; `environment` holds more NAME=value words for both.
inline std::string under_display(const temp_folder& dir, const std::string& command,
                                 const std::string& environment = "") {
    return "cd '" + dir.path().string() + "' && env XDG_DATA_HOME='" + dir.file("xdg") +
           "' SDL_AUDIODRIVER=dummy " + environment + " '" OSSAWAY_WITH_DISPLAY "' " + command;
}

// The lines the scripts wrote, in order: their say lines, or with "! game: " their WARN lines.
inline std::vector<std::string> game_lines(const std::string& output,
                                           const std::string& head = "- game: ") {
    std::vector<std::string> lines;
    for (const std::string& line : split_lines(output))
        if (line.rfind(head, 0) == 0) lines.push_back(line);
    return lines;
}

// The words that start a command without the rights by which root reads and writes any file,
// when the tests run as root (as CI does), so that a file's mode holds for the game as it does
// for a player; nothing for any other user.
inline std::string as_a_player() {
    return geteuid() == 0 ? "setpriv --inh-caps=-all --bounding-set -dac_override,-dac_read_search "
                          : "";
}

// The sample from its title through the story, skipped, into the explore mode of a new game
// in slot 1, then the steps given. A driven game never waits a fixed time: each step waits for
// the line the game writes when what the next step needs has happened, however slowly it runs.
inline std::vector<std::string> into_explore(const std::vector<std::string>& then) {
    std::vector<std::string> steps = {
        "wait:- game: title open",  "key:Return", "wait:- game: story open",  "key:Return",
        "wait:- game: story shown", "key:Return", "wait:- game: explore open"};
    steps.insert(steps.end(), then.begin(), then.end());
    return steps;
}

// A driver step that closes the game's window by its close box, as a player's click does.
inline const std::string close_box = "closebox:" OSSAWAY_CLOSE_BOX;

// Runs the game in `dir` with the driver's steps, with -skip-starter and -windowed; the exit
// status (the driver's 99 when a step or the game's end took more than a minute) and the
// game's output. `arguments` go to the game after those; `launcher` holds words that start
// the driver, such as as_a_player(). An `output_reader` (a shell command without
// single quotes) reads the game's output through a pipe instead, and `output` is then what the
// reader wrote. `streams` (words without quotes) runs the game with standard streams of its
// making (ossaway_held_streams) or in a process group of its own (setsid).
inline int drive(const temp_folder& dir, const std::vector<std::string>& steps, std::string& output,
                 const std::string& arguments = "", const std::string& launcher = "",
                 const std::string& output_reader = "", const std::string& streams = "") {
    std::string command = under_display(
        dir,
        launcher + "'" OSSAWAY_DRIVER "' '" OSSAWAY_EXECUTABLE "' . -skip-starter -windowed " +
            arguments + " --",
        (output_reader.empty() ? "" : "DRIVE_GAME_READER='" + output_reader + "'") +
            (streams.empty() ? "" : " DRIVE_GAME_STREAMS='" + streams + "'"));
    for (const std::string& step : steps) command += " '" + step + "'";
    const int status = std::system(command.c_str());
    output = dir.read("out.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
}

// A test game's archives in `dir`: `data` as its data archive, and no world or music.
inline void write_data_only_game(const temp_folder& dir, const glob_bytes::archive& data) {
    dir.write("data.glob", data.finish());
    for (const char* empty : {"world.glob", "music.glob"})
        dir.write(empty, glob_bytes::archive().finish());
}

// A test game's start: no UI of its own, and a title that goes straight to the explore mode.
inline void add_start_into_explore(glob_bytes::archive& data) {
    data.add("game/ui_init.lua", "");
    data.add("game/title_ui.lua",
             "title_ui = {} function title_ui.open() end function title_ui.close() end\n"
             "function title_ui.update(dt)\n"
             "    if not started then started = true set_playmode('explore') end\n"
             "end\n");
}

// Registers the font "simple", in which the serious-error pages draw, in a test game's data
// archive: one white square for the letter A.
inline void add_page_font(glob_bytes::archive& data) {
    data.add("data/font/white.png", asset_bytes::png(2, 2, 6, std::vector<uint8_t>(16, 255)));
    data.add("game/ui_init.lua",
             "local square = {bearing_x = 0, bearing_y = 1, texcoord_x = 0, texcoord_y = 0,\n"
             "    size_x = 1, size_y = 1, advance = 1}\n"
             "ui.register_font('simple', {texture = 'data/font/white.png', pixelsize = 0.25,\n"
             "    glyph_65 = square})\n");
}

// The game's trace log in `dir`: every report line the game wrote, each written to the file as
// it came. Standard output passes the same lines on through a writer of its own, whose wait at
// the end a quit signal cuts short and a kill cuts off, so a test that ends a game that way reads
// what the game said here. A script's own writes (`print`, the sample's "- game: " lines) are on
// standard output only.
inline std::string game_trace(const temp_folder& dir) {
    return dir.read("xdg/Ossaway/2002/trace.txt");
}

// What a run of the game without a display gave: its exit status and its output.
struct run_result {
    int exit_code;
    std::string output;
};

// Runs ossaway with the arguments inside the folder; the per-user folder goes under it too,
// unless `environment` says where it goes. `launcher` holds words that start the executable,
// such as as_a_player().
inline run_result run_ossaway(const temp_folder& dir, const std::string& arguments,
                              std::string environment = "", const std::string& launcher = "") {
    if (environment.empty()) environment = "XDG_DATA_HOME='" + dir.file("xdg") + "'";
    std::string command = "cd '" + dir.path().string() + "' && env " + environment +
                          " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + launcher +
                          "'" OSSAWAY_EXECUTABLE "' " + arguments + " > out.txt 2>&1";
    int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1000, dir.read("out.txt")};
}
