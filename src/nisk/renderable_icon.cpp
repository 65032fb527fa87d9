/*
 * Builds an icon from its Lua description. Each frame, update moves alpha by alpha_rate and runs
 * the blink timer. render then draws the texture as one blended quad, placing it from the owner's
 * position and applying offset, mouse tracking, fixed size and mode in that order. control sets
 * the fade from text keys, and the fade_alpha and draw_desktop_quad helpers are shared with other
 * kinds.
 */
#include "nisk/renderable_icon.h"

#include <GL/glew.h>

#include "nisk/element.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/maphelp.h"

namespace nisk {

double fade_alpha(double alpha, double rate, double dt) {
    alpha += dt * rate;
    if (alpha > 1) return 1;
    // The negated test also turns NaN into 0. For example, alpha 0.9 with rate 0.5 and dt 0.4
    // reaches 1.1 and is clamped to 1.
    if (!(alpha >= 0)) return 0;
    return alpha;
}

void draw_desktop_quad(double x, double y, double w, double h, double s_right, double t_bottom) {
    glBegin(GL_QUADS);
    glTexCoord2d(0, t_bottom);
    glVertex3d(x, y + h, 0);
    glTexCoord2d(s_right, t_bottom);
    glVertex3d(x + w, y + h, 0);
    glTexCoord2d(s_right, 0);
    glVertex3d(x + w, y, 0);
    glTexCoord2d(0, 0);
    glVertex3d(x, y, 0);
    glEnd();
}

void renderable_icon::lua_init(lua_State* L) {
    const std::string texture_name = luahelp_table_getstring(L, "icon_texture", "");
    // Without a loader the handle stays empty, and has_texture then makes render and compute_size
    // do nothing.
    icon_texture = loader ? loader->load_texture(texture_name, true) : ref<texture>();
    offset = luahelp_table_getrpos(L, "offset", vecco<double, 3>());
    fixed_size_flag = luahelp_table_getboolean(L, "fixed_size_flag", false);
    blink_time = luahelp_table_getnumber(L, "blink_time", 0);
    blink_sound = generate_sound_from_table(L, "blink_sound");
    track_mouse_flag = luahelp_table_getboolean(L, "track_mouse_flag", false);
    const std::string mode = luahelp_table_getstring(L, "icon_mode", "");
    if (mode == "half") {
        icon_mode = 1;
    } else if (mode == "tall") {
        icon_mode = 2;
    } else {
        icon_mode = 0;
        if (!mode.empty())
            log_report('!', "renderable icon warning: unknown icon mode ``", mode,
                       "''; will default to none");
    }
    alpha = 1.0;
    alpha_rate = 0;
    // The timer starts full, so the first toggle comes one blink_time after init.
    blink_timer = blink_time;
    blink_hidden = false;
}

void renderable_icon::control(const std::map<std::string, std::string>& m) {
    // A control without "alpha" sets alpha to 0, while a missing "alpha_rate" keeps the current
    // rate.
    alpha = maphelp_get_double(m, "alpha", 0);
    alpha_rate = maphelp_get_double(m, "alpha_rate", alpha_rate);
}

void renderable_icon::update(double dt) {
    alpha = fade_alpha(alpha, alpha_rate, dt);
    // A zero, negative or NaN blink_time turns blinking off, but the fade above still runs.
    if (!(blink_time > 0)) return;
    blink_timer -= dt;
    // There is at most one toggle per update. With blink_time 0.5 and dt 1.2 the icon toggles once
    // and the timer restarts at 0.5, so the overshoot is dropped.
    if (blink_timer < 0) {
        blink_hidden = !blink_hidden;
        blink_timer = blink_time;
        // The sound plays only when the icon becomes visible again.
        if (!blink_hidden && blink_sound) blink_sound->play();
    }
}

void renderable_icon::render() {
    if (!owner || blink_hidden || !has_texture()) return;
    glColor4d(1, 1, 1, alpha);
    double px = owner->pos[0] + offset[0];
    double py = owner->pos[1] + offset[1];
    double sx = owner->size[0];
    double sy = owner->size[1];
    if (track_mouse_flag) {
        const vecco<double, 3> mouse = owner->get_context_mousepos();
        // Centres the owner's size on the mouse, replacing both the position and the offset.
        px = mouse[0] - owner->size[0] / 2;
        py = mouse[1] - owner->size[1] / 2;
    }
    if (fixed_size_flag) {
        sx = icon_texture->orig_size[0];
        sy = icon_texture->orig_size[1];
        // Keeps the texture's own size centred on the owner's rectangle. An owner 64 wide with a
        // 32-wide texture gives px += 16.
        px -= (sx - owner->size[0]) * 0.5;
        py -= (sy - owner->size[1]) * 0.5;
    }
    // A 64-wide quad becomes 32 wide, starting 16 in, so it stays centred where the full quad was.
    if (icon_mode == 2) {
        px += sx / 4;
        sx /= 2;
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(icon_texture->gl_name));
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    // Every mode except none samples s from 0 to 0.5.
    draw_desktop_quad(px, py, sx, sy, icon_mode == 0 ? 1.0 : 0.5, 1.0);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
}

vecco<double, 3> renderable_icon::compute_size() {
    if (!has_texture()) return vecco<double, 3>();
    return vecco<double, 3>(icon_texture->orig_size[0], icon_texture->orig_size[1], 0);
}

}  // namespace nisk
