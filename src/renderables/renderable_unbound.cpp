/*
 * Forwards update and render to the optional base, but the box it reports comes only from the two
 * corners read in lua_init and never from the base.
 */
#include "renderables/renderable_unbound.h"

#include "render/renderpass.h"
#include "render/rstate.h"
#include "renderables/bounding_box.h"
#include "util/luahelp.h"

renderable_unbound::renderable_unbound() = default;

void renderable_unbound::lua_init(lua_State* L) {
    // min is taken from ulc and max from brc, so the defaults report min = (m, m, m) above max =
    // (-m, -m, -m) when the table gives neither corner.
    const double m = renderable_box_limit;
    ulc = luahelp_table_getrpos(L, "ulc", vecco<double, 3>(m, m, m));
    brc = luahelp_table_getrpos(L, "brc", vecco<double, 3>(-m, -m, -m));
    unpick_flag = luahelp_table_getboolean(L, "unpick_flag", false);
    base = generate_renderable_from_table(L, "base");
}

void renderable_unbound::update(particle* body, double dt) {
    if (base) base->update(body, dt);
}

void renderable_unbound::render(particle* body, rstate& rs) {
    // With unpick_flag set, the base is skipped in the pick pass only; every other pass still
    // draws it.
    if (unpick_flag && rs.cur_pass == pass_pick) return;
    if (base) base->render(body, rs);
}

void renderable_unbound::compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) {
    min = ulc;
    max = brc;
}
