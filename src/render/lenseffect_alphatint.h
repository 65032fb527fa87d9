// The lens effect "alphatint": multiplies the view by a tint, lays a mask colour over it at
// an opacity that can fade in or out, and adds a flash of light that decays sixty steps a
// second whatever the frame rate. Which of the three it draws is fixed when it is made.
#pragma once

#include "render/lenseffect.h"
#include "util/vecco.h"

class lenseffect_alphatint : public lenseffect {
  public:
    static constexpr double flash_step = 1.0 / 60;
    static constexpr int max_flash_steps = 3600;

    vecco<float, 4> tint = vecco<float, 4>(1, 1, 1, 1);
    vecco<float, 4> mask = vecco<float, 4>(0, 0, 0, 0);
    vecco<float, 4> flash = vecco<float, 4>(0, 0, 0, 0);
    bool tint_flag = false;
    bool mask_flag = false;
    bool flash_flag = false;
    double mask_alpha_rate = 0;
    double flash_decay = 0.95;
    double flash_timer = flash_step;

    void lua_init(lua_State* L) override;
    void update(double dt) override;
    void render(const lens_view& view) override;
    double z_order() const override { return 0.3; }
};
