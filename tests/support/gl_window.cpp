/*
 * Opens one SDL OpenGL window per test suite and gives each test a known GL state, along with
 * helpers that read pixels, stencil, depth and state values back. The open flag is file-level, so
 * opening while a window is open, or closing while none is, does nothing. SetUp drains old GL
 * errors and resets the matrices and switches. TearDown then fails the test if any GL error
 * remains.
 */
#include "support/gl_window.h"

#include "SDL.h"

#include <cstdlib>
#include <ostream>

namespace {
// Set only after SDL, the video mode and GLEW have all succeeded.
bool window_open = false;
}

void PrintTo(const rgba_pixel& p, std::ostream* os) {
    *os << "rgba(" << int(p.r) << "," << int(p.g) << "," << int(p.b) << "," << int(p.a) << ")";
}

std::string gl_window_open(int w, int h, int bpp) {
    // Returns an empty string on success or when a window is already open; otherwise it returns
    // the failing step's message.
    if (window_open) return "";
    // A missing display must fail loudly, not fall back to a driver without GL.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) return std::string("SDL_Init: ") + SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // Asks for alpha bits only with 32-bit colour and for none at other depths.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, bpp == 32 ? 8 : 0);
    if (!SDL_SetVideoMode(w, h, bpp, SDL_OPENGL)) {
        std::string error = std::string("SDL_SetVideoMode: ") + SDL_GetError();
        // Quits the video subsystem on failure so a later open starts from scratch; the GLEW
        // failure path does the same.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return error;
    }
    GLenum glew = glewInit();
    if (glew != GLEW_OK) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return std::string("glewInit: ") + reinterpret_cast<const char*>(glewGetErrorString(glew));
    }
    window_open = true;
    return "";
}

void gl_window_close() {
    if (!window_open) return;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    window_open = false;
}

void gl_window::SetUpTestSuite() {
    std::string error = gl_window_open(width, height, 32);
    if (!error.empty()) FAIL() << "GL window: " << error;
}

void gl_window::TearDownTestSuite() {
    gl_window_close();
}

void gl_window::SetUp() {
    // Stops each test here when the suite's open failed, instead of issuing GL calls without a
    // context.
    ASSERT_TRUE(window_open) << "GL window did not open";
    // Drains errors left by earlier code, so TearDown sees only errors raised by this test.
    while (glGetError() != GL_NO_ERROR) {
    }
    glViewport(0, 0, width, height);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glColor4f(1, 1, 1, 1);
    glReadBuffer(GL_BACK);
    glDrawBuffer(GL_BACK);
    clear(0, 0, 0, 0);
}

void gl_window::TearDown() {
    if (!window_open) return;
    GLenum error = glGetError();
    EXPECT_EQ(error, static_cast<GLenum>(GL_NO_ERROR)) << "GL error left by the test: " << error;
}

rgba_pixel gl_window::read_pixel(int x, int y) {
    // Reads a 1 x 1 block and returns its only pixel.
    return read_pixels(x, y, 1, 1).front();
}

std::vector<rgba_pixel> gl_window::read_pixels(int x, int y, int w, int h) {
    std::vector<rgba_pixel> out(static_cast<size_t>(w) * h);
    // Alignment 1 packs rows tightly, matching the vector's layout of w * h pixels read upward
    // from (x, y).
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

int gl_window::read_stencil(int x, int y) {
    GLubyte value = 0;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &value);
    return value;
}

float gl_window::read_depth(int x, int y) {
    GLfloat value = 0;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &value);
    return value;
}

GLint gl_window::gl_int(GLenum what) {
    GLint value = 0;
    glGetIntegerv(what, &value);
    return value;
}

bool gl_window::gl_bool(GLenum what) {
    GLboolean value = GL_FALSE;
    glGetBooleanv(what, &value);
    // Only GL_TRUE counts as true.
    return value == GL_TRUE;
}

GLint gl_window::tex_level_int(GLint level, GLenum what) {
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, what, &value);
    return value;
}

GLint gl_window::tex_param_int(GLenum what) {
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, what, &value);
    return value;
}

void gl_window::set_pixel_projection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit per window pixel with the origin at bottom left, and depth from -100 to 100.
    glOrtho(0, width, 0, height, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void gl_window::clear(float r, float g, float b, float a) {
    glClearColor(r, g, b, a);
    glClearStencil(0);
    glClearDepth(1.0);
    // Clears colour, depth (to 1) and stencil (to 0) in one call.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}
