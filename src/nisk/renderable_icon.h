// The "icon" UI renderable: one texture as a quad over its owner's rectangle, with a fade,
// an optional blink that plays a sound when the icon reappears, a fixed pixel size, a half
// or tall mode that shows the texture's left half, and a mode that follows the mouse.
// A texture that failed to load draws nothing and measures (0, 0, 0).
#pragma once

#include "nisk/renderable.h"
#include "nisk/sound.h"
#include "util/texture.h"

namespace nisk {

class renderable_icon : public renderable {
  public:
    void lua_init(lua_State* L) override;
    void control(const std::map<std::string, std::string>& m) override;
    void update(double dt) override;
    void render() override;
    vecco<double, 3> compute_size() override;

    ref<texture> icon_texture;
    vecco<double, 3> offset;
    bool fixed_size_flag = false;
    int icon_mode = 0;  // 0 none, 1 half, 2 tall
    double alpha = 1.0;
    double alpha_rate = 0;
    double blink_time = 0;
    double blink_timer = 0;
    bool blink_hidden = false;
    ref<sound> blink_sound;
    bool track_mouse_flag = false;

  private:
    bool has_texture() const { return icon_texture && icon_texture->gl_name >= 0; }
};

// The fade shared by the icon and text kinds: alpha moves by rate per second and stops at
// 0 or 1; a NaN from a control text counts as 0.
double fade_alpha(double alpha, double rate, double dt);

// One quad from (x, y) to (x + w, y + h) at depth 0, wound bottom-left, bottom-right,
// top-right, top-left, with texture rows from 0 at the top to t_bottom at the bottom.
void draw_desktop_quad(double x, double y, double w, double h, double s_right, double t_bottom);

}  // namespace nisk
