/*
 * Swaps the projection for a pixel orthographic one and back again, leaving the modelview matrix
 * untouched, and emits quads in that space.
 */
#include "render/view_pixels.h"

#include <GL/glew.h>

void push_view_pixels(int w, int h) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, w, h, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
}

void pop_view_pixels() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void view_quad(double x0, double y0, double x1, double y1, double z) {
    glVertex3d(x0, y1, z);
    glVertex3d(x1, y1, z);
    glVertex3d(x1, y0, z);
    glVertex3d(x0, y0, z);
}
