/*
 * Looks up a font by name at init and draws the string in every pass but picking, with the font's
 * own routine, inside a pushed matrix so the turns don't leak.
 */
#include "renderables/renderable_text.h"

#include <GL/glew.h>

#include "render/renderpass.h"
#include "render/rstate.h"
#include "util/log.h"
#include "util/luahelp.h"

renderable_text::renderable_text() : scale(1, 1, 1) {}

void renderable_text::lua_init(lua_State* L) {
    const std::string font_name = luahelp_table_getstring(L, "font", "pixel");
    font = find_text_face(font_name);
    if (!font)
        log_report('!', "renderable text lua init warning: can't get font ``", font_name, "''");
    text = luahelp_table_getstring(L, "text", "");
    scale = luahelp_table_getrpos(L, "scale", vecco<double, 3>(1, 1, 1));
    offset = luahelp_table_getrpos(L, "offset", vecco<double, 3>(0, 0, 0));
    upright_flag = luahelp_table_getboolean(L, "upright_flag", false);
}

void renderable_text::update(particle*, double) {}

void renderable_text::render(particle*, rstate& rs) {
    if (rs.cur_pass == pass_pick || !font) return;
    const double length = font->get_length(scale, text);
    // The pen starts half the string's length to the left and scale[1] down in y, centring the
    // text on the turned frame's origin.
    const vecco<double, 3> pen(-length / 2, -scale[1], 0);
    glPushMatrix();
    glTranslated(offset[0], offset[1], offset[2]);
    // The turns are -90 degrees about y when upright, then -90 about z, applied after the offset,
    // so the offset is in the unturned frame.
    if (upright_flag) glRotated(-90, 0, 1, 0);
    glRotated(-90, 0, 0, 1);
    glEnable(GL_BLEND);
    // Colour material, so that under lighting the glyphs are white whatever material the
    // drawer before left.
    glEnable(GL_COLOR_MATERIAL);
    glColor4f(1, 1, 1, 1);
    font->render_string(pen, scale, text);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_BLEND);
    glPopMatrix();
}

void renderable_text::compute_bounding_box(vecco<double, 3>&, vecco<double, 3>&) {}
