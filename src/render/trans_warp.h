// The transition "warp": square rings of two sky blues grow from the view's centre and a
// veil of their average thickens over the view, opening (progress 0 to 1.5 in 1.5 seconds)
// or closing (1.5 to 0 at double speed). Holds the area update until its progress ends.
#pragma once

#include "render/trans.h"

class trans_warp : public trans {
  public:
    static constexpr double full_progress = 1.5;

    double progress = 0;     // 0 to 1.5
    bool direction = false;  // false opens, true closes

    void lua_init(lua_State* L) override;
    void update(double dt) override;
    void render(rstate& rs) override;
    bool is_finished() override;

    // Rings drawn at the current progress.
    int ring_count() const;
};
