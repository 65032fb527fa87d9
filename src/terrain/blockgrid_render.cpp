// Drawing of a block grid: which blocks and faces are drawn, the per-type 10 x 10 sections
// sorted out of the stacks in one pass, drawn from vertex arrays and culled by their bounding
// spheres, the build mode's immediate drawing, and the visibility roof over the viewer.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "terrain/blockgrid.h"
#include "util/to_int.h"

namespace {

// A stack is looked at up to this many blocks, however tall it has grown.
constexpr size_t max_drawn_levels = 1000000;

// Nearly every walk over a stack here stops at this count. Blocks above it keep their old flags
// and are never face-checked, sorted into sections or drawn in full. Being below 2^25, the cap
// also keeps level << 7 inside 32 bits.
size_t drawn_levels(const std::vector<blockgrid::block>& s) {
    return std::min(s.size(), max_drawn_levels);
}

}  // namespace

void blockgrid::update_render_flags(bool build_mode) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::vector<block>& s = stack(x, y);
            const int roof = roof_cells[size_t(y) * width + x];
            for (size_t k = 0; k < drawn_levels(s); ++k) {
                block& b = s[k];
                // Air is never drawn, and invisible types only in build mode.
                b.rendered = !is_block_air(b) && (build_mode || !is_block_invisible(b));
                // With the roof on, level k is hidden when k is at least the cell's roof value,
                // except the bottom block. A roof level of 5 stores 4, which hides levels 4 and
                // up.
                if (roof_active && k >= 1 && int(k) >= roof) b.rendered = false;
            }
        }
    }
}

bool blockgrid::is_gridpos_occluding(int x, int y, int level, int transparent) const {
    if (!inside(x, y) || level < 0) return false;
    const std::vector<block>& s = stack(x, y);
    // Cells outside the grid, below level 0 or past the drawn levels hide nothing, so faces at the
    // grid's edges and stack tops are drawn.
    if (level >= int(drawn_levels(s))) return false;
    const block& b = s[level];
    // A non-zero transparent lets transparent neighbours hide faces too. update_face_skips passes
    // whether the block itself is transparent, so two transparent blocks hide their shared faces,
    // while an opaque block still draws its faces toward a transparent one.
    return b.rendered && (!is_block_transparent(b) || transparent) && !is_block_invisible(b);
}

bool blockgrid::is_gridpos_rendered(int x, int y, int level) const {
    if (!inside(x, y) || level < 0) return false;
    const std::vector<block>& s = stack(x, y);
    if (level >= int(s.size())) return false;
    const block& b = s[level];
    // Unlike is_gridpos_occluding, this looks at the whole stack and never counts a transparent
    // block.
    return b.rendered && !is_block_transparent(b) && !is_block_invisible(b);
}

// Reads the neighbours' rendered flags, so update_render_flags must run first, as render and
// render_lists do.
void blockgrid::update_face_skips() {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::vector<block>& s = stack(x, y);
            for (size_t k = 0; k < drawn_levels(s); ++k) {
                block& b = s[k];
                if (!b.rendered) continue;
                const int t = is_block_transparent(b);
                const int level = int(k);
                int skips = b.skip_faces;
                if (is_gridpos_occluding(x - 1, y, level, t)) skips |= 4;
                if (is_gridpos_occluding(x + 1, y, level, t)) skips |= 8;
                if (is_gridpos_occluding(x, y - 1, level, t)) skips |= 32;
                if (is_gridpos_occluding(x, y + 1, level, t)) skips |= 16;
                // Bits: 1 above, 4 toward -x, 8 toward +x, 32 toward -y, 16 toward +y. No
                // neighbour below is checked, so bit 2 comes only from the type's skip_faces.
                // Opaque neighbours at -x and above give 4 | 1 = 5, and cube 5 is drawn.
                if (is_gridpos_occluding(x, y, level + 1, t)) skips |= 1;
                b.face_skips = static_cast<std::uint8_t>(skips & 63);
            }
        }
    }
}

