/*
 * Reads a clump of grass patches from a script table and draws each as one upright textured quad
 * whose top leans with one of five sway springs. lua_init seeds the generator and loads the
 * texture, stopping early without it. It then makes the springs and reads the patches, giving each
 * a random texture offset and spring. update advances every spring with the body, and render
 * refills the corner array from the springs' current positions and sends it in one call.
 */
#include "renderables/renderable_multigrass.h"

#include <GL/glew.h>

#include <algorithm>

#include "render/renderpass.h"
#include "render/rstate.h"
#include "renderables/kind_texture.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/to_int.h"

namespace {

// A clump never holds more patches than this.
constexpr int max_grass_patches = 100000;

}  // namespace

renderable_multigrass::renderable_multigrass() = default;

void renderable_multigrass::lua_init(lua_State* L) {
    rn.seed(static_cast<unsigned long>(to_int_clamped(luahelp_table_getnumber(L, "seed", 1))));
    const std::string name = luahelp_table_getstring(L, "texture", "");
    texture = load_kind_texture(name);
    if (!holds_texture(texture)) {
        texture = ref<::texture>();
        log_report('*', "renderable multigrass lua init fatal: no base texture ``", name,
                   "'' found");
        return;
    }
    bottom_offset = luahelp_table_getrpos(L, "bottom_offset", vecco<double, 3>(0, 0, 0));
    sways.clear();
    sway_count = 5;
    for (int i = 0; i < sway_count; ++i) {
        ref<swaysim> spring = mkref(new swaysim);
        // Every spring gets the same parameters and differs only by its seed, which is drawn
        // before any patch takes its random numbers.
        spring->init(1.0, 0.5, 3.0, 0.95, 0.2, 0.2, 3.0, 0.1, rn.get_index(10000000));
        sways.push_back(spring);
    }
    patches.clear();
    lua_getfield(L, -1, "patches");
    const int count = lua_istable(L, -1) ? static_cast<int>(lua_objlen(L, -1)) : 0;
    if (count > max_grass_patches)
        log_report('!', "renderable multigrass lua init warning: ", count, " patches capped at ",
                   max_grass_patches);
    // Entries past the cap are never read. Non-table entries are logged and skipped; they leave no
    // patch and draw no random numbers.
    for (int i = 1; i <= std::min(count, max_grass_patches); ++i) {
        lua_rawgeti(L, -1, i);
        if (lua_istable(L, -1)) {
            patch p;
            p.center = luahelp_table_getrpos(L, "center", vecco<double, 3>(0, 0, 0));
            p.length = luahelp_table_getnumber(L, "length", 0);
            p.height = luahelp_table_getnumber(L, "height", 0);
            const vecco<float, 4> c =
                luahelp_table_getfcolor(L, "color", vecco<float, 4>(1, 1, 1, 1));
            for (int k = 0; k < 4; ++k) p.color[k] = c[k];
            p.u_offset = rn.get();
            const double cx = p.center[0], cy = p.center[1], cz = p.center[2];
            // The box grows by length on both sides in x and in y. In z it spans from cz - height
            // to cz, since the blade rises toward negative z.
            box_min[0] = std::min(box_min[0], cx - p.length);
            box_max[0] = std::max(box_max[0], cx + p.length);
            box_min[1] = std::min(box_min[1], cy - p.length);
            box_max[1] = std::max(box_max[1], cy + p.length);
            box_min[2] = std::min(box_min[2], cz - p.height);
            box_max[2] = std::max(box_max[2], cz);
            p.sway = rn.get_index(sway_count);
            patches.push_back(p);
        } else {
            log_report('!', "renderable multigrass lua init warning: patch ", i,
                       " is not a table, skipping");
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    corners.resize(patches.size() * 4);
}

void renderable_multigrass::update(particle* body, double dt) {
    for (ref<swaysim>& spring : sways) spring->update(body, dt);
}

void renderable_multigrass::render(particle*, rstate& rs) {
    if (!holds_texture(texture)) return;
    // Only colour-ID picking with select mode 0 draws uncoloured under the pick sprite material.
    // Every other pass draws textured, coloured and blended.
    const bool picking = rs.cur_pass == pass_pick && rs.select_mode == 0;
    if (picking) {
        rs.pick_begin_sprite_material();
    } else {
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture->gl_name));
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_COLOR_MATERIAL);
        glEnable(GL_BLEND);
    }
    glNormal3f(0, 0, -1);
    fill_corners();
    draw_quad_corners(corners.data(), corners.size(), {.colour = !picking, .uv = true});
    if (!patches.empty()) {
        // What the last corner given one by one left: its texture coordinate current and,
        // through colour material, its colour as the material of the next lit drawer.
        glTexCoord2fv(corners.back().uv);
        if (!picking) glColor4fv(corners.back().rgba);
    }
    if (picking) {
        rs.pick_end_sprite_material();
    } else {
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_COLOR_MATERIAL);
        glColor4f(1, 1, 1, 1);
    }
}

void renderable_multigrass::fill_corners() {
    corners.resize(patches.size() * 4);
    const float bx = static_cast<float>(bottom_offset[0]);
    const float by = static_cast<float>(bottom_offset[1]);
    quad_corner* c = corners.data();
    for (const patch& p : patches) {
        const float x = static_cast<float>(p.center[0]), y = static_cast<float>(p.center[1]),
                    z = static_cast<float>(p.center[2]);
        const float l = static_cast<float>(p.length), h = static_cast<float>(p.height);
        const float u = static_cast<float>(p.u_offset);
        // Read at each draw rather than at lua_init, so the quad follows the spring as the last
        // update left it.
        const float s = static_cast<float>(sways[p.sway]->position[0]);
        auto corner = [&](float cu, float cv, float cx, float cy, float cz) {
            *c++ = {{cu, cv}, {p.color[0], p.color[1], p.color[2], p.color[3]}, {cx, cy, cz}};
        };
        // Bottom corners sit at z, shifted by bottom_offset in x and y; top corners sit at z - h,
        // shifted by the spring's x position. With centre 0, l = 2, h = 1, spring 0.3 and no
        // bottom offset, the corners are (2,0,0), (2.3,0,-1), (-1.7,0,-1) and (-2,0,0), textured
        // from u to u+1 across and from 1 down to 0.5.
        corner(u + l / 2, 1, x + l + bx, y + by, z);
        corner(u + l / 2, 1 - h / 2, x + s + l, y, z - h);
        corner(u, 1 - h / 2, x + s - l, y, z - h);
        corner(u, 1, x - l + bx, y + by, z);
    }
}

void renderable_multigrass::compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) {
    min = box_min;
    max = box_max;
}
