/*
 * Wraps a base renderable in a display list. lua_init builds the base and an empty list. The first
 * non-picking render records the base into that list, and every later one only replays it.
 */
#include "renderables/renderable_compile.h"

#include <GL/glew.h>

#include "render/renderpass.h"
#include "render/rstate.h"
#include "util/log.h"
#include "util/luahelp.h"

renderable_compile::renderable_compile() = default;

void renderable_compile::lua_init(lua_State* L) {
    base = generate_renderable_from_table(L, "base");
    if (!base) {
        log_line('*', "renderable compile lua init fatal: couldn't generate base renderable");
        return;
    }
    list = mkref(new displaylist);
    list->init();
    compile_flag = true;
}

void renderable_compile::render(particle* body, rstate& rs) {
    if (rs.cur_pass == pass_pick && rs.select_mode == 0) {
        if (base) base->render(body, rs);
        return;
    }
    if (!list) return;
    // The list holds the body and state of that first render, so later changes to the base or body
    // are not seen.
    if (compile_flag) {
        list->begin_compile();
        base->render(body, rs);
        list->end_compile();
        compile_flag = false;
    }
    glCallList(static_cast<GLuint>(list->gl_list));
}

void renderable_compile::compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) {
    if (base) base->compute_bounding_box(min, max);
}
