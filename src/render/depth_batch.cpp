/*
 * Draws every gathered triangle position with one vertex-array call, turning the alpha test and
 * lighting off around the draw and back on only if each was on before.
 */
#include "render/depth_batch.h"

#include <GL/glew.h>

void depth_batch::flush() {
    if (positions.empty()) return;
    const GLboolean alpha_test = glIsEnabled(GL_ALPHA_TEST), lighting = glIsEnabled(GL_LIGHTING);
    if (alpha_test) glDisable(GL_ALPHA_TEST);
    if (lighting) glDisable(GL_LIGHTING);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(positions.size() / 3));
    glDisableClientState(GL_VERTEX_ARRAY);
    if (lighting) glEnable(GL_LIGHTING);
    if (alpha_test) glEnable(GL_ALPHA_TEST);
    positions.clear();
}
