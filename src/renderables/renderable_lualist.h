// The lualist renderable: one textured quad per entry of a list that a script keeps in a
// global table, read afresh at every draw so that the script moves, recolours, adds and
// removes quads without calling the engine. The list is read into a scratch buffer under a
// protected call before drawing starts: no Lua runs while drawing, and a script error in a
// metamethod draws nothing and leaves the GL state untouched. All quads go in one call.
#pragma once

#include <string>
#include <vector>

#include "render/quad_corners.h"
#include "renderables/renderable.h"
#include "util/texture.h"

class renderable_lualist : public renderable {
  public:
    struct entry {
        vecco<double, 3> position;
        vecco<float, 4> color;
    };

    // A longer list draws its first entries only, the cut named once.
    static constexpr int max_entries = 1 << 16;

    TRACER_STRUCT(renderable_lualist);
    lua_State* state = nullptr;  // the game's main state, which outlives every renderable
    std::string global_table_name;
    std::string list_name;
    ref<::texture> texture;
    vecco<double, 3> size;
    vecco<float, 3> corners[4];
    // Read at every draw; kept between draws so that drawing allocates only as lists grow.
    std::vector<entry> entries;
    std::vector<quad_corner> quads;  // four corners per entry, refilled at each draw
    bool reported_non_table = false;
    bool reported_cut = false;
    bool reported_error = false;  // since the last reading that succeeded

    renderable_lualist();
    void lua_init(lua_State* L) override;
    void update(particle* body, double dt) override;
    void render(particle* body, rstate& rs) override;
    void compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) override;

    // Fills entries from the script's list; false (entries empty) when the global table or
    // the list is missing or a script error stopped the reading.
    bool read_entries();
};
