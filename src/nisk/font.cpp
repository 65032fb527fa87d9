/*
 * Loads bitmap fonts from Lua description tables, measures and draws their text, and keeps a
 * registry of fonts by name. init reads the texture, pixelsize and up to 256 glyph records.
 * glyph_quad turns one glyph into four corners scaled by pixelsize. draw_glyphs collects those
 * corners in a fixed stack buffer and flushes it through draw_quad_corners. Registering a font
 * also installs the lookup through which text faces find fonts by name.
 */
#include "nisk/font.h"

#include <GL/glew.h>

#include <array>
#include <cmath>
#include <span>

#include "nisk/font_face.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/luahelp.h"

namespace nisk {

std::map<std::string, ref<font>> registered_fonts;

void font::init(lua_State* L) {
    const std::string texture_name = luahelp_table_getstring(L, "texture", "");
    if (loader) texture = loader->load_texture(texture_name, false);
    // With no texture, or one with a negative GL name, the handle is emptied and reading stops
    // before pixelsize and glyphs, so the font is never drawable.
    if (!texture || texture->gl_name < 0) {
        texture.clear();
        log_report('*', "font init fatal: couldn't load texture ``", texture_name, "''");
        return;
    }
    pixelsize = luahelp_table_getnumber(L, "pixelsize", 0);
    // The glyph lookups below push a key and read the table at -2, so they need the description
    // table on top here.
    if (!lua_istable(L, -1)) return;
    // Codes are looked up under the keys glyph_0 to glyph_255. A missing or non-table entry leaves
    // that code without a glyph, and each pushed value is popped, so the stack ends as it began.
    for (int code = 0; code < 256; ++code) {
        lua_pushstring(L, ("glyph_" + std::to_string(code)).c_str());
        lua_rawget(L, -2);
        if (lua_istable(L, -1)) {
            glyph g;
            g.bearing = luahelp_table_getrloc(L, "bearing", vecco<double, 2>());
            g.texcoord = luahelp_table_getrloc(L, "texcoord", vecco<double, 2>());
            g.size = luahelp_table_getrloc(L, "size", vecco<double, 2>());
            // The texture extent copies the size, so the same numbers span the texture and, times
            // pixelsize, the screen.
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
    // Advances are in glyph units and pixelsize turns them into pixels; a code with no glyph
    // advances by 0.
    return g ? g->advance * pixelsize : 0.0;
}

double font::get_length(const vecco<double, 3>& scale, const std::string& text) const {
    double length = 0;
    // Each byte counts as a code 0..255 whether char is signed or not. For example, scale 2,
    // pixelsize 10 and advance 0.5 add 10 per byte.
    for (unsigned char byte : text) length += scale[0] * get_advance(byte);
    return length;
}

bool font::drawable() const {
    // A NaN or infinite pixelsize makes the font undrawable, just as 0 does.
    return texture && texture->gl_name >= 0 && pixelsize != 0 && std::isfinite(pixelsize);
}

bool font::glyph_quad(const vecco<double, 3>& position, const vecco<double, 3>& scale, int code,
                      bool italic, quad_corner* out) const {
    const glyph* g = find(code);
    if (!g) return false;
    const double p = pixelsize;
    const double a = g->bearing[0] * scale[0] * p;
    const double b = g->bearing[1] * scale[1] * p;
    const double w = g->size[0] * scale[0] * p;
    const double h = g->size[1] * scale[1] * p;
    const double left = g->texcoord[0];
    const double right = g->texcoord[0] + g->texsize[0];
    const double top = g->texcoord[1];
    const double bottom = g->texcoord[1] + g->texsize[1];
    // Italic shears by an eighth of the height: corners at y - b + h shift by -h/8 and those at y
    // - b by +h/8. A glyph 16 high therefore leans 4 across its height.
    const double s = italic ? -h * 0.125 : 0.0;
    const double x = position[0], y = position[1], z = position[2];
    const auto corner = [&](double u, double v, double cx, double cy) {
        *out++ = {{static_cast<float>(u), static_cast<float>(v)},
                  {},
                  {static_cast<float>(cx), static_cast<float>(cy), static_cast<float>(z)}};
    };
    // Corners run (left, bottom), (right, bottom), (right, top), (left, top) in texture terms,
    // with the glyph's top edge at y - bearing and the pen's z on every corner.
    corner(left, bottom, x + a + s, y - b + h);
    corner(right, bottom, x + a + w + s, y - b + h);
    corner(right, top, x + a + w - s, y - b);
    corner(left, top, x + a - s, y - b);
    return true;
}

namespace {

// Glyphs gathered per draw call: their corners sit on the stack, so drawing allocates
// nothing; a longer string takes one call per this many glyphs.
constexpr std::size_t glyphs_per_call = 64;

}  // namespace

template <typename Codes>
void font::draw_glyphs(const vecco<double, 3>& position, const vecco<double, 3>& scale,
                       const Codes& codes, bool italic) const {
    if (!drawable()) return;
    glBindTexture(GL_TEXTURE_2D, texture->gl_name);
    glEnable(GL_TEXTURE_2D);
    // Room for glyphs_per_call quads of four corners each; codes without a glyph add no corners.
    quad_corner corners[4 * glyphs_per_call];
    std::size_t used = 0;
    float last_uv[2] = {0, 0};
    bool drew = false;
    const auto draw = [&] {
        if (used == 0) return;
        draw_quad_corners(corners, used, {.uv = true});
        // Keeps the batch's final texture coordinate so it can be made current after the last
        // flush.
        last_uv[0] = corners[used - 1].uv[0];
        last_uv[1] = corners[used - 1].uv[1];
        drew = true;
        used = 0;
    };
    vecco<double, 3> pen = position;
    for (const int code : codes) {
        if (glyph_quad(pen, scale, code, italic, corners + used)) used += 4;
        // A full buffer is flushed before the next glyph would write past its end.
        if (used == 4 * glyphs_per_call) draw();
        pen[0] += scale[0] * get_advance(code);
    }
    draw();
    // Skipped when nothing was drawn, which leaves the current texture coordinate untouched.
    if (drew) glTexCoord2fv(last_uv);
    glDisable(GL_TEXTURE_2D);
}

void font::render_char(const vecco<double, 3>& position, const vecco<double, 3>& scale, int code,
                       bool italic) const {
    // A one-element array lets a single code share the batching path.
    draw_glyphs(position, scale, std::array<int, 1>{code}, italic);
}

void font::render_string(const vecco<double, 3>& position, const vecco<double, 3>& scale,
                         const std::string& text, bool italic) const {
    // Viewing the bytes as unsigned keeps codes above 127 positive, matching the glyph_N keys.
    const std::span bytes(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    draw_glyphs(position, scale, bytes, italic);
}

void font::clear() {
    glyphs.clear();
    texture.clear();
}

void register_font(const std::string& name, lua_State* L) {
    // The font is stored even when init failed, so a later lookup finds an undrawable font rather
    // than none.
    ref<font> made = mkref(new font);
    made->init(L);
    registered_fonts[name] = made;
    // Installed again on every registration. The lookup goes through the registry, so it also sees
    // fonts registered later.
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
