// The "box" UI renderable: fills its owner's rectangle with a colour given per corner
// (0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left), blended. Any size is drawn as it
// is: a zero width or height covers no pixel, a negative one spans left or up from the owner's
// position, and neither is reported. A rectangle with an edge at no finite place (a size of
// NaN or infinity) draws nothing.
#pragma once

#include "nisk/renderable.h"

namespace nisk {

class renderable_box : public renderable {
  public:
    void lua_init(lua_State* L) override;
    void render() override;

    vecco<float, 4> corner_colors[4];
};

}  // namespace nisk
