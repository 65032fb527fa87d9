// Bitmap fonts described by Lua tables: one texture and a glyph record per byte code.
// The registry's handles own the fonts; drawers keep a ref<font> (get_font_ref), so a
// name registered again never leaves them pointing at a freed font. Text is one glyph
// per byte on a baseline; callers set colour and blending. Main thread, GL context current.
#pragma once

#include <map>
#include <string>

#include "lua.hpp"
#include "render/quad_corners.h"
#include "util/ref.h"
#include "util/texture.h"
#include "util/vecco.h"

namespace nisk {

class font {
  public:
    struct glyph {
        vecco<double, 2> bearing;
        vecco<double, 2> texcoord;
        vecco<double, 2> texsize;
        vecco<double, 2> size;
        double advance = 0;
    };

    font() = default;
    virtual ~font() = default;
    font(const font&) = delete;
    font& operator=(const font&) = delete;

    // Fills the font from the table on top of the stack; the stack is left as found.
    void init(lua_State* L);
    double get_advance(int code) const;
    double get_length(const vecco<double, 3>& scale, const std::string& text) const;
    // The four corners of the glyph's quad at the pen into `out`; false, and nothing
    // written, when the code has no glyph.
    bool glyph_quad(const vecco<double, 3>& position, const vecco<double, 3>& scale, int code,
                    bool italic, quad_corner* out) const;
    // Both draw from arrays with the texture bound and 2-D texturing on, which they turn
    // off again; the last corner's texture coordinate stays current, as if given by hand.
    void render_char(const vecco<double, 3>& position, const vecco<double, 3>& scale, int code,
                     bool italic) const;
    void render_string(const vecco<double, 3>& position, const vecco<double, 3>& scale,
                       const std::string& text, bool italic) const;
    void clear();
    // False without a texture or with a glyph scale of 0: such a font draws nothing, and
    // whoever divides by its line height checks this first.
    bool drawable() const;

    double pixelsize = 0;
    std::map<int, glyph> glyphs;
    ref<::texture> texture;

  private:
    const glyph* find(int code) const;
    // Draws the glyphs of `codes` (ints 0..255 for bytes) from the pen along x.
    template <typename Codes>
    void draw_glyphs(const vecco<double, 3>& position, const vecco<double, 3>& scale,
                     const Codes& codes, bool italic) const;
};

extern std::map<std::string, ref<font>> registered_fonts;

// Builds a font from the table on top of the stack and stores it under the name (also when
// its texture failed), replacing any earlier one.
void register_font(const std::string& name, lua_State* L);
// Null for an unknown name, without a report. The pointer is valid until the name is
// registered again or the fonts are cleared; keep get_font_ref for anything longer.
font* get_font(const std::string& name);
ref<font> get_font_ref(const std::string& name);
void clear_fonts();

}  // namespace nisk
