/*
 * Drives the hang offset from a stored move offset. control sets that offset from a "move" map,
 * and update copies it into offset each frame. Chasing the mouse takes precedence over both the
 * control and the fixed depth.
 */
#include "nisk/element_move.h"

#include <cmath>

#include "util/log.h"
#include "util/luahelp.h"
#include "util/maphelp.h"

namespace nisk {

void element_move::lua_init(lua_State* L) {
    chase_mouse_flag = luahelp_table_getboolean(L, "chase_mouse_flag", false);
    mouse_offset_z = luahelp_table_getnumber(L, "mouse_offset_z", 0);
    offset_z_flag = luahelp_table_getboolean(L, "offset_z_flag", false);
    offset_z = luahelp_table_getnumber(L, "offset_z", 0);
}

void element_move::update(double) {
    // While chasing, x and y come from the mouse and the depth from mouse_offset_z, so any offset
    // set by control is overwritten on the next update.
    if (chase_mouse_flag) {
        const vecco<double, 3> mouse = get_context_mousepos();
        move_offset = vecco<double, 3>(mouse[0], mouse[1], mouse_offset_z);
    } else if (offset_z_flag) {
        // Only the depth is replaced; x and y stay as the last control left them.
        move_offset[2] = offset_z;
    }
    // offset is rewritten every update, so values written to it from elsewhere last one frame at
    // most.
    offset = move_offset;
}

void element_move::control(const std::map<std::string, std::string>& m) {
    if (!maphelp_has_element(m, "move")) return;
    const vecco<double, 3> wanted = maphelp_get_rpos(m, "move_offset");
    // "nan" or "1e400" would place the element nowhere and spread through the layout.
    for (int i = 0; i < 3; ++i) {
        // One non-finite component rejects the whole vector, and the previous move offset stays.
        if (!std::isfinite(wanted[i])) {
            log_report('!', "element move control warning: ``", name,
                       "'' got a move_offset that is not finite; keeping its position");
            return;
        }
    }
    move_offset = wanted;
}

}  // namespace nisk