void blockgrid::render_full_blocktype_section(int type, const vecco<int, 2>& from,
                                              const vecco<int, 2>& to, bool untextured) {
    bool texturing = false;
    if (!untextured && types[type].texture) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, GLuint(types[type].texture->gl_name));
        texturing = true;
    }
    glBegin(GL_TRIANGLES);
    // The rectangle [from, to) is clipped to the grid.
    for (int y = std::max(from[1], 0); y < std::min(to[1], height); ++y) {
        for (int x = std::max(from[0], 0); x < std::min(to[0], width); ++x) {
            const std::vector<block>& s = stack(x, y);
            for (size_t k = 0; k < drawn_levels(s); ++k) {
                const block& b = s[k];
                if (b.type != type || !b.rendered) continue;
                const mesh::object& obj = block_objects[size_t(b.face_skips & 63)];
                // Levels stack toward negative z, each half a unit: level 0 sits at -0.5 and level
                // 3 at -2.0.
                const float base = -0.5f * float(k + 1);
                for (const mesh::triangle& tri : obj.triangles) {
                    for (int corner = 0; corner < 3; ++corner) {
                        const mesh::vertex& v = obj.vertices[size_t(tri.indices[corner])];
                        // Untextured drawing sends positions only.
                        if (!untextured) {
                            glNormal3fv(v.normal);
                            glTexCoord2f(v.uv[0] + b.u, v.uv[1] + b.v);
                        }
                        glVertex3f(float(x) + v.pos[0], float(y) + v.pos[1], base + v.pos[2]);
                    }
                }
            }
        }
    }
    glEnd();
    if (texturing) {
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
    }
}

void blockgrid::render_full_blocktype(int type) {
    render_full_blocktype_section(type, {0, 0}, {width, height}, false);
}

// Only types with a texture are drawn, and always textured, whatever the view asks.
void blockgrid::render_full() {
    for (size_t type = 0; type < types.size(); ++type)
        if (types[type].texture) render_full_blocktype(int(type));
}

// Works in four passes: count the blocks per type and section, size each list once, fill the
// lists, then bound each section. Blocks are skipped when not rendered or when their type id is
// outside the table.
void blockgrid::compile_render_lists() {
    visible_sections.clear();
    blocks_scanned = 0;
    const int across = sections_across();
    const size_t type_count = types.size();
    const size_t per_type = size_t(across) * size_t(sections_down());
    const auto section_of = [&](int x, int y) {
        // With 3 sections across, cell (25, 13) falls in section 1 * 3 + 2 = 5.
        return size_t(y / 10) * size_t(across) + size_t(x / 10);
    };
    const auto drawn_type = [&](const block& b) {
        return b.rendered && b.type >= 0 && size_t(b.type) < type_count;
    };

    // Counted first, so that every section's list is taken at its size once.
    std::vector<std::uint32_t> counts(type_count * per_type, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::vector<block>& s = stack(x, y);
            const size_t levels = drawn_levels(s);
            blocks_scanned += levels;
            for (size_t k = 0; k < levels; ++k)
                if (drawn_type(s[k])) ++counts[size_t(s[k].type) * per_type + section_of(x, y)];
        }
    for (size_t type = 0; type < type_count; ++type) {
        std::vector<ref<block_section>>& sections = types[type].sections;
        for (size_t k = 0; k < sections.size(); ++k) {
            const std::uint32_t count = counts[type * per_type + k];
            // Sections never made and still empty stay empty handles. One made earlier that now
            // holds nothing is kept but marked not rendered, so it is left out of
            // visible_sections.
            if (!sections[k] && count == 0) continue;
            if (!sections[k]) {
                sections[k] = mkref(new block_section);
                sections[k]->type = int(type);
                sections[k]->origin = {10 * (int(k) % across), 10 * (int(k) / across)};
            }
            block_section& section = *sections[k];
            section.rendered = count > 0;
            section.drawn.clear();
            section.drawn.shrink_to_fit();  // a section that lost blocks gives their memory back
            section.drawn.reserve(count);
        }
    }

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::vector<block>& s = stack(x, y);
            // Cell (25, 13) packs as 3 * 10 + 5 = 35, and at level 4 it becomes 4 << 7 | 35 = 547.
            const std::uint32_t cell = std::uint32_t((y % 10) * 10 + x % 10);
            for (size_t k = 0; k < drawn_levels(s); ++k)
                if (drawn_type(s[k]))
                    types[size_t(s[k].type)].sections[section_of(x, y)]->drawn.push_back(
                        std::uint32_t(k) << 7 | cell);
        }

    // Bounding spheres of the drawn blocks' tops; the sections in type order, as drawn.
    for (size_t type = 0; type < type_count; ++type)
        for (const ref<block_section>& section : types[type].sections) {
            if (!section || !section->rendered) continue;
            vecco<double, 3> min{100000, 100000, 100000}, max{-100000, -100000, -100000};
            for (const std::uint32_t packed : section->drawn) {
                const double x = section->origin[0] + int(packed & 127) % 10;
                const double y = section->origin[1] + int(packed & 127) / 10;
                // Only block tops are bounded in z. One block in the first cell at level 0 spans
                // (0, 0, -0.5) to (1, 1, -0.5), giving centre (0.5, 0.5, -0.5) and radius about
                // 0.707.
                const double top = -0.5 * double((packed >> 7) + 1);
                min = {std::min(min[0], x), std::min(min[1], y), std::min(min[2], top)};
                max = {std::max(max[0], x + 1), std::max(max[1], y + 1), std::max(max[2], top)};
            }
            section->centre = (min + max) * 0.5;
            section->radius = (section->centre - min).length();
            visible_sections.push_back(section);
        }
}

