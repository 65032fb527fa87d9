// The physics renderable: puts its base where the sprite's body is, turned by the body's
// facing, and decides in which passes the base draws (opaque or transparent, shadow
// casting, shadow receiving). In the build mode it also draws a translucent green pillar
// at the body. Without a body (the UI's sprite view) it draws the base unplaced.
#pragma once

#include "renderables/renderable.h"

class renderable_physics : public renderable {
  public:
    TRACER_STRUCT(renderable_physics);
    ref<renderable> base;
    double pillar_height = 1;
    bool shadow_flag = false;
    bool transparent_flag = false;
    bool receive_shadows_flag = false;
    bool ignore_position_flag = false;
    bool ignore_rotation_flag = false;
    double fixed_face_angle = 0;
    double fixed_face_factor = 0;

    renderable_physics();
    void lua_init(lua_State* L) override;
    void update(particle* body, double dt) override;
    void render(particle* body, rstate& rs) override;
    void compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) override;
    void render_body(particle* body, rstate& rs);

    // Whether the base draws in a pass, and whether with the sun's shadow texture on.
    bool draws_in(int pass) const;
    bool receives_shadow_in(int pass) const;

    // Builds the shared pillar mesh once.
    static void static_init();
};
