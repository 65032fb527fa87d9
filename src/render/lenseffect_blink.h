// The lens effect "blink": black eyelids close and open over the view in an irregular,
// drowsy rhythm made of five oscillators; they can stay shut for a while at the start and
// can lock shut once they close far enough (the effect then no longer changes).
#pragma once

#include <vector>

#include "render/lenseffect.h"
#include "util/rngen.h"

class lenseffect_blink : public lenseffect {
  public:
    static constexpr int oscillator_count = 5;
    static constexpr double rates[oscillator_count] = {4.1, 4.3, 2.1, 2.35, 1.21};
    static constexpr double weights[oscillator_count] = {0.4, 0.5, 0.6, 0.7, 0.8};
    static constexpr double lock_level = 1.25;
    static constexpr double shut_level = 1.5;

    rngen rn;
    double offset = 0;
    double black_counter = 0;
    bool lock_flag = false;
    int locked = 0;
    std::vector<double> phases;
    double wait = 0;
    double target = 0;
    double ramp = 0;
    double level = 0;  // 0 open; the top lid reaches level x half the view height

    void lua_init(lua_State* L) override;
    void update(double dt) override;
    void render(const lens_view& view) override;
    double z_order() const override { return 0.2; }
};
