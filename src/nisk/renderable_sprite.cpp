/*
 * Shows a game model fitted into a UI element. lua_init picks either a raw renderable or a sprite
 * found by area and sprite name in the current world. render centres the model's bounding box on
 * the owner's rectangle and scales it to the rectangle's smaller side. It then lets orient turn
 * the model for the view type, divides by the fitting length orient returns and draws with the
 * depth test on. view_state is a static shared by every instance.
 */
#include "nisk/renderable_sprite.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "nisk/element.h"
#include "render/rstate.h"
#include "renderables/renderable.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/to_int.h"
#include "world/area.h"
#include "world/sprite.h"
#include "world/world.h"

namespace nisk {

rstate* renderable_sprite::view_state = nullptr;

renderable_sprite::renderable_sprite() = default;
renderable_sprite::~renderable_sprite() = default;

void renderable_sprite::lua_init(lua_State* L) {
    raw_flag = luahelp_table_getboolean(L, "raw_flag", false);
    if (raw_flag) {
        raw_renderable = generate_renderable_from_table(L, "raw_renderable");
    } else {
        const std::string area_name = luahelp_table_getstring(L, "area_name", "");
        const ref<area> found = cur_world ? cur_world->find_area(area_name) : ref<area>();
        if (!found) {
            log_report('*', "nisk renderable sprite lua init fatal: couldn't find area ``",
                       area_name, "''");
            // Both failures return before view_type is read. render draws nothing while
            // shown_sprite is empty.
            return;
        }
        const std::string sprite_name = luahelp_table_getstring(L, "sprite_name", "");
        shown_sprite = found->find_sprite(sprite_name);
        if (!shown_sprite) {
            log_report('*', "nisk renderable sprite lua init fatal: couldn't find sprite ``",
                       sprite_name, "''");
            return;
        }
    }
    // The value is clamped to int. Numbers outside 0 to 5 fall to orient's default, which draws
    // the model unfitted.
    view_type = to_int_clamped(luahelp_table_getnumber(L, "view_type", 0));
}

// Cases 0 to 2 and 4 return the larger of the two extents on the axes left facing the screen, so
// extent (2, 4, 1) in case 2 gives 4. Cases 3 and 5 tilt the model 45 degrees about two axes and
// use the full diagonal of the box.
double renderable_sprite::orient(int view_type, const vecco<double, 3>& e) {
    switch (view_type) {
        case 0:
            glScaled(-1, 1, 1);
            glRotated(-90, 1, 0, 0);
            glRotated(-90, 0, 0, 1);
            return std::max(e[1], e[2]);
        case 1:
            glScaled(-1, 1, 1);
            glRotated(180, 0, 0, 1);
            glRotated(90, 1, 0, 0);
            return std::max(e[0], e[2]);
        case 2:
            glScaled(-1, 1, 1);
            glRotated(180, 0, 0, 1);
            glRotated(180, 1, 0, 0);
            return std::max(e[0], e[1]);
        case 3:
            glRotated(45, 1, 0, 0);
            glRotated(45, 0, 0, 1);
            glScaled(1, 1, -1);
            return e.length();
        case 4:
            glRotated(-90, 1, 0, 0);
            return std::max(e[0], e[2]);
        case 5:
            glRotated(-45, 1, 0, 0);
            glRotated(-45, 0, 0, 1);
            glScaled(1, 1, -1);
            return e.length();
        default:
            return 1;
    }
}

void renderable_sprite::render() {
    if (!owner) return;
    // Raw mode ignores shown_sprite. Otherwise the sprite's renderable is read again on every
    // draw.
    const ref<::renderable> model = raw_flag       ? raw_renderable
                                    : shown_sprite ? shown_sprite->renderable_ref
                                                   : ref<::renderable>();
    if (!model) return;
    vecco<double, 3> min, max;
    model->compute_bounding_box(min, max);
    const vecco<double, 3> centre = (min + max) * 0.5;
    const vecco<double, 3> extent = max - min;
    const double x = owner->pos[0], y = owner->pos[1];
    const double w = owner->size[0], h = owner->size[1];
    // s is the smaller side, so a 100 by 60 owner gives 60.
    const double s = w > h ? h : w;
    glPushMatrix();
    // Moves to the centre of the owner's rectangle. The z scale of 0.1 keeps the model's depth at
    // a tenth of its on-screen size.
    glTranslated(x + w / 2, y + h / 2, 0.5);
    glScaled(s, s, 0.1);
    const double m = orient(view_type, extent);
    // A flat or empty box has no length to fit; it is drawn at its own size.
    const double fit = m > 0 && std::isfinite(m) ? 1.0 / m : 1.0;
    glScaled(fit, fit, fit);
    // Runs after all scales, so it acts in model units and puts the box centre at the origin.
    glTranslated(-centre[0], -centre[1], -centre[2]);
    // Constructed on first use and used only while view_state is null.
    static rstate fallback_state;
    rstate& rs = view_state ? *view_state : fallback_state;
    glEnable(GL_DEPTH_TEST);
    model->render(nullptr, rs);
    // Depth test, lighting and the state's shadows are left off for the UI drawing that follows.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    rs.disable_shadows();
    glPopMatrix();
}

}  // namespace nisk
