/*
 * Reads a texture, a half size, a colour and a flat list of coordinates from a script table, then
 * draws one blended square per point of that list. lua_init stops early when the texture is
 * unnamed or fails to load, and render draws all squares inside one glBegin block.
 */
#include "renderables/renderable_pattern.h"

#include <GL/glew.h>

#include "render/renderpass.h"
#include "render/rstate.h"
#include "renderables/bounding_box.h"
#include "renderables/kind_texture.h"
#include "util/log.h"
#include "util/luahelp.h"

namespace {

// A script cannot make a pattern hold more squares than this (about 50 MB of points).
constexpr std::size_t max_pattern_points = 1u << 21;

}  // namespace

renderable_pattern::renderable_pattern() : scale(1, 1), color(1, 1, 1, 1) {}

void renderable_pattern::lua_init(lua_State* L) {
    const std::string name = luahelp_table_getstring(L, "texture", "");
    if (name.empty()) {
        log_report('*', "renderable pattern lua init fatal: texture not specified!");
        return;
    }
    texture = load_kind_texture(name);
    if (!holds_texture(texture)) {
        texture = ref<::texture>();
        log_report('*', "renderable pattern lua init fatal: couldn't load texture ``", name, "''");
        return;
    }
    scale = luahelp_table_getrloc(L, "scale", vecco<double, 2>(1, 1));
    color = luahelp_table_getfcolor(L, "color", vecco<float, 4>(1, 1, 1, 1));
    lua_getfield(L, -1, "points");
    if (lua_istable(L, -1)) {
        double group[3];
        int held = 0;
        lua_pushnil(L);
        // Values are taken in the order lua_next visits the table, every three making one point.
        // One or two values left over at the end are dropped, and points past the cap are dropped
        // without a message.
        while (lua_next(L, -2) != 0) {
            group[held++] = lua_tonumber(L, -1);
            lua_pop(L, 1);
            if (held < 3) continue;
            held = 0;
            if (points.size() < max_pattern_points)
                points.emplace_back(group[0], group[1], group[2]);
        }
    } else {
        log_report('!', "renderable pattern lua init warning: no points table");
    }
    lua_pop(L, 1);
}

void renderable_pattern::render(particle*, rstate& rs) {
    if (rs.cur_pass == pass_pick || !holds_texture(texture)) return;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture->gl_name));
    glEnable(GL_BLEND);
    // Under lighting the colour reaches the pixels only through the material; without colour
    // material the squares would take whatever material the drawer before left.
    glEnable(GL_COLOR_MATERIAL);
    glColor4f(color[0], color[1], color[2], color[3]);
    const double sx = scale[0], sy = scale[1];
    glBegin(GL_QUADS);
    glNormal3f(0, 0, -1);
    for (const vecco<double, 3>& p : points) {
        // Each square spans scale on each side of its point, with u following y and v following x:
        // scale (1, 0.5) at (3, 4) covers x 2..4 and y 3.5..4.5.
        glTexCoord2f(0, 0);
        glVertex3d(p[0] - sx, p[1] - sy, p[2]);
        glTexCoord2f(1, 0);
        glVertex3d(p[0] - sx, p[1] + sy, p[2]);
        glTexCoord2f(1, 1);
        glVertex3d(p[0] + sx, p[1] + sy, p[2]);
        glTexCoord2f(0, 1);
        glVertex3d(p[0] + sx, p[1] - sy, p[2]);
    }
    glEnd();
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
}

void renderable_pattern::compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) {
    // Widens the box passed in rather than replacing it, so the caller's starting box is kept.
    for (const vecco<double, 3>& p : points) box_include_point(p, min, max);
}
