// The sun's shadow: each explore frame the current area's depth as seen from the sun is
// captured into a depth texture (pass 10), and the scene passes project it through texture
// unit 1, where a depth comparison and a two-unit combiner darken shadowed fragments to 75%.
// Owned by the world; main thread only, with the OpenGL context current.
#pragma once

#include "util/ref.h"
#include "util/rmatrix.h"
#include "util/texture.h"
#include "util/vecco.h"

class rstate;

class shadowmap {
  public:
    // Options-file settings of the capture's polygon offset; read at every capture.
    static double polygon_offset_factor;
    static double polygon_offset_units;

    ref<texture> depth_texture;
    vecco<int, 2> size;
    vecco<double, 3> light_direction;  // direction the light travels; any length
    rmatrix light_projection;
    rmatrix light_view;
    rmatrix bias;

    shadowmap() = default;
    virtual ~shadowmap();

    // Creates the depth texture, filled with the far depth so that a map never captured
    // shadows nothing.
    void init(const vecco<int, 2>& new_size);
    void set_light_direction(const vecco<double, 3>& direction) { light_direction = direction; }

    // Sets up the light's view for pass 10. Returns false, with nothing changed, when no
    // capture can be made: no texture, a zero light direction, or a window smaller than the
    // map (the capture draws into the window's lower-left corner). The caller then skips the
    // geometry and end_capture; the last good capture stays in use.
    bool begin_capture(rstate& rs);
    // Copies the window's depth into the texture and puts the resting state back.
    void end_capture();

    // Turns on shadow texturing on units 0 and 1; the modelview must hold the camera view
    // alone. Unit 0 gets a white texture so that a drawer without a texture of its own still
    // draws its plain colour; a drawer with one binds it over the white.
    void begin_texture();
    void end_texture();
    // Unit 0 (active) back to what begin_texture set after a drawer bound, enabled or
    // disabled its own texture there: the white texture bound, 2D texturing on, combine.
    void restore_unit0();

    // The capture's eye, and near and far planes, for a light direction.
    struct capture_frame {
        vecco<double, 3> centre, eye, up;
        double near_plane, far_plane;
    };
    static bool frame_for(const vecco<double, 3>& direction, capture_frame& out);

  private:
    int saved_viewport[4] = {0, 0, 0, 0};
};
