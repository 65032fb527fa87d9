/*
 * Immediate-mode quad; the plain form only passes depth -10 to the z form.
 */
#include "util/rendertools.h"

#include <GL/glew.h>

void rendertools::blit_ortho_screen_quad() {
    blit_ortho_screen_quad_z(-10);
}

void rendertools::blit_ortho_screen_quad_z(float z) {
    // Counter-clockwise as seen from +z, the default front face.
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(-10, -10, z);
    glTexCoord2f(1, 0);
    glVertex3f(10, -10, z);
    glTexCoord2f(1, 1);
    glVertex3f(10, 10, z);
    glTexCoord2f(0, 1);
    glVertex3f(-10, 10, z);
    glEnd();
}
