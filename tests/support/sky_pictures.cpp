/*
 * Makes small sky pictures in the test. sky_ramp turns colours into a one-row 32-bit image. The
 * two 4 x 4 textures go through texture_4x4, which needs a current GL context and leaves nothing
 * bound to GL_TEXTURE_2D.
 */
#include "support/sky_pictures.h"

#include <GL/glew.h>

#include <cmath>
#include <vector>

ref<image> sky_ramp(std::initializer_list<vecco<float, 4>> columns) {
    pixel_rows pixels;
    pixels.w = static_cast<int>(columns.size());
    pixels.h = 1;
    pixels.depth = 32;
    for (const vecco<float, 4>& c : columns)
        for (int i = 0; i < 4; ++i)
            pixels.bytes.push_back(static_cast<unsigned char>(std::lround(c[i] * 255)));
    return image_create(std::move(pixels));
}

namespace {

ref<texture> texture_4x4(const std::vector<GLubyte>& rgba, GLint filter) {
    ref<texture> t = mkref(new texture);
    t->init_blank(4, 4, GL_RGBA);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(t->gl_name));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // Replaces the blank storage with the given bytes, so rgba must hold 4 * 4 * 4 = 64 bytes.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
}

}  // namespace

ref<texture> sky_black_stars() {
    return texture_4x4(std::vector<GLubyte>(4 * 4 * 4, 0), GL_NEAREST);
}

ref<texture> sky_soft_puff() {
    std::vector<GLubyte> rgba;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            rgba.insert(rgba.end(),
                        {255, 255, 255, static_cast<GLubyte>(40 + 30 * column + 40 * row)});
    return texture_4x4(rgba, GL_LINEAR);
}
