// The "box" UI renderable: fills its owner's rectangle with a colour given per corner
// (0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left), blended. An owner of zero or
// negative width or height is refused once with an error line and nothing is drawn.
#pragma once

#include "nisk/renderable.h"

namespace nisk {

class renderable_box : public renderable {
  public:
    void lua_init(lua_State* L) override;
    void render() override;

    vecco<float, 4> corner_colors[4];

  private:
    bool size_reported = false;
};

}  // namespace nisk
