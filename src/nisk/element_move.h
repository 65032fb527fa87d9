// The "move" element: sets its own hang offset each update, either to the mouse position
// (at a depth of its own) or to where the last "move" control put it. Draws nothing,
// consumes nothing and runs no base update.
#pragma once

#include "nisk/element.h"

namespace nisk {

class element_move : public element {
  public:
    void lua_init(lua_State* L) override;
    void update(double dt) override;
    void control(const std::map<std::string, std::string>& m) override;

    vecco<double, 3> move_offset;
    bool chase_mouse_flag = false;
    double mouse_offset_z = 0;
    bool offset_z_flag = false;
    double offset_z = 0;
};

}  // namespace nisk
