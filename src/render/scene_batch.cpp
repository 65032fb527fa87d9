/*
 * Draws every gathered corner as one triangle list from interleaved client arrays, then empties
 * the batch.
 */
#include "render/scene_batch.h"

#include <GL/glew.h>

void scene_batch::flush() {
    if (corners_gathered.empty()) return;
    // Each array steps by a whole corner of 12 floats. The offsets 0, 3, 6 and 8 pick out
    // position, normal, texture coordinate and colour within it.
    constexpr GLsizei stride = corner_floats * sizeof(float);
    const float* const first = corners_gathered.data();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, first);
    glNormalPointer(GL_FLOAT, stride, first + 3);
    glTexCoordPointer(2, GL_FLOAT, stride, first + 6);
    glColorPointer(4, GL_FLOAT, stride, first + 8);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(corners_gathered.size() / corner_floats));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    corners_gathered.clear();
}
