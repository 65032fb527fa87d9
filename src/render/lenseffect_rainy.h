// The lens effect "rainy": new random rain streaks every frame and small splashes on the
// lens, each showing its three animation frames one update apiece and then moving elsewhere.
// Splash places are kept as fractions of the view, so they stay on it when it changes size.
#pragma once

#include <vector>

#include "render/lenseffect.h"
#include "util/ref.h"
#include "util/rngen.h"
#include "util/texture.h"
#include "util/vecco.h"

class lenseffect_rainy : public lenseffect {
  public:
    static constexpr int max_drops = 10000;
    static constexpr int max_splashes = 1000;
    static constexpr int splash_frames = 3;
    static constexpr double splash_pixels = 40;

    struct splash {
        vecco<double, 3> position;  // x and y as fractions of the view width and height
        int frame = 0;
    };

    rngen rn;
    int num_drops = 75;
    ref<texture> splash_textures[splash_frames];
    std::vector<splash> splashes;

    void lua_init(lua_State* L) override;
    void update(double dt) override;
    void render(const lens_view& view) override;

  private:
    void render_streaks(const lens_view& view);
    void render_splashes(const lens_view& view);
};
