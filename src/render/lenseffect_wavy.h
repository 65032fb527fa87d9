// The lens effect "wavy": the finished frame drawn again over itself at three-quarter
// opacity, slightly enlarged and wobbling by up to 4 pixels, like heat haze. Without screen
// copies (shadows off) it lays a single blue-grey veil instead. Its phases always start the
// same (its generator is seeded with 25).
#pragma once

#include <vector>

#include "render/lenseffect.h"
#include "util/ref.h"
#include "util/rngen.h"
#include "util/screentexture.h"
#include "util/vecco.h"

class lenseffect_wavy : public lenseffect {
  public:
    static constexpr double wobble_rate = 3.2;  // radians per second
    static constexpr double wobble_pixels = 4;
    static constexpr double overhang_pixels = 24;

    ref<screentexture> capture;
    rngen rn;
    int grid_columns = 13;
    int grid_rows = 10;
    // (x phase, y phase, 0) per grid point, row by row.
    std::vector<vecco<double, 3>> phases;

    void lua_init(lua_State* L) override;
    void update(double dt) override;
    void render(const lens_view& view) override;
    double z_order() const override { return 0.1; }

  private:
    void render_veil(const lens_view& view);
    void render_wobble(const lens_view& view);
};
