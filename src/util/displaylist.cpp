/*
 * Owns one GL display list name, with -1 meaning none: destruction and compiling act only after
 * init has fetched a name.
 */
#include "util/displaylist.h"

#include <GL/glew.h>

displaylist::~displaylist() {
    if (gl_list != -1) glDeleteLists(static_cast<GLuint>(gl_list), 1);
}

void displaylist::init() {
    gl_list = static_cast<int32_t>(glGenLists(1));
}

void displaylist::begin_compile() {
    if (gl_list != -1) glNewList(static_cast<GLuint>(gl_list), GL_COMPILE);
}

void displaylist::end_compile() {
    if (gl_list != -1) glEndList();
}
