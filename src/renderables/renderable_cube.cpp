/*
 * Builds a box mesh once in lua_init and flattens its triangles into interleaved corner floats,
 * shared through cube_arrays. It compiles a full list that carries texture, colour material and
 * blend state, plus a geometry-only list. The colour is set outside both lists, so update can
 * drift it without recompiling. Render uses the geometry list for colour-ID picking, the shared
 * sprite run when this cube is the run's root, and the full list otherwise; the gather methods
 * write turned and moved corners into the run's batches.
 */
#include "renderables/renderable_cube.h"

#include <GL/glew.h>

#include <cmath>

#include "render/renderpass.h"
#include "render/rstate.h"
#include "renderables/compiled_lists.h"
#include "renderables/cube_arrays.h"
#include "util/loader.h"
#include "util/luahelp.h"
#include "util/rngen.h"
#include "util/to_int.h"

renderable_cube::renderable_cube() = default;

void renderable_cube::lua_init(lua_State* L) {
    has_texture = false;
    const std::string texture_name = luahelp_table_getstring(L, "texture", "");
    // A texture is looked up only when a name is given and a loader exists; has_texture is cleared
    // first, so a failed load leaves the cube untextured.
    if (!texture_name.empty() && loader) {
        texture = loader->load_texture(texture_name, true);
        has_texture = bool(texture);
    }
    rngen generator;
    generator.seed(
        static_cast<unsigned long>(to_int_clamped(luahelp_table_getnumber(L, "seed", 10))));
    double_sided_flag = luahelp_table_getboolean(L, "double_sided_flag", false);
    radius = luahelp_table_getrpos(L, "radius", vecco<double, 3>(1, 1, 1));
    center = luahelp_table_getrpos(L, "center", vecco<double, 3>(0, 0, 0));
    color = luahelp_table_getfcolor(L, "color", vecco<float, 4>(1, 1, 1, 1));
    color_rate = luahelp_table_getfcolor(L, "color_rate", vecco<float, 4>(0, 0, 0, 0));
    const mesh::cube_texture_modes mode =
        mesh::get_cube_texture_mode(luahelp_table_getstring(L, "cube_texture_mode", "none"));
    const int skip = luahelp_table_getfaces(L, "skip_faces");
    mesh::make_cube(mesh, radius, center, generator, skip, mode);

    const double fudge = luahelp_table_getnumber(L, "normal_fudge", 0);
    // Each vertex draws three values and shifts its normal by fudge*(2r-1) per axis, the third
    // draw going to x and the first to z; with fudge 0.2 and r = 0.75, x moves by 0.1 before
    // renormalizing.
    if (fudge > 0) {
        for (mesh::vertex& v : mesh.vertices) {
            const double r1 = generator.get(), r2 = generator.get(), r3 = generator.get();
            vecco<float, 3> n(v.normal[0], v.normal[1], v.normal[2]);
            n[0] += static_cast<float>(fudge * (2 * r3 - 1));
            n[1] += static_cast<float>(fudge * (2 * r2 - 1));
            n[2] += static_cast<float>(fudge * (2 * r1 - 1));
            safe_normalize(n);
            for (int i = 0; i < 3; ++i) v.normal[i] = n[i];
        }
    }
    const double sphere = luahelp_table_getnumber(L, "normal_sphere_perturb", 0);
    if (sphere > 0) mesh::sphere_perturb_normals(mesh, sphere);

    std::vector<float> corners;
    for (const mesh::triangle& t : mesh.triangles)
        for (int index : t.indices) {
            const mesh::vertex& v = mesh.vertices[index];
            // Eight floats per corner: position, normal, uv. Every reader steps by
            // sprite_run::corner_floats and reads the normal at +3 and uv at +6, so that constant
            // must match this layout.
            corners.insert(corners.end(), {v.pos[0], v.pos[1], v.pos[2], v.normal[0], v.normal[1],
                                           v.normal[2], v.uv[0], v.uv[1]});
        }
    // When the mesh has no triangles, arrays stays null: the lists draw nothing, the cube never
    // joins the scene batch and gather_depth sets only material and colour.
    arrays = corners.empty() ? ref<cube_arrays>() : cube_arrays::share(std::move(corners));
    list = compile_list([this] { render_full(true); });
    // pick_list holds geometry only; it serves picking and the sprite run, where the calls around
    // it supply material state.
    pick_list = compile_list([this] { render_full(false); });
}

void renderable_cube::render_full(bool full) {
    if (full) {
        if (has_texture) {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture->gl_name));
        }
        glEnable(GL_COLOR_MATERIAL);
        glEnable(GL_BLEND);
    }
    if (double_sided_flag) glDisable(GL_CULL_FACE);
    glBegin(GL_TRIANGLES);
    if (arrays) {
        const std::vector<float>& corners = arrays->corners;
        for (size_t i = 0; i < corners.size(); i += sprite_run::corner_floats) {
            glNormal3fv(&corners[i + 3]);
            glTexCoord2fv(&corners[i + 6]);
            glVertex3fv(&corners[i]);
        }
    }
    glEnd();
    if (double_sided_flag) glEnable(GL_CULL_FACE);
    if (full) {
        glDisable(GL_BLEND);
        glDisable(GL_COLOR_MATERIAL);
        glColor4f(1, 1, 1, 1);
        if (has_texture) glDisable(GL_TEXTURE_2D);
    }
}

