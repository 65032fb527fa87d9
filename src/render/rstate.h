// The render state handed by reference to every render call: the pass being drawn, the
// pick name of the object being drawn, the camera with its derived axes, the matrices and
// frustum captured by the last scene gl_look, and the shadow texture unit switch.
// Main thread only; gl_look, the unprojections and the shadow toggles need a current GL context.
#pragma once

#include "render/renderpass.h"
#include "render/sprite_run.h"
#include "util/rmatrix.h"
#include "util/tracer.h"
#include "util/vecco.h"

class shadowmap;

class rstate {
  public:
    TRACER_STRUCT(rstate);

    int cur_pass = pass_opaque;
    int pick_name = 0;
    int select_mode = 0;  // 0 colour-ID picking, 1 OpenGL selection mode

    double view_angle;
    double tilt_angle = 0;
    double distance = 1;
    vecco<double, 3> target;
    vecco<double, 3> offset;
    vecco<int, 2> camera_constrain;  // kept for the play mode only

    vecco<double, 3> eye;
    vecco<double, 3> forward;
    vecco<double, 3> right;
    vecco<double, 3> up;
    rmatrix align;  // billboard frame: columns right, -up, forward

    bool shadows_on = false;
    // The build mode's view is drawn: terrains show their raw altitudes and block grids
    // draw every block at once, invisible ones too (set by the mode that draws the frame).
    bool build_view = false;
    // The world's shadow map while the world draws (null without one), set by the world so
    // that renderables need not ask it.
    shadowmap* shadow_map = nullptr;
    // State left set from one sprite to the next within the area's sprite run of a pass.
    sprite_run run;

    double modelview[16];
    double projection[16];
    int viewport[4] = {0, 0, 1024, 768};
    // right, left, bottom, top, far, near; (a, b, c) unit length, inside where ax+by+cz+d > 0
    double frustum[6][4] = {};

    vecco<double, 3> look_at;

    rstate();

    void set_camera(double new_distance, const vecco<double, 3>& new_target);
    void set_view_angle(double angle);
    void set_tilt_angle(double angle);
    void set_camera_offset(const vecco<double, 3>& new_offset);
    void set_camera_constrain(const vecco<int, 2>& constrain);
    void refresh_camera_state();

    // Multiplies the camera onto the current GL matrix; outside the pick pass it also
    // captures the matrices and viewport and rebuilds the frustum and the align matrix.
    void gl_look();
    void extract_frustum();
    // True unless the sphere lies at or beyond -radius outside one of the frustum planes.
    bool sphere_in_frustum(const vecco<double, 3>& centre, double radius) const;

    vecco<double, 3> mousepos_to_worldpos(const vecco<double, 3>& mouse, double z) const;
    vecco<double, 3> screenpos_to_worldpos(const vecco<double, 3>& p) const;
    double get_field_width() const;

    void enable_shadows();
    void disable_shadows();
    bool are_shadows_enabled() const { return shadows_on; }

    // Colour-ID picking, always in the order material begin, optional texture begin,
    // draw, texture end, material end.
    void pick_begin_sprite_material();
    void pick_begin_sprite_texture(int texture);
    void pick_end_sprite_texture();
    void pick_end_sprite_material();

  private:
    // The world point on the plane of altitude z under GL window point (wx, wy).
    vecco<double, 3> window_to_worldpos(double wx, double wy, double z) const;
};
