/*
 * Creates the GL name on the first fill and deletes it only if one was made; each fill uploads the
 * bytes and then unbinds.
 */
#include "util/gl_buffer.h"

#include <GL/glew.h>

gl_buffer::~gl_buffer() {
    if (gl_name != 0) glDeleteBuffers(1, &gl_name);
}

void gl_buffer::fill(unsigned target, const void* data, std::size_t bytes) {
    if (gl_name == 0) glGenBuffers(1, &gl_name);
    glBindBuffer(target, gl_name);
    glBufferData(target, GLsizeiptr(bytes), data, GL_STATIC_DRAW);
    glBindBuffer(target, 0);
}
