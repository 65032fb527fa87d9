// A play mode: the frame loop hands it the frame's update, drawing and input; mode
// switching opens and closes it. The build mode is this bare base, whose operations do
// nothing. Every mode object counts under "play" in the leak tracer. Main thread only.
#pragma once

#include "SDL.h"
#include "audio/sstate.h"
#include "lua.hpp"
#include "util/tracer.h"
#include "util/vecco.h"

class play {
  public:
    play() = default;
    virtual ~play() = default;
    play(const play&) = delete;
    play& operator=(const play&) = delete;

    virtual void init(lua_State* /*L*/) {}
    virtual void open() {}
    virtual void close() {}
    virtual void update(double /*dt*/) {}
    // True when the mode used the event.
    virtual bool notice(SDL_Event* /*event*/) { return false; }
    virtual void render() {}

  private:
    TRACER_STRUCT(play);
};
