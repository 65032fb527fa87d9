/*
 * control only picks a target (out or in), and update moves the slide offset toward it. update
 * also recomputes offset, the inactive flag and the depth from the result.
 */
#include "nisk/element_slide.h"

#include "util/luahelp.h"
#include "util/maphelp.h"

namespace nisk {

void element_slide::lua_init(lua_State* L) {
    out = false;
    out_offset = luahelp_table_getrpos(L, "out_offset", vecco<double, 3>());
    // The panel begins at its out position, so with out false it visibly slides in after creation.
    slide_offset = out_offset;
    base_offset = luahelp_table_getrpos(L, "base_offset", vecco<double, 3>());
    offset = slide_offset + base_offset;
}

void element_slide::update(double dt) {
    const vecco<double, 3> target = out ? out_offset : vecco<double, 3>();
    const vecco<double, 3> d = target - slide_offset;
    const double distance = d.length();
    // Each step covers at most dt × 1850 units along the straight line. With 100 units left and dt
    // 0.02, the limit is 37, and the panel moves 37 of the 100. Once the rest is within the limit,
    // it snaps onto the target. A dt of zero or below moves nothing.
    const double limit = dt * speed;
    if (distance > limit) {
        if (limit > 0) slide_offset += d * (limit / distance);
    } else {
        slide_offset = target;
    }
    offset = slide_offset + base_offset;
    // Exact equality is required, so the panel is active only once it has snapped fully in.
    set_inactive(!(slide_offset == vecco<double, 3>()));
    z_offset = out ? 10 : 0;
}

void element_slide::control(const std::map<std::string, std::string>& m) {
    // Any control map without an "out" key slides the panel in.
    out = maphelp_has_element(m, "out");
}

}  // namespace nisk
