// The "entrybox" element: a short line of typed text (letters, digits and, unless refused,
// blanks) with a blinking block cursor after it; backspace deletes, return calls the
// script's "enter". The text never grows past max_length bytes nor as wide as the box, and
// is mirrored into the field "text" of the element's script table after every change.
#pragma once

#include <string>

#include "nisk/element.h"
#include "nisk/font.h"

namespace nisk {

class element_entrybox : public element {
  public:
    void lua_init(lua_State* L) override;
    void update(double dt) override;
    bool notice(const event& e) override;
    void render() override;
    void control(const std::map<std::string, std::string>& m) override;

    // Sets field "text" of the element's script table to text.
    void update_text();

    ref<nisk::font> font;
    vecco<float, 4> color;
    vecco<double, 3> text_scale;
    std::string text;
    int max_length = 0;
    double blink_timer = 0;
    bool cursor_visible = false;
    bool no_spaces = false;

  private:
    double text_length() const;
};

}  // namespace nisk
