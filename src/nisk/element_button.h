// The "button" element: shows its up, over or down picture, plays a sound when the mouse
// enters it and when it is clicked, and calls the script function "pressed" on a left
// click over it or on the release of one of its two shortcut keys.
#pragma once

#include "nisk/element.h"
#include "nisk/renderable.h"
#include "nisk/sound.h"

namespace nisk {

class element_button : public element {
  public:
    void lua_init(lua_State* L) override;
    void update(double dt) override;
    bool notice(const event& e) override;
    void render() override;

    bool auto_size = false;
    ref<renderable> up_renderable;
    ref<renderable> down_renderable;
    ref<renderable> over_renderable;
    ref<sound> over_sound;
    ref<sound> pressed_sound;
    bool mouse_pressed = false;
    bool key_pressed = false;
    bool shortcut_key_set = false;
    int shortcut_key = 0;
    bool shortcut_key1_set = false;
    int shortcut_key1 = 0;

  private:
    bool is_shortcut(int key) const;
};

}  // namespace nisk
