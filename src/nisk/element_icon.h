// The "icon" element: shows one UI renderable, forwards its control tables to it, sizes
// itself to it when asked, and calls the script's "clicked" on a left click over it when it
// is clickable. Without a renderable it does nothing at all, not even the base update.
#pragma once

#include "nisk/element.h"
#include "nisk/renderable.h"

namespace nisk {

class element_icon : public element {
  public:
    void lua_init(lua_State* L) override;
    void update(double dt) override;
    bool notice(const event& e) override;
    void render() override;
    void control(const std::map<std::string, std::string>& m) override;

    bool auto_size = false;
    bool clickable = false;
    ref<nisk::renderable> renderable;
};

}  // namespace nisk
