#include "nisk/font.h"

#include <GL/glew.h>

#include <cmath>

#include "nisk/font_face.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/luahelp.h"

namespace nisk {

std::map<std::string, ref<font>> registered_fonts;

void font::init(lua_State* L) {
    const std::string texture_name = luahelp_table_getstring(L, "texture", "");
    if (loader) texture = loader->load_texture(texture_name, false);
    if (!texture || texture->gl_name < 0) {
        texture.clear();
        log_report('*', "font init fatal: couldn't load texture ``", texture_name, "''");
        return;
    }
    pixelsize = luahelp_table_getnumber(L, "pixelsize", 0);
    if (!lua_istable(L, -1)) return;
    for (int code = 0; code < 256; ++code) {
        lua_pushstring(L, ("glyph_" + std::to_string(code)).c_str());
        lua_rawget(L, -2);
        if (lua_istable(L, -1)) {
            glyph g;
            g.bearing = luahelp_table_getrloc(L, "bearing", vecco<double, 2>());
            g.texcoord = luahelp_table_getrloc(L, "texcoord", vecco<double, 2>());
            g.size = luahelp_table_getrloc(L, "size", vecco<double, 2>());
            g.texsize = g.size;
            g.advance = luahelp_table_getnumber(L, "advance", 0);
            glyphs[code] = g;
        }
        lua_pop(L, 1);
    }
}

const font::glyph* font::find(int code) const {
    const auto found = glyphs.find(code);
    return found == glyphs.end() ? nullptr : &found->second;
}

double font::get_advance(int code) const {
    const glyph* g = find(code);
    return g ? g->advance * pixelsize : 0.0;
}

double font::get_length(const vecco<double, 3>& scale, const std::string& text) const {
    double length = 0;
    for (unsigned char byte : text) length += scale[0] * get_advance(byte);
    return length;
}

bool font::drawable() const {
    return texture && texture->gl_name >= 0 && pixelsize != 0 && std::isfinite(pixelsize);
}

void font::render_char_quad(const vecco<double, 3>& position, const vecco<double, 3>& scale,
                            int code, bool italic) const {
    const glyph* g = find(code);
    if (!g) return;
    const double p = pixelsize;
    const double a = g->bearing[0] * scale[0] * p;
    const double b = g->bearing[1] * scale[1] * p;
    const double w = g->size[0] * scale[0] * p;
    const double h = g->size[1] * scale[1] * p;
    const double left = g->texcoord[0];
    const double right = g->texcoord[0] + g->texsize[0];
    const double top = g->texcoord[1];
    const double bottom = g->texcoord[1] + g->texsize[1];
    const double s = italic ? -h * 0.125 : 0.0;
    const double x = position[0], y = position[1], z = position[2];
    glTexCoord2d(left, bottom);
    glVertex3d(x + a + s, y - b + h, z);
    glTexCoord2d(right, bottom);
    glVertex3d(x + a + w + s, y - b + h, z);
    glTexCoord2d(right, top);
    glVertex3d(x + a + w - s, y - b, z);
    glTexCoord2d(left, top);
    glVertex3d(x + a - s, y - b, z);
}

void font::render_char(const vecco<double, 3>& position, const vecco<double, 3>& scale, int code,
                       bool italic) const {
    if (!drawable()) return;
    glBindTexture(GL_TEXTURE_2D, texture->gl_name);
    glEnable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    render_char_quad(position, scale, code, italic);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

void font::render_string(const vecco<double, 3>& position, const vecco<double, 3>& scale,
                         const std::string& text, bool italic) const {
    if (!drawable()) return;
    glBindTexture(GL_TEXTURE_2D, texture->gl_name);
    glEnable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    vecco<double, 3> pen = position;
    for (unsigned char byte : text) {
        render_char_quad(pen, scale, byte, italic);
        pen[0] += scale[0] * get_advance(byte);
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

void font::clear() {
    glyphs.clear();
    texture.clear();
}

void register_font(const std::string& name, lua_State* L) {
    ref<font> made = mkref(new font);
    made->init(L);
    registered_fonts[name] = made;
    set_text_face_lookup(&find_font_face);
}

font* get_font(const std::string& name) {
    return get_font_ref(name).get();
}

ref<font> get_font_ref(const std::string& name) {
    const auto found = registered_fonts.find(name);
    return found == registered_fonts.end() ? ref<font>() : found->second;
}

void clear_fonts() {
    registered_fonts.clear();
}

}  // namespace nisk
