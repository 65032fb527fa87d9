#include "renderables/renderable_physics.h"

#include <GL/glew.h>

#include <cmath>
#include <numbers>

#include "render/renderpass.h"
#include "render/rstate.h"
#include "render/shadowmap.h"
#include "renderables/renderable_cube.h"
#include "renderables/renderable_picture.h"
#include "render/render_switches.h"
#include "terrain/mesh.h"
#include "util/clerp.h"
#include "util/luahelp.h"
#include "util/rngen.h"
#include "util/particle.h"

namespace {

// The build mode's pillar: 0.2 wide, standing from z = 0 up to z = -2; lives until exit.
mesh::object pin_pillar;
bool static_init_flag = false;

bool is_scene_pass(int pass) {
    return pass == pass_opaque || pass == pass_transparent || pass == pass_overlay;
}

void draw_pillar(const particle& body, double height) {
    glEnable(GL_BLEND);
    glDisable(GL_LIGHTING);
    GLboolean depth_writes = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_writes);
    glDepthMask(GL_FALSE);
    glColor4f(0.25f, 1.0f, 0.25f, 0.3f);
    glPushMatrix();
    glTranslated(body.p[0], body.p[1], body.p[2]);
    glScaled(1, 1, height);
    glBegin(GL_TRIANGLES);
    for (const mesh::triangle& t : pin_pillar.triangles)
        for (int index : t.indices) {
            const mesh::vertex& v = pin_pillar.vertices[index];
            glNormal3fv(v.normal);
            glTexCoord2fv(v.uv);
            glVertex3fv(v.pos);
        }
    glEnd();
    glPopMatrix();
    glColor4f(1, 1, 1, 1);
    glDepthMask(depth_writes);
    glEnable(GL_LIGHTING);
    glDisable(GL_BLEND);
}

}  // namespace

renderable_physics::renderable_physics() = default;

void renderable_physics::static_init() {
    if (static_init_flag) return;
    static_init_flag = true;
    rngen unseeded;
    mesh::make_cube(pin_pillar, vecco<double, 3>(0.1, 0.1, 1.0), vecco<double, 3>(0, 0, -1.0),
                    unseeded, 0, mesh::cube_texture_none);
}

void renderable_physics::lua_init(lua_State* L) {
    static_init();
    base = generate_renderable_from_table(L, "base");
    vecco<double, 3> min, max;
    compute_bounding_box(min, max);
    pillar_height = std::fabs(min[2]) + 1;
    shadow_flag = luahelp_table_getnumber(L, "shadow_alpha", 0) > 0;
    ignore_position_flag = luahelp_table_getboolean(L, "ignore_position_flag", false);
    ignore_rotation_flag = luahelp_table_getboolean(L, "ignore_rotation_flag", false);
    fixed_face_angle = luahelp_table_getnumber(L, "fixed_face_angle", 0);
    fixed_face_factor = luahelp_table_getnumber(L, "fixed_face_factor", 0);
    receive_shadows_flag = luahelp_table_getboolean(L, "receive_shadows_flag", false);
    transparent_flag = luahelp_table_getboolean(L, "transparent_flag", false);
}

bool renderable_physics::draws_in(int pass) const {
    switch (pass) {
        case pass_opaque:
        case pass_overlay:
        case pass_pick:
            return !transparent_flag;
        case pass_transparent:
            return transparent_flag;
        case pass_shadow_capture:
            return shadow_flag;
        default:
            return false;
    }
}

bool renderable_physics::receives_shadow_in(int pass) const {
    return receive_shadows_flag && shadows_flag &&
           (pass == pass_opaque || pass == pass_transparent);
}

void renderable_physics::render(particle* body, rstate& rs) {
    if (!body) {
        if (base) base->render(nullptr, rs);
        return;
    }
    if (!draws_in(rs.cur_pass)) return;
    const bool receives = receives_shadow_in(rs.cur_pass) && rs.shadow_map;
    if (rs.run.root == this) {
        // Handed the pass by its sprite: the shadow texturing stays as the previous sprite
        // left it when that is what this one needs.
        rs.run.shadows(rs, receives);
        render_body(body, rs);
        return;
    }
    // Inside another drawer: the shadow texturing is that drawer's, switched on and off
    // around this one's body only when it receives.
    rs.run.settle_material();
    if (receives) {
        rs.enable_shadows();
        rs.shadow_map->begin_texture();
    }
    render_body(body, rs);
    if (receives) {
        rs.shadow_map->end_texture();
        rs.disable_shadows();
        rs.run.shadows_dropped();
    }
}

void renderable_physics::render_body(particle* body, rstate& rs) {
    const double angle = ignore_rotation_flag ? clerp_do(fixed_face_angle, body->face_angle,
                                                         fixed_face_factor, 2 * std::numbers::pi)
                                              : body->face_angle;
    const bool in_run = rs.run.root == this;
    auto* const cube = in_run ? dynamic_cast<renderable_cube*>(base.get()) : nullptr;
    const vecco<double, 3> offset = ignore_position_flag ? vecco<double, 3>(0, 0, 0) : body->p;
    if (cube && rs.cur_pass == pass_shadow_capture && cube->joins_depth_batch()) {
        // One draw for all such cubes of the capture instead of a matrix and a list each.
        cube->gather_depth(rs, offset, angle);
    } else if (cube && is_scene_pass(rs.cur_pass) && cube->joins_scene_batch()) {
        // One draw for a stretch of such cubes under the same state.
        cube->gather_scene(rs, offset, angle);
    } else {
        // What was gathered is drawn under the modelview it was placed for.
        rs.run.draw_gathered();
        glPushMatrix();
        if (!ignore_position_flag) glTranslated(body->p[0], body->p[1], body->p[2]);
        // A turn by 0 multiplies by the identity exactly.
        const auto degrees = static_cast<float>(angle * 180.0 / std::numbers::pi);
        if (degrees != 0) glRotatef(degrees, 0, 0, 1);
        renderable* const run_member =
            in_run && (cube || dynamic_cast<renderable_picture*>(base.get())) ? base.get()
                                                                              : nullptr;
        if (run_member) {
            // A cube or picture placed by the sprite's own physics may leave its material
            // for the next.
            rs.run.root = run_member;
            base->render(body, rs);
            rs.run.root = this;
        } else if (base) {
            rs.run.settle_material();
            base->render(body, rs);
            if (in_run) rs.run.unit0_touched();
        }
        glPopMatrix();
    }
    if (rs.build_view) {
        rs.run.settle_material();
        draw_pillar(*body, pillar_height);
    }
}

void renderable_physics::update(particle* body, double dt) {
    if (base) base->update(body, dt);
}

void renderable_physics::compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) {
    if (base) base->compute_bounding_box(min, max);
}
