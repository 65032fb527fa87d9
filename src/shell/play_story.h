// The story scenes' play mode: the script table story drives the UI context "story_dt"
// over a cleared background, optionally with the world's sky, and one optional lens effect
// drawn over everything, the UI included. Made anew at every reset. The game's functions
// change the sky flag and the lens effect directly. Main thread only.
#pragma once

#include "lua.hpp"
#include "nisk/context.h"
#include "render/lenseffect.h"
#include "shell/play.h"
#include "util/ref.h"

class play_story : public play {
  public:
    play_story() = default;
    ~play_story() override = default;

    void init(lua_State* L) override;
    void open() override;
    void close() override;
    void update(double dt) override;
    bool notice(SDL_Event* event) override;
    void render() override;

    lua_State* lua_state = nullptr;
    nisk::context ui;
    bool show_sky_flag = false;
    ref<::lenseffect> lenseffect;
};
