// The "text" UI renderable: one line of text on the bottom edge of its owner's rectangle,
// aligned left, centre or right, in a colour with an optional black drop shadow, with an
// alpha that controls can fade. Holds its font through a handle, so the font stays alive
// when its name is registered again.
#pragma once

#include <string>

#include "nisk/font.h"
#include "nisk/renderable.h"

namespace nisk {

class renderable_text : public renderable {
  public:
    void lua_init(lua_State* L) override;
    void control(const std::map<std::string, std::string>& m) override;
    void update(double dt) override;
    void render() override;
    vecco<double, 3> compute_size() override;

    ref<nisk::font> font;
    vecco<double, 3> offset;
    vecco<double, 3> scale;
    int align = 0;  // 0 left, 1 centre, 2 right
    vecco<float, 4> color;
    std::string text;
    bool shadow = false;
    double alpha = 1.0;
    double alpha_rate = 0;
};

}  // namespace nisk
