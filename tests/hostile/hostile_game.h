// The game as the hostile run plays it: the real start-up's pieces without the archives,
// the options and the setup dialog. A temporary folder is the working folder (loose files)
// and the per-user folder; it holds a picture, a sound, the script libraries and the mode
// scripts, which hand every callback to the hostile script. One window under the X11 driver
// (Xvfb in tests), the audio device on SDL's dummy driver, the play modes and a world, driven
// frame by frame through the frame loop's own run_frame.
#pragma once

#include <cstdint>
#include <string>

#include "lua.hpp"
#include "support/temp_folder.h"
#include "util/rngen.h"
#include "shell/frame_loop.h"

class hostile_game {
  public:
    // Opens everything and runs the hostile script at script_path; an empty text on
    // success, otherwise what failed.
    std::string open(const std::string& script_path, std::uint32_t seed);
    // Shut-down in the game's own order.
    void close();

    // One frame of the frame loop; a quit or I/O failure the scripts caused is let go.
    void frame();

    lua_State* L = nullptr;

  private:
    void write_game_files();
    void publish_lists();

    temp_folder folder;
    std::string old_working_folder;
    screenshot_timer timer;
    rngen generator;
};
