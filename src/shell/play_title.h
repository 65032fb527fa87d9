// The title screen's play mode: its own sky (fixed at half a day, only its clouds move)
// under the UI context "title_dt", with its frame, opening, closing and the continuation of
// a save slot handed to the script table title_ui. Made once, at the first reset, and kept
// until shut-down. Main thread only.
#pragma once

#include "lua.hpp"
#include "nisk/context.h"
#include "render/sky.h"
#include "shell/play.h"
#include "util/ref.h"

class play_title : public play {
  public:
    play_title() = default;
    ~play_title() override = default;

    void init(lua_State* L) override;
    void open() override;
    void close() override;
    void update(double dt) override;
    bool notice(SDL_Event* event) override;
    void render() override;

    // slot counts from 0; the script hears it counted from 1.
    void continue_saveslot(int slot);

    lua_State* lua_state = nullptr;
    nisk::context ui;
    ref<::sky> sky;
};
