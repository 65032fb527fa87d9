// Drawing that marks where the sky shows through (a water ripple, an effect's sky cut-out):
// from here on, fragments that pass the alpha test write 0 into the stencil's sky bit and no
// colour or depth, so the sky drawn afterwards fills exactly those places. The caller puts
// the colour and depth masks back as the pass rules ask.
#pragma once

#include <GL/glew.h>

inline void begin_sky_stencil_marking() {
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilFunc(GL_ALWAYS, 0, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glDepthMask(GL_FALSE);
    glAlphaFunc(GL_GREATER, 0.2f);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_BLEND);
}