// The same triangles, in the same order and with the same attributes, as the build mode's
// immediate drawing of the section's blocks, a batch at a time.
void blockgrid::draw_section(const block_section& section, bool untextured) {
    const ref<::texture>& texture = types[size_t(section.type)].texture;
    const bool texturing = !untextured && texture;
    if (texturing) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, GLuint(texture->gl_name));
    }
    constexpr size_t floats = 8;  // texture coordinates, normal, position
    // Sized to a full batch each call; the buffer outlives the call, so only the first one
    // allocates.
    vertex_batch.resize(block_draw_batch_vertices * floats);
    if (untextured) {
        glEnableClientState(GL_VERTEX_ARRAY);
        // Untextured, only the positions are read: 3 floats from offset 5 with an 8-float stride.
        glVertexPointer(3, GL_FLOAT, GLsizei(floats * sizeof(float)), vertex_batch.data() + 5);
    } else {
        // GL_T2F_N3F_V3F matches the order written below, 2 texture floats, 3 normal floats and 3
        // position floats, and turns on the client arrays it needs. All three are turned off again
        // after drawing.
        glInterleavedArrays(GL_T2F_N3F_V3F, 0, vertex_batch.data());
    }
    size_t used = 0;
    const auto flush = [&] {
        if (used) glDrawArrays(GL_TRIANGLES, 0, GLsizei(used));
        used = 0;
    };
    for (const std::uint32_t packed : section.drawn) {
        const int x = section.origin[0] + int(packed & 127) % 10;
        const int y = section.origin[1] + int(packed & 127) / 10;
        const size_t level = packed >> 7;
        // The shadow pass may draw a stale section after a stack has shrunk.
        if (level >= stack(x, y).size()) continue;
        const block& b = stack(x, y)[level];
        const mesh::object& obj = block_objects[size_t(b.face_skips & 63)];
        // The batch is flushed before a block would overflow it, so a batch always holds whole
        // blocks: a mesh of n triangles takes 3n vertices.
        if (used + 3 * obj.triangles.size() > block_draw_batch_vertices) flush();
        const float base = -0.5f * float(level + 1);
        for (const mesh::triangle& tri : obj.triangles)
            for (int corner = 0; corner < 3; ++corner) {
                const mesh::vertex& v = obj.vertices[size_t(tri.indices[corner])];
                float* out = vertex_batch.data() + floats * used++;
                out[0] = v.uv[0] + b.u;
                out[1] = v.uv[1] + b.v;
                out[2] = v.normal[0];
                out[3] = v.normal[1];
                out[4] = v.normal[2];
                out[5] = float(x) + v.pos[0];
                out[6] = float(y) + v.pos[1];
                out[7] = base + v.pos[2];
            }
    }
    // Draws what the last block left in the batch.
    flush();
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (texturing) {
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
    }
}

