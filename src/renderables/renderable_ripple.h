// The ripple renderable: expanding, fading ripples left behind a sprite that moves fast
// enough, spawned at a fixed rate along the path of the last frame. A ripple draws no colour:
// in the opaque pass it writes stencil 0 where its texture is opaque enough, so the sky pass
// shows through in its shape. Corners are in the area's frame, taken from the body, so it
// draws right only as a sprite's own renderable. Registers with the tracer only as a
// renderable.
#pragma once

#include <vector>

#include "renderables/renderable.h"
#include "util/rngen.h"
#include "util/texture.h"

class renderable_ripple : public renderable {
  public:
    struct ripple {
        float corners[4][3];
        float velocities[4][3];
        double alpha = 0;
        double alpha_rate = 0;
        double fade = 0;
    };

    rngen rn;
    ref<::texture> texture;
    double ripple_z = -0.05;
    double period = 0.1;
    double ripple_size = 0.75;
    double ripple_size_rate = 1.25;
    double ripple_stretch = 0.5;
    bool ripple_rotate_flag = true;
    double ripple_alpha = 0.5;
    double ripple_alpha_rate = -1;
    double fade_in_rate = 15;
    // No more ripples than this are ever alive, whatever the description asks: a negative
    // max_ripples (no limit) or a larger one is held here, so memory stays bounded.
    static constexpr int max_ripples_cap = 1000;
    int max_ripples = 10;
    double min_speed = 5;
    double timer = 0;
    std::vector<ripple> ripples;

    renderable_ripple();
    void lua_init(lua_State* L) override;
    void update(particle* body, double dt) override;
    void render(particle* body, rstate& rs) override;
    // The ripples' extent in x and y; z is left as passed.
    void compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) override;
    // Fills a new ripple at fraction u back along the last frame's path, aged by age seconds.
    void init_ripple(ripple& r, particle* body, double u, double age);
};
