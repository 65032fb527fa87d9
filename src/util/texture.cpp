/*
 * Owns OpenGL 2D textures. init_blank makes an empty one, texture_create uploads a pixel_rows
 * picture and records a per-pixel mask of non-zero alpha, and the destructor deletes the GL name
 * unless it is -1. Square pictures drawn with nearest filtering get a hand-built mipmap chain from
 * halve; all others leave mipmaps to GL.
 */
#include "util/texture.h"

#include "util/log.h"

#include <GL/glew.h>

#include <cstring>

texture::~texture() {
    // -1 stands for no GL name, so a texture that never got one deletes nothing.
    if (gl_name != -1) {
        GLuint name = static_cast<GLuint>(gl_name);
        glDeleteTextures(1, &name);
    }
    gl_name = -1;
}

void texture::set_params(int wrap_s, int wrap_t, int mag_filter, int min_filter) {
    // Binds first, because glTexParameteri acts on the bound texture.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(gl_name));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap_s);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap_t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag_filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
}

void texture::set_orig_size_in_pixels(int width, int height) {
    orig_size[0] = width;
    orig_size[1] = height;
}

bool texture::check_mask(int x, int y) const {
    // Points outside the picture count as not in the mask.
    if (x < 0 || y < 0 || x >= w || y >= h) return false;
    return mask[static_cast<size_t>(y) * w + x];
}

void texture::init_blank(int width, int height, int format) {
    w = width;
    h = height;
    size = vecco<double, 3>(width, height, 0);
    orig_size = size;
    mask.assign(static_cast<size_t>(width) * height, false);
    GLuint name = 0;
    glGenTextures(1, &name);
    gl_name = static_cast<int32_t>(name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Mipmap generation is switched on before level 0 is given, so GL derives the smaller levels
    // from it.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    // Null data only reserves storage, whose content is undefined.
    glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, format, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
}

namespace {

// Next level of the own mipmap chain: pixel (x, y) is pixel (2x, 2y) of the level above.
std::vector<unsigned char> halve(const std::vector<unsigned char>& level, int w, int h, int bpp) {
    // Point sampling with no averaging; odd sides drop their last row or column, e.g. 5 x 3
    // becomes 2 x 1.
    int nw = w / 2, nh = h / 2;
    std::vector<unsigned char> next(static_cast<size_t>(nw) * nh * bpp);
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x)
            std::memcpy(&next[(static_cast<size_t>(y) * nw + x) * bpp],
                        &level[(static_cast<size_t>(2 * y) * w + 2 * x) * bpp], bpp);
    return next;
}

}  // namespace

ref<texture> texture_create(const pixel_rows& pixels, bool nearest) {
    int depth = pixels.depth;
    GLenum format = depth == 8 ? GL_ALPHA : depth == 24 ? GL_RGB : depth == 32 ? GL_RGBA : 0;
    if (!format) {
        log_report('*', "load texture fatal: unsupported image bpp ", depth);
        return ref<texture>();
    }
    int w = pixels.w, h = pixels.h;
    if (w <= 0 || h <= 0) {
        log_report('*', "load texture fatal: empty image ", w, "x", h);
        return ref<texture>();
    }
    ref<texture> tex = mkref(new texture);
    tex->mask.assign(static_cast<size_t>(w) * h, false);
    tex->w = w;
    tex->h = h;
    tex->size = vecco<double, 3>(w, h, 0);

    int bpp = pixels.bytes_per_pixel();
    // 24-bit pictures are opaque, while 8-bit alpha maps are not and keep an all-false mask.
    // 32-bit pictures are opaque only if every alpha is 255, and their mask marks each pixel whose
    // alpha is above 0.
    tex->fully_opaque = bpp == 3;
    if (bpp == 4) {
        tex->fully_opaque = true;
        for (size_t i = 0; i < tex->mask.size(); ++i) {
            const unsigned char alpha = pixels.bytes[i * 4 + 3];
            tex->mask[i] = alpha > 0;
            if (alpha != 255) tex->fully_opaque = false;
        }
    }

    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Rows are packed without padding, e.g. 3 pixels of 24 bits make 9 bytes, so the default
    // 4-byte row alignment would misread them.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    nearest ? GL_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    if (!nearest || w != h) {
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
        glTexImage2D(GL_TEXTURE_2D, 0, format, w, h, 0, format, GL_UNSIGNED_BYTE,
                     pixels.bytes.data());
    } else {
        std::vector<unsigned char> buffer;
        // Halves a square side down to 1, e.g. side 6 gives levels of 6, 3 and 1.
        for (int level = 0, side = w;; ++level, side /= 2) {
            const std::vector<unsigned char>& current = level == 0 ? pixels.bytes : buffer;
            glTexImage2D(GL_TEXTURE_2D, level, format, side, side, 0, format, GL_UNSIGNED_BYTE,
                         current.data());
            if (side == 1) break;
            buffer = halve(current, side, side, bpp);
        }
    }
    // The name is stored only on success; the early returns above create no GL object.
    tex->gl_name = static_cast<int32_t>(name);
    return tex;
}
