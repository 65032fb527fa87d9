// The "dragarea" element: an invisible area that tells its script about left presses over
// it ("clickdown"), left releases anywhere ("clickup") and the release of Escape
// ("key_escape"); with its filter flag it swallows every event while the mouse is over it.
#pragma once

#include "nisk/element.h"

namespace nisk {

class element_dragarea : public element {
  public:
    void lua_init(lua_State* L) override;
    void update(double dt) override;
    bool notice(const event& e) override;

    bool filter_flag = false;
};

}  // namespace nisk
