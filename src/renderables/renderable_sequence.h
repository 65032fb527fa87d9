// The sequence renderable: a flip-book of steps that show a renderable or wait some seconds,
// run one per update, looping unless told not to. Only the shown renderable is updated and
// drawn; it registers with the tracer only as a renderable.
#pragma once

#include <vector>

#include "renderables/renderable.h"

class renderable_sequence : public renderable {
  public:
    struct step {
        int kind = 0;  // 0 show a renderable, 1 wait
        ref<renderable> child;
        double time = 0;
    };
    static constexpr int show_step = 0;
    static constexpr int wait_step = 1;

    std::vector<step> steps;
    bool noloop_flag = false;
    int cur_step = 0;
    double step_timer = 0;
    ref<renderable> shown;

    renderable_sequence();
    void lua_init(lua_State* L) override;
    void update(particle* body, double dt) override;
    void render(particle* body, rstate& rs) override;
    void compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) override;
};
