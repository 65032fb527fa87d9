// Fixture for the play modes: the shell fixture's Lua state and loose-file loader with
// the mode scripts title_ui, story, explore_ui and explore written as small recorders that
// append one word per callback to the global list `calls`. Deletes the modes and any
// world when a test ends.
#pragma once

#include <string>

#include "shell_fixture.h"

class play_modes_fixture : public shell_fixture {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The recorded callbacks joined by blanks, then emptied.
    std::string take_calls();
    // A world whose current area "meadow" (49 x 49) is open; cur_world points to it.
    void make_world();
};
