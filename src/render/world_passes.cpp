/*
 * Runs one numbered pass of the world render. The clear and sky passes go to the sky; two more sky
 * passes and the transition pass run only while a transition is held; shadow capture, picking and
 * the three scene passes call the area's drawer inside set-up that they undo afterwards. The pick
 * and scene helpers push the modelview matrix and load the camera look before the area draws, then
 * pop it.
 */
#include "render/world_passes.h"

#include <GL/glew.h>

#include "render/renderpass.h"
#include "render/rstate.h"
#include "render/shadowmap.h"
#include "render/sky.h"
#include "render/render_switches.h"

namespace {

void capture_shadows(rstate& rs, const world_pass_drawers& d) {
    if (!shadows_flag || !d.shadows) return;
    // A failed capture set-up skips both the area's drawing and the end call.
    if (!d.shadows->begin_capture(rs)) return;
    if (d.draw_area) d.draw_area(rs, pass_shadow_capture);
    d.shadows->end_capture();
}

void pick_render(rstate& rs, const world_pass_drawers& d) {
    glPushMatrix();
    glLoadIdentity();
    rs.gl_look();
    if (d.draw_area) d.draw_area(rs, pass_pick);
    glPopMatrix();
}

void scene_pass(rstate& rs, int pass, const world_pass_drawers& d) {
    if (pass == pass_opaque) {
        glEnable(GL_STENCIL_TEST);
        // Every opaque fragment that passes the depth test writes the reference 1 into the
        // stencil, marking where the scene was drawn.
        glStencilFunc(GL_ALWAYS, 1, 1);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    }
    // Transparent geometry is still depth-tested but writes no depth, so overlapping transparent
    // surfaces do not hide each other.
    if (pass == pass_transparent) glDepthMask(GL_FALSE);
    const bool shadows = shadows_flag && d.shadows;
    glPushMatrix();
    glLoadIdentity();
    rs.gl_look();
    if (d.begin_lighting) d.begin_lighting(d.level, rs);
    // Through the render state's sprite run, which may take the texturing over for the
    // area's sprites and leave it ended.
    if (shadows) rs.run.begin_pass_shadows(d.shadows);
    if (d.draw_area) d.draw_area(rs, pass);
    if (shadows) rs.run.end_pass_shadows();
    if (d.end_lighting) {
        d.end_lighting();
    } else {
        glDisable(GL_LIGHT0);
        glDisable(GL_LIGHT1);
    }
    glPopMatrix();
    if (pass == pass_transparent) glDepthMask(GL_TRUE);
    // The stencil test is switched off again right after the opaque pass, so only that pass's
    // fragments mark the stencil.
    if (pass == pass_opaque) glDisable(GL_STENCIL_TEST);
}

}  // namespace

void render_world_pass(rstate& rs, int pass, const world_pass_drawers& d) {
    rs.cur_pass = pass;
    switch (pass) {
        case pass_clear:
        case pass_sky:
            if (d.sky_drawer) d.sky_drawer->render(d.level, pass);
            break;
        case pass_stencil_fill:
        case pass_sky_over:
            if (d.transition_held && d.sky_drawer) d.sky_drawer->render(d.level, pass);
            break;
        case pass_trans:
            if (d.transition_held && d.draw_transition) d.draw_transition(rs);
            break;
        case pass_shadow_capture:
            capture_shadows(rs, d);
            break;
        case pass_pick:
            pick_render(rs, d);
            break;
        case pass_opaque:
        case pass_transparent:
        case pass_overlay:
            scene_pass(rs, pass, d);
            break;
        default:
            break;
    }
}
