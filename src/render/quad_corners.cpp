/*
 * Draws interleaved quad corners from client-side arrays, enabling the colour and texture arrays
 * only when asked and disabling them afterwards, and sets a colour that also becomes the material
 * colour for lighting.
 */
#include "render/quad_corners.h"

#include <GL/glew.h>

void draw_quad_corners(const quad_corner* first, std::size_t count, quad_arrays arrays) {
    if (count == 0) return;
    constexpr GLsizei stride = sizeof(quad_corner);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, first->xyz);
    if (arrays.colour) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, stride, first->rgba);
    }
    if (arrays.uv) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, stride, first->uv);
    }
    // count is in corners, four per quad, not in quads.
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(count));
    if (arrays.uv) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (arrays.colour) glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void leave_colour_as_material(const float rgba[4]) {
    glColor4fv(rgba);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, rgba);
}
