// The "sprite" UI renderable: a game renderable shown inside its owner's square, fitted to
// the smaller side and turned to one of six fixed views; either the renderable of a named
// sprite of an open area (held through a handle, so the sprite outlives its area's close
// while it is shown) or a raw renderable built for the UI alone and never updated. It draws
// with the render state the play mode lends it (view_state), else with a default one.
#pragma once

#include "nisk/renderable.h"

class renderable;
class rstate;
class sprite;

namespace nisk {

class renderable_sprite : public renderable {
  public:
    renderable_sprite();
    ~renderable_sprite() override;

    void lua_init(lua_State* L) override;
    void render() override;

    // The model's orientation for view_type and its fitting length m for the extent;
    // 1 (no fitting) for other view types. Multiplies onto the current GL matrix.
    static double orient(int view_type, const vecco<double, 3>& extent);

    ref<sprite> shown_sprite;
    bool raw_flag = false;
    ref<::renderable> raw_renderable;
    int view_type = 0;

    // The explore mode's render state while it exists; the shell sets and clears it.
    static rstate* view_state;
};

}  // namespace nisk
