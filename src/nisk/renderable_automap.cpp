/*
 * Builds the automap's texture from a cell text. The text is padded to the map size, lone walls
 * are removed, and known cells grow into their neighbours. Each cell then becomes one RGBA texel
 * in a power-of-two square texture. lua_init reads the size and colours and refuses maps beyond
 * the texture limit; control replaces the text and runs the same steps again; render stretches the
 * texture from the owner's position.
 */
#include "nisk/renderable_automap.h"

#include <GL/glew.h>

#include <algorithm>

#include "nisk/element.h"
#include "nisk/renderable_icon.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/maphelp.h"
#include "util/to_int.h"

namespace nisk {

namespace {

// Ranks used by bleeding: a wall outranks open ground, which outranks unknown.
int cell_rank(char c) {
    return c == 'X' ? 2 : c == '.' ? 1 : 0;
}

// Calls visit with each interior cell's index and the indices of its 3 x 3 block.
template <class Visit>
void for_each_interior_cell(int width, int height, Visit visit) {
    // Border rows and columns are never visited, so every 3 x 3 block stays inside the map; a map
    // under 3 cells wide or high visits nothing.
    for (int r = 1; r < height - 1; ++r)
        for (int c = 1; c < width - 1; ++c) {
            std::size_t block[9];
            int k = 0;
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc)
                    block[k++] = static_cast<std::size_t>(c + dc) +
                                 static_cast<std::size_t>(r + dr) * static_cast<std::size_t>(width);
            // Cells are indexed row-major as c + r * width; for example, cell (2, 1) of a 5-wide
            // map is index 7.
            visit(static_cast<std::size_t>(c) + static_cast<std::size_t>(r) * width, block);
        }
}

unsigned char color_byte(float component) {
    // Components are clamped to 0..255 so colours outside 0..1 saturate.
    return static_cast<unsigned char>(to_int_clamped(component * 255.0, 0, 255));
}

}  // namespace

std::string automap_despeckle(const std::string& rep, int width, int height) {
    std::string out = rep;
    for_each_interior_cell(width, height, [&](std::size_t cell, const std::size_t* block) {
        int walls = 0;
        // The count covers the whole block including the cell, so a wall cell with walls == 1 has
        // no wall neighbour.
        for (int k = 0; k < 9; ++k) walls += rep[block[k]] == 'X';
        // Counts read rep while changes go to out, so removing one wall never alters another
        // cell's count.
        if (rep[cell] == 'X' && walls == 1) out[cell] = '.';
    });
    return out;
}

std::string automap_bleed(const std::string& rep, int width, int height) {
    std::string out = rep;
    for_each_interior_cell(width, height, [&](std::size_t cell, const std::size_t* block) {
        int rank = 0;
        // Each interior cell takes the highest rank in its block: any wall in the block makes it a
        // wall, otherwise any open cell makes it open.
        for (int k = 0; k < 9; ++k) rank = std::max(rank, cell_rank(rep[block[k]]));
        // Interior cells that rank as unknown become a space, whatever character they held.
        out[cell] = rank == 2 ? 'X' : rank == 1 ? '.' : ' ';
    });
    return out;
}

int renderable_automap::width() const {
    // Clamped at 0 from below, so a negative size reads as 0 and lua_init refuses it.
    return to_int_clamped(rep_size[0], 0);
}

int renderable_automap::height() const {
    return to_int_clamped(rep_size[1], 0);
}

void renderable_automap::fit_rep() {
    // The product is taken in size_t so a large map does not overflow int.
    const std::size_t cells = static_cast<std::size_t>(width()) * height();
    // The text only grows: a longer one keeps its extra characters, which neither the passes nor
    // texel_bytes read.
    if (rep.size() < cells) rep.resize(cells, ' ');
}

