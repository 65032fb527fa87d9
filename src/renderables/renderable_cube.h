// The cube renderable: one box built as a triangle mesh, with optional texture, hidden
// faces, a colour that drifts over time and perturbed normals. Its geometry is compiled
// once, in lua_init, into a textured list, a geometry-only list for colour-ID picking and a
// vertex buffer shared with cubes of the same corners, so lua_init needs the OpenGL context. Draws
// in the current modelview; "center" places it.
#pragma once

#include "renderables/cube_arrays.h"
#include "renderables/renderable.h"
#include "terrain/mesh.h"
#include "util/displaylist.h"
#include "util/texture.h"

class renderable_cube : public renderable {
  public:
    TRACER_STRUCT(renderable_cube);
    vecco<double, 3> center;
    vecco<double, 3> radius;
    bool double_sided_flag = false;
    bool has_texture = false;
    ref<::texture> texture;
    vecco<float, 4> color;
    vecco<float, 4> color_rate;
    ref<displaylist> list;
    ref<displaylist> pick_list;
    mesh::object mesh;
    // The mesh's triangle corners in drawing order, shared with cubes of the same corners;
    // empty when every face is skipped.
    ref<cube_arrays> arrays;

    renderable_cube();
    void lua_init(lua_State* L) override;
    void update(particle* body, double dt) override;
    void render(particle* body, rstate& rs) override;
    void compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) override;
    // The mesh's OpenGL calls; full adds texture, colour material and blending.
    void render_full(bool full);

    // Whether a shadow capture may gather the triangles instead of drawing them: every
    // fragment passes the alpha test (full colour alpha, a fully opaque texture or none)
    // and back faces are culled as the capture's other geometry.
    bool joins_depth_batch() const;
    // Handed the capture by a physics in the sprite run: adds the triangles turned by
    // `angle` about z and moved by `offset` to the run's depth batch, and leaves the
    // material as drawing them would.
    void gather_depth(rstate& rs, const vecco<double, 3>& offset, double angle);
    // Whether a scene pass may gather the corners instead of drawing them: there are some,
    // and back faces are culled as the list draws them.
    bool joins_scene_batch() const;
    // Handed a scene pass by a physics in the sprite run: adds the corners turned by `angle`
    // about z and moved by `offset`, with their turned normals and the cube's colour, to the
    // run's scene batch; the run draws them under the cube's material and texture.
    void gather_scene(rstate& rs, const vecco<double, 3>& offset, double angle);

  private:
    unsigned texture_name() const;
};