void renderable_cube::render(particle*, rstate& rs) {
    if (rs.cur_pass == pass_pick && rs.select_mode == 0) {
        rs.pick_begin_sprite_material();
        if (has_texture) rs.pick_begin_sprite_texture(texture->gl_name);
        call_list(pick_list);
        if (has_texture) rs.pick_end_sprite_texture();
        rs.pick_end_sprite_material();
        return;
    }
    if (rs.run.root == this) {
        // Blending, colour material and the texture stay on from one such cube to the next;
        // the geometry alone (shared arrays, or the geometry-only list) draws under them as
        // the full list would.
        rs.run.cube_material(texture_name());
        glColor4f(color[0], color[1], color[2], color[3]);
        if (arrays && arrays->gl_buffer != 0 && !double_sided_flag && rs.cur_pass != pass_pick) {
            // The arrays stay on and bound from one cube of the same corners to the next;
            // selection mode and culled-off back faces keep the list.
            rs.run.use_arrays(arrays->gl_buffer, arrays->last_normal(), arrays->last_uv());
            glDrawArrays(GL_TRIANGLES, 0, arrays->corner_count());
        } else {
            rs.run.settle_arrays();
            call_list(pick_list);
        }
        return;
    }
    glColor4f(color[0], color[1], color[2], color[3]);
    call_list(list);
}

bool renderable_cube::joins_depth_batch() const {
    // A colour alpha of 0.99, or a texture not marked fully_opaque, keeps the cube out; because
    // update changes the colour, a cube can leave the batch as its alpha falls.
    return !double_sided_flag && color[3] >= 1 && (!has_texture || texture->fully_opaque);
}

namespace {

// A corner's position turned by (cos, sin) about z and moved by `offset`, as the physics'
// matrix would place it.
void place_corner(const float* corner, double c, double s, const vecco<double, 3>& offset,
                  float* out) {
    const double x = corner[0], y = corner[1], z = corner[2];
    // At 90 degrees, c = 0 and s = 1, so the corner (1, 0, 0) with no offset lands at (0, 1, 0); z
    // is only moved.
    out[0] = static_cast<float>(c * x - s * y + offset[0]);
    out[1] = static_cast<float>(s * x + c * y + offset[1]);
    out[2] = static_cast<float>(z + offset[2]);
}

}  // namespace

bool renderable_cube::joins_scene_batch() const {
    // gather_scene reads arrays without a check, so it may be called only on a cube for which this
    // returns true.
    return arrays && !double_sided_flag;
}

GLuint renderable_cube::texture_name() const {
    return has_texture ? static_cast<GLuint>(texture->gl_name) : 0;
}

void renderable_cube::gather_depth(rstate& rs, const vecco<double, 3>& offset, double angle) {
    if (!arrays) {
        rs.run.cube_material(texture_name());
        glColor4f(color[0], color[1], color[2], color[3]);
        return;
    }
    const double c = std::cos(angle), s = std::sin(angle);
    const std::vector<float>& corners = arrays->corners;
    float* out = rs.run.gather_depth(texture_name(), &color[0], arrays->corner_count());
    // Depth batches take positions only, three floats per corner.
    for (size_t i = 0; i + 2 < corners.size(); i += sprite_run::corner_floats, out += 3)
        place_corner(&corners[i], c, s, offset, out);
}

void renderable_cube::gather_scene(rstate& rs, const vecco<double, 3>& offset, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    const std::vector<float>& corners = arrays->corners;
    float* out = rs.run.gather_scene(texture_name(), &color[0], arrays->corner_count(),
                                     arrays->last_normal(), arrays->last_uv());
    for (size_t i = 0; i + 7 < corners.size();
         i += sprite_run::corner_floats, out += scene_batch::corner_floats) {
        const float* corner = &corners[i];
        place_corner(corner, c, s, offset, out);
        const double nx = corner[3], ny = corner[4];
        // Normals turn by the same angle as positions; their z part and the uv are copied, and the
        // cube's current colour fills the last four floats.
        out[3] = static_cast<float>(c * nx - s * ny);
        out[4] = static_cast<float>(s * nx + c * ny);
        out[5] = corner[5];
        out[6] = corner[6];
        out[7] = corner[7];
        for (int k = 0; k < 4; ++k) out[8 + k] = color[k];
    }
}

void renderable_cube::update(particle*, double dt) {
    const float step = static_cast<float>(dt);
    // The colour moves by color_rate * dt with no clamp: an alpha rate of -0.4 and dt 0.5 lower
    // alpha by 0.2 per update.
    for (int i = 0; i < 4; ++i) color[i] += step * color_rate[i];
}

void renderable_cube::compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) {
    // Sets min and max outright from the unperturbed box rather than widening what the caller
    // passed.
    min = center - radius;
    max = center + radius;
}
