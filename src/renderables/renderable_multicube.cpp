/*
 * Builds a set of axis-aligned textured boxes from a script table once, in lua_init. For each box
 * it draws two random texture offsets, works out the eight corners and grows the bounding box;
 * then, only if the texture loaded, it records render_full twice, once textured and coloured and
 * once bare for picking. render only replays a list chosen by pass, so changes to cubes after
 * lua_init are not seen.
 */
#include "renderables/renderable_multicube.h"

#include <GL/glew.h>

#include <algorithm>

#include "render/renderpass.h"
#include "render/rstate.h"
#include "renderables/compiled_lists.h"
#include "renderables/kind_texture.h"
#include "util/loader.h"
#include "util/luahelp.h"
#include "util/to_int.h"

renderable_multicube::renderable_multicube() = default;

void renderable_multicube::lua_init(lua_State* L) {
    const std::string texture_name = luahelp_table_getstring(L, "texture", "");
    texture = load_kind_texture(texture_name);
    // The random numbers are drawn in list order, two per table entry only, so a box's offsets
    // depend on the seed and on how many boxes come before it.
    rn.seed(static_cast<unsigned long>(to_int_clamped(luahelp_table_getnumber(L, "seed", 0))));
    cubes.clear();
    lua_getfield(L, -1, "cubes");
    for (int i = 1; lua_istable(L, -1) && i <= static_cast<int>(lua_objlen(L, -1)); ++i) {
        lua_rawgeti(L, -1, i);
        if (lua_istable(L, -1)) {
            cube c{};
            const vecco<double, 3> center = luahelp_table_getrpos(L, "center", {0, 0, 0});
            const vecco<double, 3> radius = luahelp_table_getrpos(L, "radius", {0, 0, 0});
            for (int k = 0; k < 3; ++k) {
                c.center[k] = static_cast<float>(center[k]);
                c.radius[k] = static_cast<float>(radius[k]);
            }
            const double r = rn.get();
            const double r2 = rn.get();
            // Maps r to (2r-1)*100, so if r lies in 0..1 the offset lies in -100..100; r = 0.25
            // gives -50.
            c.u_offset = static_cast<float>((2 * r - 1) * 100);
            c.v_offset = static_cast<float>((2 * r2 - 1) * 100);
            const vecco<float, 4> colour = luahelp_table_getfcolor(L, "color", {1, 1, 1, 1});
            for (int k = 0; k < 4; ++k) c.color[k] = colour[k];
            cubes.push_back(c);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);

    for (cube& c : cubes)
        for (int k = 0; k < 8; ++k) {
            c.corners[k][0] = (k & 1) ? c.center[0] + c.radius[0] : c.center[0] - c.radius[0];
            c.corners[k][1] = (k & 2) ? c.center[1] - c.radius[1] : c.center[1] + c.radius[1];
            c.corners[k][2] = (k & 4) ? c.center[2] + c.radius[2] : c.center[2] - c.radius[2];
            for (int a = 0; a < 3; ++a) {
                box_min[a] = std::min(box_min[a], double(c.corners[k][a]));
                box_max[a] = std::max(box_max[a], double(c.corners[k][a]));
            }
        }

    if (holds_texture(texture)) {
        // The lambdas capture this. A multicube whose texture did not load has no lists, and
        // render returns before it would use them.
        list = compile_list([this] { render_full(true); });
        pick_list = compile_list([this] { render_full(false); });
    }
}

void renderable_multicube::render_full(bool full) {
    if (full) {
        glEnable(GL_COLOR_MATERIAL);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture->gl_name));
    }
    // One face: its normal, then four (texture coordinate, corner) pairs.
    struct face {
        float normal[3];
        int corner[4];
        int s[4], t[4];  // indices into the coordinate table of the box
    };
    // Coordinates: 0 U0, 1 U1, 2 V0, 3 V1, 4 Y0, 5 Y1, 6 W0, 7 W1.
    static const face faces[6] = {
        {{0, 0, 1}, {6, 7, 5, 4}, {0, 1, 1, 0}, {3, 3, 2, 2}},
        {{0, 0, -1}, {1, 3, 2, 0}, {1, 1, 0, 0}, {2, 3, 3, 2}},
        {{-1, 0, 0}, {6, 4, 0, 2}, {5, 4, 4, 5}, {7, 7, 6, 6}},
        {{1, 0, 0}, {5, 7, 3, 1}, {5, 5, 4, 4}, {7, 6, 6, 7}},
        {{0, 1, 0}, {1, 0, 4, 5}, {1, 0, 0, 1}, {6, 6, 7, 7}},
        {{0, -1, 0}, {7, 6, 2, 3}, {1, 0, 0, 1}, {7, 7, 6, 6}},
    };
    glBegin(GL_QUADS);
    for (const cube& c : cubes) {
        const float hx = c.radius[0] / 2, hy = c.radius[1] / 2, hz = c.radius[2] / 2;
        const float u = c.u_offset, v = c.v_offset;
        // Texture coordinates run over half the radius per face: a box of radius 2 along x spans u
        // to u+1.
        const float coord[8] = {u, u + hx, v, v + hy, u, u + hy, v, v + hz};
        if (full) glColor4fv(c.color);
        for (const face& f : faces) {
            glNormal3fv(f.normal);
            for (int i = 0; i < 4; ++i) {
                glTexCoord2f(coord[f.s[i]], coord[f.t[i]]);
                glVertex3fv(c.corners[f.corner[i]]);
            }
        }
    }
    glEnd();
    if (full) {
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_COLOR_MATERIAL);
        // Resets the current colour to white so the last box's colour does not tint the next
        // drawer.
        glColor4f(1, 1, 1, 1);
    }
}

void renderable_multicube::render(particle*, rstate& rs) {
    if (!holds_texture(texture)) return;
    // Colour-ID picking draws the bare list under the pick sprite state. Every other pass,
    // including a pick with another select mode, uses the full list.
    if (rs.cur_pass == pass_pick && rs.select_mode == 0) {
        rs.pick_begin_sprite_material();
        rs.pick_begin_sprite_texture(texture->gl_name);
        call_list(pick_list);
        rs.pick_end_sprite_texture();
        rs.pick_end_sprite_material();
        return;
    }
    call_list(list);
}

void renderable_multicube::compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) {
    min = box_min;
    max = box_max;
}
