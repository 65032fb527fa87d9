#include "nisk/renderable_box.h"

#include <GL/glew.h>

#include <cmath>

#include "nisk/element.h"
#include "util/luahelp.h"

namespace nisk {

void renderable_box::lua_init(lua_State* L) {
    const vecco<float, 4> color =
        luahelp_table_getfcolor(L, "color", vecco<float, 4>(1, 1, 1, 0.5f));
    for (int corner = 0; corner < 4; ++corner)
        corner_colors[corner] =
            luahelp_table_getfcolor(L, "corner_color" + std::to_string(corner), color);
}

void renderable_box::render() {
    if (!owner) return;
    const double x = owner->pos[0], y = owner->pos[1];
    const double w = owner->size[0], h = owner->size[1];
    // A size a script made of no number (0 / 0, 1 / 0) spans nowhere that can be drawn.
    for (const double edge : {x, y, x + w, y + h})
        if (!std::isfinite(edge)) return;
    const auto colour = [this](int corner) {
        const vecco<float, 4>& c = corner_colors[corner];
        glColor4f(c[0], c[1], c[2], c[3]);
    };
    // A negative width or height draws the quad from the other side, which the frame's back-face
    // culling would drop: the box spans from (x, y) to (x + w, y + h) whichever way it faces.
    const GLboolean culling = glIsEnabled(GL_CULL_FACE);
    if (culling) glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBegin(GL_QUADS);
    colour(3);
    glTexCoord2d(0, 1);
    glVertex3d(x, y + h, 0);
    colour(2);
    glTexCoord2d(1, 1);
    glVertex3d(x + w, y + h, owner->size[2]);
    colour(1);
    glTexCoord2d(1, 0);
    glVertex3d(x + w, y, 0);
    colour(0);
    glTexCoord2d(0, 0);
    glVertex3d(x, y, 0);
    glEnd();
    glDisable(GL_BLEND);
    if (culling) glEnable(GL_CULL_FACE);
}

}  // namespace nisk
