/*
 * Each step pins the sprite to the named leader: its position is the leader's plus the offset
 * turned by the leader's facing plus angle_delta, and it takes the leader's velocity.
 */
#include "world/mover_attach.h"

#include "util/luahelp.h"
#include "world/area.h"

void mover_attach::lua_init(lua_State* L) {
    attach_sprite = luahelp_table_getstring(L, "attach_sprite", "");
    attach_sway_flag = luahelp_table_getboolean(L, "attach_sway_flag", false);
    offset = luahelp_table_getrpos(L, "offset", vecco<double, 3>());
    angle_delta = luahelp_table_getnumber(L, "angle_delta", 0);
    disable_facing = luahelp_table_getboolean(L, "disable_facing", false);
}

void mover_attach::apply(particle* body, double) {
    if (!owner) return;
    const ref<sprite> leader = owner->find_sprite(attach_sprite);
    if (!leader || !leader->body) return;
    const particle& lead = *leader->body;
    const double angle = lead.face_angle + angle_delta;
    vecco<double, 3> turned = offset;
    turn_about_z(turned, angle);
    body->p = lead.p + turned;
    body->v = lead.v;
    // With disable_facing the sprite keeps its own facing, though its place still follows the
    // turned offset.
    if (!disable_facing) body->face_angle = angle;
    if (attach_sway_flag) body->sway_f = lead.v;
}
