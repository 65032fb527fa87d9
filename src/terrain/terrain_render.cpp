// The drawing of a terrain: the half-tile render grid, the two views (the normal one of
// drawn fans and the south skirt in buffers, the build-mode one of raw altitudes in display
// lists), and the opaque, transparent and reflection-mask drawing. Both are compiled at the
// first draw after a change; a frame then draws from what they hold, once per pass.
#include <GL/glew.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <numbers>

#include "terrain/terrain.h"

namespace {

// render compares view.pass with these; any other pass draws nothing.
constexpr int pass_opaque = 1;
constexpr int pass_transparent = 3;

float clamp_float(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// An empty handle binds texture 0, so a missing picture draws untextured instead of
// keeping whatever the previous drawer left bound.
void bind_texture(const ref<texture>& t) {
    // A texture whose gl_name is negative binds 0 as well.
    glBindTexture(GL_TEXTURE_2D, t && t->gl_name >= 0 ? GLuint(t->gl_name) : 0);
}

}  // namespace

void terrain::init_renderpoints() {
    // Render point (i, r) sits at (0.5 i, 0.5 r); odd i with odd r is a tile centre and copies its
    // point, while the rest average the two or four surrounding points, clamped to the grid.
    // Example: (3, 4) averages points (1, 1) and (1, 2).
    const int rw = 2 * w + 1, rh = 2 * h + 1;
    renderpoints.assign(size_t(rw) * size_t(rh), renderpoint{});
    render_grid_built = true;
    if (points.empty()) return;
    for (int r = 0; r < rh; ++r)
        for (int i = 0; i < rw; ++i) {
            renderpoint& rp = renderpoints[size_t(r) * rw + i];
            rp.pos[0] = float(0.5 * i);
            rp.pos[1] = float(0.5 * r);
            const int gx = (i - 1) / 2, gy = (r - 1) / 2;
            int sources[4][2];
            int n = 0;
            sources[n][0] = gx, sources[n++][1] = gy;
            if (i % 2 == 1 && r % 2 == 0) {
                sources[n][0] = gx, sources[n++][1] = gy + 1;
            } else if (i % 2 == 0 && r % 2 == 1) {
                sources[n][0] = gx + 1, sources[n++][1] = gy;
            } else if (i % 2 == 0 && r % 2 == 0) {
                sources[n][0] = gx + 1, sources[n++][1] = gy;
                sources[n][0] = gx + 1, sources[n++][1] = gy + 1;
                sources[n][0] = gx, sources[n++][1] = gy + 1;
            }
            double altitude = 0, edge = 0, color[4] = {0, 0, 0, 0};
            bool any_visible = false;
            for (int s = 0; s < n; ++s) {
                const point& p =
                    points[index(clamp_to_grid(sources[s][0], w), clamp_to_grid(sources[s][1], h))];
                altitude += p.filtered_altitude;
                edge += p.edge_distance;
                for (int c = 0; c < 4; ++c) color[c] += p.color[c];
                any_visible = any_visible || p.visible;
            }
            rp.pos[2] = float(altitude / n);
            const float edge_distance = float(edge / n);
            for (int c = 0; c < 4; ++c) rp.color[c] = float(color[c] / n);
            // A point counts as visible, and starts as drawn, when any of its sources is visible.
            rp.visible = rp.drawn = any_visible;

            if (edge_texcoords_flag) {
                // u and v start at a third of the edge distance, so distance 3 gives 1 before
                // turbulence and scaling; clamp_invert then maps 0.5 to 0.5 and 1.2 to 0.01.
                double u = edge_distance / 3.0, v = u;
                const vecco<double, 3> at(rp.pos[0] * edge_texcoords_turbulence_freq,
                                          rp.pos[1] * edge_texcoords_turbulence_freq,
                                          rp.pos[2] * edge_texcoords_turbulence_freq);
                u += edge_texcoords_turbulence_factor * turbulence_noise_u->noise(at);
                v += edge_texcoords_turbulence_factor * turbulence_noise_v->noise(at);
                const float factor = float(edge_texcoords_factor);
                float fu = float(u) * factor, fv = float(v) * factor;
                if (edge_texcoords_clamp_invert) {
                    fu = 1.0f - clamp_float(fu, 0.01f, 0.99f);
                    fv = 1.0f - clamp_float(fv, 0.01f, 0.99f);
                }
                rp.uv[0] = fu;
                rp.uv[1] = fv;
            } else {
                // Without edge coordinates, two draws per point from the terrain's rng, v first,
                // continuing the sequence init began.
                rp.uv[1] = float(rng.get());
                rp.uv[0] = float(rng.get());
            }
        }

    std::vector<bool> before(renderpoints.size());
    // Two rounds widen drawn by one render point each: a point becomes drawn when any of its eight
    // neighbours was drawn in the round's snapshot, so drawn reaches two render points, one tile,
    // beyond every visible point.
    for (int round = 0; round < 2; ++round) {
        for (size_t k = 0; k < renderpoints.size(); ++k) before[k] = renderpoints[k].drawn;
        for (int r = 0; r < rh; ++r)
            for (int i = 0; i < rw; ++i) {
                renderpoint& rp = renderpoints[size_t(r) * rw + i];
                for (int dr = -1; dr <= 1 && !rp.drawn; ++dr)
                    for (int di = -1; di <= 1 && !rp.drawn; ++di) {
                        const int ni = i + di, nr = r + dr;
                        if ((di || dr) && ni >= 0 && ni < rw && nr >= 0 && nr < rh &&
                            before[size_t(nr) * rw + ni])
                            rp.drawn = true;
                    }
            }
    }

    // The slope shade (-normal z)^shadow_power is 1 for every point of the grid, whose
    // normals all point straight up: colours keep their averages, and the light map's u is
    // its lower clamp, 1 - 1 raised to 0.05.
    if (!lightmap_texcoords_flag) return;
    const double span = max_altitude - min_altitude;
    // Example: min -1, max 0 and altitude -0.5 give v = 0.5; altitude -1 gives 0, clamped to 0.05.
    for (renderpoint& rp : renderpoints) {
        rp.uv[0] = 0.05f;
        // Equal ramp ends read as the ramp's start, never as NaN.
        const double t = span != 0 ? (rp.pos[2] - min_altitude) / span : 0.0;
        rp.uv[1] = clamp_float(float(t), 0.05f, 0.95f);
    }
}

void terrain::fill_view_buffers() {
    // Reset first, so an early return leaves nothing to draw.
    view_fan_indices = view_skirt_vertices = 0;
    view_has_last_uv = false;
    // Before the first visibility step the render grid holds nothing to show.
    if (!render_grid_built) return;
    const int rw = 2 * w + 1;
    const auto at = [&](int i, int r) {
        return std::uint32_t(r) * std::uint32_t(rw) + std::uint32_t(i);
    };
    // Taken at its size once: growing it would touch fresh memory several times over.
    size_t centres = 0;
    // Fans go only to centres of tiles with another tile east and south, 8 triangles of 3 indices
    // each, hence 24 indices a centre.
    for (int y = 0; y + 1 < h; ++y)
        for (int x = 0; x + 1 < w; ++x) centres += renderpoints[at(2 * x + 1, 2 * y + 1)].drawn;
    std::vector<std::uint32_t> fans;
    fans.reserve(24 * centres);
    for (int y = 0; y + 1 < h; ++y)
        for (int x = 0; x + 1 < w; ++x) {
            const int ci = 2 * x + 1, cr = 2 * y + 1;
            if (!renderpoints[at(ci, cr)].drawn) continue;
            // The eight surrounding render points in order around the centre; triangle k joins
            // ring[k], the centre and ring[k + 1], with k = 7 closing back on ring[0].
            const std::uint32_t ring[8] = {
                at(ci, cr - 1), at(ci + 1, cr - 1), at(ci + 1, cr), at(ci + 1, cr + 1),
                at(ci, cr + 1), at(ci - 1, cr + 1), at(ci - 1, cr), at(ci - 1, cr - 1)};
            for (int k = 0; k < 8; ++k)
                fans.insert(fans.end(), {ring[k], at(ci, cr), ring[(k + 1) % 8]});
        }
    // The skirt's quads take the texture coordinates of their first corner.
    std::vector<float> skirt;
    // The skirt runs along render row 2h - 2, one quad per pair of adjacent points of which either
    // is visible: a at its altitude, a and b moved by bottom_edge_offset in y at z = 1, then b.
    // Each vertex is five floats, uv then position; w = 4 gives at most 6 quads.
    if (h >= 1)
        for (int i = 0; i <= 2 * w - 3; ++i) {
            const renderpoint& a = renderpoints[at(i, 2 * h - 2)];
            const renderpoint& b = renderpoints[at(i + 1, 2 * h - 2)];
            if (!a.visible && !b.visible) continue;
            const float bottom = float(bottom_edge_offset);
            skirt.insert(skirt.end(), {a.uv[0],
                                       a.uv[1],
                                       a.pos[0],
                                       a.pos[1],
                                       a.pos[2],  //
                                       a.uv[0],
                                       a.uv[1],
                                       a.pos[0],
                                       float(a.pos[1] + bottom),
                                       1.0f,
                                       a.uv[0],
                                       a.uv[1],
                                       b.pos[0],
                                       float(b.pos[1] + bottom),
                                       1.0f,
                                       a.uv[0],
                                       a.uv[1],
                                       b.pos[0],
                                       b.pos[1],
                                       b.pos[2]});
        }
    // The last texture coordinate sent: the skirt is drawn after the fans, so its last vertex's uv
    // wins, at five and four floats from the end; else that of the last fan index's point.
    if (!skirt.empty()) {
        view_has_last_uv = true;
        view_last_uv[0] = skirt[skirt.size() - 5];
        view_last_uv[1] = skirt[skirt.size() - 4];
    } else if (!fans.empty()) {
        view_has_last_uv = true;
        view_last_uv[0] = renderpoints[fans.back()].uv[0];
        view_last_uv[1] = renderpoints[fans.back()].uv[1];
    }
    // Buffers are made once and refilled at each full compilation.
    for (ref<gl_buffer>* buffer : {&view_points, &view_fans, &view_skirt})
        if (!*buffer) *buffer = mkref(new gl_buffer);
    view_points->fill(GL_ARRAY_BUFFER, renderpoints.data(),
                      renderpoints.size() * sizeof(renderpoint));
    view_fans->fill(GL_ELEMENT_ARRAY_BUFFER, fans.data(), fans.size() * sizeof(std::uint32_t));
    view_skirt->fill(GL_ARRAY_BUFFER, skirt.data(), skirt.size() * sizeof(float));
    view_fan_indices = int(fans.size());
    // Counts of indices and of five-float skirt vertices, which draw_view passes to the draws.
    view_skirt_vertices = int(skirt.size() / 5);
}

void terrain::draw_view(const terrain_view& view) {
    // The build view draws the outer list, which calls every strip.
    if (view.build_view) {
        glCallList(GLuint(edit_list->gl_list));
        return;
    }
    if (!render_grid_built) return;
    // With a buffer bound, the pointer arguments are byte offsets into it.
    const auto offset = [](size_t bytes) { return reinterpret_cast<const void*>(bytes); };
    // (0, 0, -1) is up, the normal shared by every render point, which keeps none.
    glColor4f(1, 1, 1, 1);
    glNormal3f(0, 0, -1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    if (view_fan_indices > 0) {
        // The fans read renderpoint structs straight from the buffer, so stride and offsets follow
        // the struct's layout.
        constexpr GLsizei stride = sizeof(renderpoint);
        glBindBuffer(GL_ARRAY_BUFFER, view_points->gl_name);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, view_fans->gl_name);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(3, GL_FLOAT, stride, offset(offsetof(renderpoint, pos)));
        glTexCoordPointer(2, GL_FLOAT, stride, offset(offsetof(renderpoint, uv)));
        glColorPointer(4, GL_FLOAT, stride, offset(offsetof(renderpoint, color)));
        glDrawElements(GL_TRIANGLES, view_fan_indices, GL_UNSIGNED_INT, nullptr);
        glDisableClientState(GL_COLOR_ARRAY);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    // The skirt faces +y and draws in white, without a colour array.
    glNormal3f(0, 1, 0);
    glColor4f(1, 1, 1, 1);
    if (view_skirt_vertices > 0) {
        constexpr GLsizei stride = 5 * sizeof(float);
        glBindBuffer(GL_ARRAY_BUFFER, view_skirt->gl_name);
        glTexCoordPointer(2, GL_FLOAT, stride, offset(0));
        glVertexPointer(3, GL_FLOAT, stride, offset(2 * sizeof(float)));
        glDrawArrays(GL_QUADS, 0, view_skirt_vertices);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    // The buffers never set the current texture coordinate, so the last one is sent by hand.
    if (view_has_last_uv) glTexCoord2fv(view_last_uv);
}

void terrain::render_full_edit() {
    // Sent once before the strips, which carry colours and normals but no texture coordinates, so
    // every build-mode vertex takes this one.
    glTexCoord2f(0.1f, 0.1f);
    for (const ref<displaylist>& strip : edit_strips) glCallList(GLuint(strip->gl_list));
}

// The quads of rows strip * edit_strip_rows onward, row by row as the whole view orders
// them, so that the strips together draw exactly what one list of all rows would.
void terrain::compile_edit_strip(int strip) {
    edit_strips[strip]->begin_compile();
    glBegin(GL_QUADS);
    // Each quad joins row y to y - 1, so strip 0 starts at row 1; with h = 20, strip 1 covers rows
    // 16 to 19. Heights are raw altitudes, since this view shows them.
    const int first = std::max(1, strip * edit_strip_rows);
    const int end = std::min(h, (strip + 1) * edit_strip_rows);
    for (int y = first; y < end; ++y)
        for (int x = 0; x + 1 < w; ++x) {
            const int corners[4][2] = {{x, y}, {x + 1, y}, {x + 1, y - 1}, {x, y - 1}};
            for (const auto& k : corners) {
                const point& p = points[index(k[0], k[1])];
                glColor4fv(p.color);
                glNormal3f(0, 0, 0);  // the build view has never given its points a normal
                glVertex3f(p.pos[0], p.pos[1], p.altitude);
            }
        }
    glEnd();
    edit_strips[strip]->end_compile();
    ++edit_strip_compile_count[strip];
}

void terrain::compile_edit_strips(bool stale_only) {
    for (int strip = 0; strip < edit_strip_total(); ++strip)
        if (!stale_only || stale_edit_strips[strip]) compile_edit_strip(strip);
    // After any compilation every mark is cleared and the vector matches the strip count.
    stale_edit_strips.assign(size_t(edit_strip_total()), false);
}

void terrain::compile_render_list() {
    const size_t strips = size_t(edit_strip_total());
    // A strip list calls no other, so the outer list stays valid while strips are replaced.
    const bool strips_ready = edit_strips.size() == strips && edit_list->gl_list != -1;
    // Only marked strips are redone; the view buffers are left, since raw edits do not reach
    // filtered altitudes.
    if (edits_only && strips_ready) {
        compile_edit_strips(true);
    } else {
        // A full compilation makes the outer list once, replaces every strip list when the strip
        // count changed, and then refills the buffers, compiles every strip and records the outer
        // list calling them.
        if (edit_list->gl_list == -1) edit_list->init();
        if (edit_strips.size() != strips) {
            edit_strips.clear();
            for (size_t k = 0; k < strips; ++k) {
                edit_strips.emplace_back(new displaylist);
                edit_strips.back()->init();
            }
            edit_strip_compile_count.assign(strips, 0);
        }
        fill_view_buffers();
        compile_edit_strips(false);
        edit_list->begin_compile();
        render_full_edit();
        edit_list->end_compile();
    }
    dirty = false;
    edits_only = false;
    ++compile_count;
}

void terrain::render(const terrain_view& view) {
    if (dirty) compile_render_list();
    if (view.pass == pass_opaque) {
        // Pass 1 draws the reflection mask for reflecting terrains and the solid view for opaque
        // ones; pass 3 draws transparent ones, so a terrain both reflecting and transparent draws
        // in both.
        if (reflection_flag)
            render_reflection_mask(view);
        else if (!transparent_flag)
            render_solid(view);
    } else if (view.pass == pass_transparent && transparent_flag) {
        render_solid(view);
    }
}

void terrain::render_solid(const terrain_view& view) {
    glEnable(GL_TEXTURE_2D);
    bind_texture(ground_texture);
    // Vertex colours drive ambient and diffuse material.
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    // Transparent terrains blend with depth writes on while drawing and leave depth writes off
    // afterwards.
    if (transparent_flag) {
        glEnable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    // The drift shifts the texture matrix only around this draw; the push and pop keep it from
    // lasting.
    if (drifting) {
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        glTranslated(drift_offset[0], drift_offset[1], 0);
        glMatrixMode(GL_MODELVIEW);
    }
    draw_view(view);
    if (drifting) {
        glMatrixMode(GL_TEXTURE);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }
    glColor4f(1, 1, 1, 1);
    if (transparent_flag) {
        glDepthMask(GL_FALSE);
        glDisable(GL_BLEND);
    }
    glDisable(GL_COLOR_MATERIAL);
    bind_texture(ref<texture>());
    glDisable(GL_TEXTURE_2D);
}

void terrain::render_reflection_mask(const terrain_view& view) {
    const double two_pi = 2 * std::numbers::pi;
    // The wobble adds 0.04 (1 + sin)^1.5 in x, between 0 and about 0.113, and 0.04 (1 + cos)^1.25
    // in y, up to about 0.095; the eye moves it by a tenth of its position, so eye x 10 shifts x
    // by -1.
    const double tx = drift_offset[0] +
                      0.04 * std::pow(1 + std::sin(two_pi * reflection_drift_offset[0]), 1.5) -
                      0.1 * view.eye[0];
    const double ty = drift_offset[1] +
                      0.04 * std::pow(1 + std::cos(two_pi * reflection_drift_offset[1]), 1.25) -
                      0.1 * view.eye[1];
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glTranslated(tx, ty, 0);
    glMatrixMode(GL_MODELVIEW);

    // Colour writes are off: each fragment that passes the depth test writes reflection_value into
    // the stencil and nothing else.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilFunc(GL_ALWAYS, reflection_value, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glEnable(GL_TEXTURE_2D);
    bind_texture(reflection_texture);
    draw_view(view);
    bind_texture(ref<texture>());
    glDisable(GL_TEXTURE_2D);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Restores colour writes and a stencil reference of 1.
    glStencilFunc(GL_ALWAYS, 1, 1);

    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}
