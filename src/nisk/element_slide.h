// The "slide" element: a panel that moves its hang offset between the in position (no
// slide) and its out position at 1850 desktop units per second. It starts out and slides in
// unless a control says "out"; away from the in position it and everything hung on it are
// inactive, and while it is out it stands 10 units in front. It runs no base update.
#pragma once

#include "nisk/element.h"

namespace nisk {

class element_slide : public element {
  public:
    void lua_init(lua_State* L) override;
    void update(double dt) override;
    void control(const std::map<std::string, std::string>& m) override;

    static constexpr double speed = 1850;

    vecco<double, 3> out_offset;
    vecco<double, 3> slide_offset;
    vecco<double, 3> base_offset;
    bool out = false;
};

}  // namespace nisk
