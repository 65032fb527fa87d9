#include "render/depth_batch.h"

#include <GL/glew.h>

#include <algorithm>

float* depth_batch::grow(size_t vertices) {
    const size_t start = used;
    used += 3 * vertices;
    // Grows only: the floats of earlier frames are written over, not cleared each frame.
    if (positions.size() < used) positions.resize(std::max(used, 2 * positions.size()));
    return positions.data() + start;
}

void depth_batch::flush() {
    if (used == 0) return;
    const GLboolean alpha_test = glIsEnabled(GL_ALPHA_TEST), lighting = glIsEnabled(GL_LIGHTING);
    if (alpha_test) glDisable(GL_ALPHA_TEST);
    if (lighting) glDisable(GL_LIGHTING);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(used / 3));
    glDisableClientState(GL_VERTEX_ARRAY);
    if (lighting) glEnable(GL_LIGHTING);
    if (alpha_test) glEnable(GL_ALPHA_TEST);
    used = 0;
}