void blockgrid::render(const blockgrid_view& view) {
    // Textured, the blocks show their texture as it is: white colour and material while the
    // grid draws, whatever the drawer before left, and what it left back afterwards, so the
    // grid changes neither for the drawers after it. Untextured (picking, shadows) the
    // caller's colour is the one to draw in.
    if (!view.untextured) {
        // Restored by glPopAttrib below.
        glPushAttrib(GL_CURRENT_BIT | GL_LIGHTING_BIT);
        static const GLfloat white[4] = {1, 1, 1, 1};
        glColor4fv(white);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, white);
    }
    // Build mode redoes the flags and faces and draws every textured type in immediate mode on
    // each frame, bypassing the sections.
    if (view.build_mode) {
        update_render_flags(true);
        update_face_skips();
        render_full();
    } else {
        render_lists(view);
    }
    if (!view.untextured) glPopAttrib();
}

void blockgrid::render_lists(const blockgrid_view& view) {
    // A stale list is drawn as it stands when rebuilding is not allowed, as in the shadow pass.
    if (lists_dirty && view.may_rebuild) {
        update_render_flags(false);
        update_face_skips();
        compile_render_lists();
        lists_dirty = false;
    }
    for (const ref<block_section>& section : visible_sections) {
        bool outside = false;
        // A section is culled when its centre lies at least its radius behind any plane. For the
        // plane (0, 0, 1, 0), a centre at z = -2 with radius 1 gives -2 <= -1, so it is outside.
        // Without a frustum nothing is culled.
        for (int p = 0; view.frustum && p < 6 && !outside; ++p) {
            const double* plane = view.frustum[p];
            outside = plane[0] * section->centre[0] + plane[1] * section->centre[1] +
                          plane[2] * section->centre[2] + plane[3] <=
                      -section->radius;
        }
        if (!outside) draw_section(*section, view.untextured);
    }
}

bool blockgrid::update_visibility(const vecco<double, 3>& viewer, const blocksurf*) {
    const bool was_active = roof_active;
    roof_active = false;
    if (width <= 0 || height <= 0) return false;
    const int cx = std::clamp(to_int_clamped(viewer[0]), 0, width - 1);
    const int cy = std::clamp(to_int_clamped(viewer[1]), 0, height - 1);
    const double scaled = (viewer[2] - 0.1) * -2;
    // z of -2.6 gives (-2.7) * -2 = 5.4, so level 5. NaN gives 0, and the clamp keeps the cast to
    // int in range.
    const int viewer_level = std::isnan(scaled) ? 0 : int(std::clamp(scaled, -1e9, 1e9));
    const std::vector<block>& s = stack(cx, cy);

    int new_level = -1;
    // The roof sits just above the first floor found from two levels over the viewer upward. From
    // level 5, a floor at 9 gives a roof level of 10.
    for (long f = long(viewer_level) + 2; f >= 0 && f < long(s.size()); ++f) {
        if (is_block_floor(s[size_t(f)])) {
            new_level = int(f) + 1;
            break;
        }
    }
    bool floor_below = false;
    const long below = std::min(long(s.size()), long(viewer_level));
    for (long k = 0; k < below && !floor_below; ++k) floor_below = is_block_floor(s[size_t(k)]);

    // With no floor above and none below, the roof goes off; the lists are rebuilt only if it was
    // on.
    if (new_level < 0 && !floor_below) {
        if (was_active) lists_dirty = true;
        return false;
    }
    // A floor below alone gives a roof level of 100.
    if (new_level < 0) new_level = 100;
    roof_active = true;
    // An unchanged roof that is already on needs no rebuild.
    if (new_level == roof_level && was_active) return true;
    roof_level = new_level;
    // Every cell gets the same value, roof_level - 1, which update_render_flags compares against.
    std::fill(roof_cells.begin(), roof_cells.end(), roof_level - 1);
    lists_dirty = true;
    return true;
}

// The top altitude of the highest rendered floor in the cell: a rendered floor at level 2 gives
// -1.5. It gives 0 outside the grid or with no such floor.
double blockgrid::get_highest_visible_floor(int x, int y) const {
    if (!inside(x, y)) return 0;
    const std::vector<block>& s = stack(x, y);
    double altitude = 0;
    for (size_t k = 0; k < drawn_levels(s); ++k)
        if (s[k].rendered && is_block_floor(s[k])) altitude = -0.5 * double(k + 1);
    return altitude;
}