void renderable_automap::lua_init(lua_State* L) {
    rep_size = luahelp_table_getrloc(L, "rep_size", vecco<double, 2>());
    rep = luahelp_table_getstring(L, "rep", "");
    shade_color = luahelp_table_getfcolor(L, "shade_color", vecco<float, 4>(1, 1, 1, 1));
    GLint gl_limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &gl_limit);
    // Uses the stricter of the GL limit and max_side.
    const int limit = std::min<int>(gl_limit, max_side);
    const int w = width(), h = height();
    if (w <= 0 || h <= 0 || w > limit || h > limit) {
        log_report('*', "renderable automap lua init fatal: map size (", rep_size[0], ",",
                   rep_size[1], ") is zero or below or beyond the texture limit ", limit);
        // Once refused, both control and render do nothing.
        refused = true;
        return;
    }
    fit_rep();
    despeckle_rep();
    bleed_rep();
    tex_size = 1;
    while (w > tex_size || h > tex_size) tex_size *= 2;
    // The extent is each side less two cells over tex_size; for example, 100 wide in 128 gives 98
    // / 128 = 0.765625.
    tex_extent = vecco<double, 2>((rep_size[0] - 2) / tex_size, (rep_size[1] - 2) / tex_size);
    unknown_color = luahelp_table_getfcolor(
        L, "unknown_color", vecco<float, 4>(122 / 255.f, 124 / 255.f, 140 / 255.f, 110 / 255.f));
    open_color = luahelp_table_getfcolor(
        L, "open_color", vecco<float, 4>(97 / 255.f, 108 / 255.f, 181 / 255.f, 178 / 255.f));
    wall_color = luahelp_table_getfcolor(
        L, "wall_color", vecco<float, 4>(199 / 255.f, 207 / 255.f, 255 / 255.f, 178 / 255.f));
    // Built after the colours are read, because texel_bytes uses them.
    init_rep_texture();
}

void renderable_automap::control(const std::map<std::string, std::string>& m) {
    const std::string next = maphelp_get_string(m, "set_automap_rep");
    // An empty value changes nothing.
    if (next.empty() || refused) return;
    rep = next;
    fit_rep();
    despeckle_rep();
    bleed_rep();
    init_rep_texture();
}

void renderable_automap::despeckle_rep() {
    rep = automap_despeckle(rep, width(), height());
}

void renderable_automap::bleed_rep() {
    rep = automap_bleed(rep, width(), height());
}

std::vector<unsigned char> renderable_automap::texel_bytes() const {
    const std::size_t n = static_cast<std::size_t>(tex_size);
    // Zeroed bytes leave texels outside the map at 0 in all four components.
    std::vector<unsigned char> bytes(n * n * 4, 0);
    const int w = width(), h = height();
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const char cell = rep[static_cast<std::size_t>(c) + static_cast<std::size_t>(r) * w];
            const vecco<float, 4>& colour = cell == '.'   ? open_color
                                            : cell == 'X' ? wall_color
                                                          : unknown_color;
            // Texel rows are tex_size wide while cell rows are width wide, so cell (c, r) lands at
            // texel c + r * tex_size.
            unsigned char* texel = &bytes[(static_cast<std::size_t>(c) + r * n) * 4];
            for (int k = 0; k < 4; ++k) texel[k] = color_byte(colour[k]);
        }
    return bytes;
}

void renderable_automap::init_rep_texture() {
    pixel_rows pixels;
    pixels.w = pixels.h = tex_size;
    pixels.depth = 32;
    pixels.bytes = texel_bytes();
    // Each call replaces the handle with a newly created texture.
    rep_texture = texture_create(pixels, false);
}

void renderable_automap::render() {
    if (refused || !rep_texture) return;
    // Without an owner the map draws at the origin.
    const double px = owner ? owner->pos[0] : 0.0;
    const double py = owner ? owner->pos[1] : 0.0;
    glColor4f(shade_color[0], shade_color[1], shade_color[2], shade_color[3]);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(rep_texture->gl_name));
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    // The quad spans rep_size desktop units, and tex_extent bounds the texture region drawn on it.
    draw_desktop_quad(px, py, rep_size[0], rep_size[1], tex_extent[0], tex_extent[1]);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    // Restores white so later drawing is not tinted by shade_color.
    glColor4f(1, 1, 1, 1);
}

}  // namespace nisk
