/*
 * Reads font, placement, alignment, colour, text and shadow flag from a Lua description. update
 * runs the shared fade and copies alpha into the colour's fourth component, which render uses for
 * the main string, while the shadow takes alpha directly. The width used for alignment and for
 * compute_size comes from the font's get_length at the current scale.
 */
#include "nisk/renderable_text.h"

#include <GL/glew.h>

#include "nisk/element.h"
#include "nisk/renderable_icon.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/maphelp.h"

namespace nisk {

void renderable_text::lua_init(lua_State* L) {
    const std::string font_name = luahelp_table_getstring(L, "font", "");
    // A missing font is only logged. render and compute_size check for it.
    font = get_font_ref(font_name);
    if (!font)
        log_report('!', "renderable text lua init warning: can't get font ``", font_name, "''");
    offset = luahelp_table_getrpos(L, "offset", vecco<double, 3>());
    scale = luahelp_table_getrpos(L, "scale", vecco<double, 3>(32, 32, 0));
    const std::string align_word = luahelp_table_getstring(L, "align", "left");
    if (align_word == "left") {
        align = 0;
    } else if (align_word == "center") {
        align = 1;
    } else if (align_word == "right") {
        align = 2;
    } else {
        align = 0;
        log_report('!', "renderable text lua init warning: unknown align mode ``", align_word,
                   "'', will default to left");
    }
    color = luahelp_table_getfcolor(L, "color", vecco<float, 4>(1, 1, 1, 1));
    text = luahelp_table_getstring(L, "text", "");
    shadow = luahelp_table_getboolean(L, "shadow_flag", false);
    alpha = 1.0;
    alpha_rate = 0;
}

void renderable_text::control(const std::map<std::string, std::string>& m) {
    // A control without "alpha" sets alpha to 0, while a missing "alpha_rate" keeps the current
    // rate.
    alpha = maphelp_get_double(m, "alpha", 0);
    alpha_rate = maphelp_get_double(m, "alpha_rate", alpha_rate);
}

void renderable_text::update(double dt) {
    alpha = fade_alpha(alpha, alpha_rate, dt);
    // Every update overwrites the colour's alpha, so the alpha given in the description lasts only
    // until the first update.
    color[3] = static_cast<float>(alpha);
}

void renderable_text::render() {
    if (!font || !owner) return;
    const double w = font->get_length(scale, text);
    vecco<double, 3> pen(owner->pos[0] + offset[0], owner->pos[1] + offset[1], 0);
    // With an owner 200 wide and text 80 wide, centring adds 60 and right alignment adds 120.
    if (align == 1) pen[0] += 0.5 * owner->size[0] - 0.5 * w;
    if (align == 2) pen[0] += owner->size[0] - w;
    // The pen sits on the owner's bottom edge.
    pen[1] += owner->size[1];
    glEnable(GL_BLEND);
    if (shadow) {
        glColor4d(0, 0, 0, alpha);
        // The shadow is drawn first, one unit right and one unit down in y, so the main string
        // covers it.
        font->render_string(pen + vecco<double, 3>(1, 1, 0), scale, text, false);
    }
    glColor4f(color[0], color[1], color[2], color[3]);
    font->render_string(pen, scale, text, false);
    // Resets the colour to opaque white for whatever draws next.
    glColor4f(1, 1, 1, 1);
    glDisable(GL_BLEND);
}

vecco<double, 3> renderable_text::compute_size() {
    if (!font) return vecco<double, 3>();
    return vecco<double, 3>(font->get_length(scale, text), scale[1], 0);
}

}  // namespace nisk
