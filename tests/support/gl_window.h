// A real OpenGL window for drawing tests: SDL 1.2 over the X11 driver (Xvfb in the test
// run), GLEW initialised, helpers that read pixels, stencil, depth and GL state back.
// The window opens on the first SetUp of a process and stays open until the suite ends;
// nothing touches SDL or X before SetUp, so test discovery never needs a display.
#pragma once

#include <GL/glew.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct rgba_pixel {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const rgba_pixel&) const = default;
};
void PrintTo(const rgba_pixel& p, std::ostream* os);

// Opens (or keeps) the window; usable without the fixture. Returns an empty text on
// success, otherwise what failed (SDL's or GLEW's error text).
std::string gl_window_open(int w, int h, int bpp);
void gl_window_close();

class gl_window : public ::testing::Test {
  public:
    static constexpr int width = 128;
    static constexpr int height = 128;

    // Pixel (x, y) of the back buffer, y counted from the bottom row as GL does.
    static rgba_pixel read_pixel(int x, int y);
    // A rectangle of the back buffer, rows from the bottom, w * h entries.
    static std::vector<rgba_pixel> read_pixels(int x, int y, int w, int h);
    static int read_stencil(int x, int y);
    static float read_depth(int x, int y);

    static GLint gl_int(GLenum what);
    static bool gl_bool(GLenum what);
    static GLint tex_level_int(GLint level, GLenum what);  // of the texture bound to 2D
    static GLint tex_param_int(GLenum what);               // of the texture bound to 2D

    // Matrices so that vertex (x, y) lands on window pixel (x, y), z in [-100, 100].
    static void set_pixel_projection();
    static void clear(float r, float g, float b, float a);

  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    // Fresh default state before every test: viewport, identity matrices, black clear,
    // no texture bound, no blending, depth and stencil tests off.
    void SetUp() override;
    // Fails the test when the GL error queue is not empty.
    void TearDown() override;
};
