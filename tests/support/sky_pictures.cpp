#include "support/sky_pictures.h"

#include <GL/glew.h>

#include <vector>

ref<image> sky_ramp(std::initializer_list<vecco<float, 4>> columns) {
    ref<image> img = mkref(new image);
    img->w = static_cast<int>(columns.size());
    img->h = 1;
    img->pixels.assign(columns.begin(), columns.end());
    return img;
}

ref<texture> sky_black_stars() {
    ref<texture> t = mkref(new texture);
    t->init_blank(4, 4, GL_RGBA);
    const std::vector<GLubyte> black(4 * 4 * 4, 0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(t->gl_name));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, black.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
}
