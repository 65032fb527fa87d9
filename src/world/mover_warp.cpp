#include "world/mover_warp.h"

#include "util/log.h"
#include "util/luahelp.h"
#include "world/area.h"

void mover_warp::lua_init(lua_State* L) {
    velocity_flag = luahelp_table_getboolean(L, "velocity_flag", velocity_flag);
    x = luahelp_table_getnumber(L, "x", x);
    y = luahelp_table_getnumber(L, "y", y);
    z = luahelp_table_getnumber(L, "z", z);
    ignore_terrain = luahelp_table_getboolean(L, "ignore_terrain", ignore_terrain);
    face_flag = luahelp_table_getboolean(L, "face_flag", face_flag);
    face_angle = luahelp_table_getnumber(L, "face_angle", face_angle);
}

void mover_warp::apply(particle* body, double) {
    if (velocity_flag) {
        body->v = vecco<double, 3>(x, y, z);
    } else if (finite(vecco<double, 3>(x, y, z))) {
        // The query starts from the height it left last time, so a block floor found once
        // keeps the sprite on it.
        if (!ignore_terrain && owner) owner->get_surface(vecco<double, 3>(x, y, z), z);
        body->p = vecco<double, 3>(x, y, z);
    } else if (!reported) {
        // A place that is no number would lose the sprite (and cannot name a tile).
        log_report('!', "mover warp apply warning: place is not a number, so not warping");
        reported = true;
    }
    if (face_flag) body->face_angle = face_angle;
}
