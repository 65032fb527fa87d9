/*
 * Puts OpenGL into the state every drawer expects between passes. It sets the viewport, an
 * identity modelview over the resting perspective, depth, alpha and back-face tests on, and
 * lighting on with all eight lights off. Blending is off and both texture units are untextured in
 * modulate mode.
 */
#include "render/resting_state.h"

#include <GL/glew.h>

#include <GL/glu.h>

#include <initializer_list>

void load_resting_perspective(int w, int h) {
    // A zero or negative height falls back to aspect 1, so the division never sees a zero height.
    gluPerspective(resting_fov_degrees, h > 0 ? double(w) / double(h) : 1.0, resting_near,
                   resting_far);
}

void apply_resting_gl_state(int x, int y, int w, int h) {
    glViewport(x, y, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    load_resting_perspective(w, h);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_LIGHTING);
    for (int light = 0; light < 8; ++light) glDisable(GL_LIGHT0 + light);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Unit 0 comes last in the list, so it is the active unit when the loop ends.
    for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
        glActiveTexture(unit);
        glDisable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
    glShadeModel(GL_SMOOTH);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClearStencil(0);
    glColor4f(1, 1, 1, 1);
}
