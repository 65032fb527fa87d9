/*
 * Opens the SDL OpenGL window and reads "WxH" size texts. screen_open settles the colour depth and
 * the size, then sets the GL attributes, which must come before SDL_SetVideoMode, and then sets
 * the mode. Only when the mode is set does it fill the global `screen` from the size SDL reports,
 * log the driver's GL strings, set the resting GL state from that geometry and start GLEW.
 * read_screen_res adds a warning to parse_screen_res, and read_decimal reads each side for it.
 */
#include "shell/screen.h"

#include <GL/glew.h>

#include <cstdlib>
#include <string_view>

#include "SDL.h"
#include "SDL_opengl.h"
#include "render/driver_memory.h"
#include "render/screen_geometry.h"
#include "shell/globals.h"
#include "util/log.h"
#include "util/to_int.h"

namespace {

// strtoll skips leading blanks, takes a sign and stops at the first non-digit, so "768x32" reads
// 768 and "abc" reads 0. The long long then passes through double to to_int_clamped.
int read_decimal(const std::string& text) {
    return to_int_clamped(static_cast<double>(std::strtoll(text.c_str(), nullptr, 10)));
}

// glGetString may return null, which is logged as empty text.
void log_gl_string(const char* what, GLenum name) {
    const GLubyte* text = glGetString(name);
    log_report('-', "screen open: ", what, text ? reinterpret_cast<const char*>(text) : "");
}

// Reads the global `screen`, so it must run after screen_open assigns it. The projection has a 50
// degree field, an aspect of view_w/view_h (1024x768 gives 1.333) and depth from 1 to 100. The
// alpha test drops fragments whose alpha is 0.
void set_resting_gl_state() {
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(screen.offset_x, screen.offset_y, screen.view_w, screen.view_h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(50.0, static_cast<double>(screen.view_w) / screen.view_h, 1.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
}

}  // namespace

std::pair<int, int> parse_screen_res(const std::string& text) {
    // Only the first lower-case x splits, so "1024x768x32" gives (1024, 768) and "1024X768" gives
    // (0, 0).
    const size_t x = text.find('x');
    if (x == std::string::npos) return {0, 0};
    return {read_decimal(text.substr(0, x)), read_decimal(text.substr(x + 1))};
}

std::pair<int, int> read_screen_res(const std::string& text, const std::string& source) {
    // True when strtoll converted something, which moves `end` past `start`; "", " " and "abc"
    // give false.
    const auto holds_number = [](const std::string& side) {
        const char* start = side.c_str();
        char* end = nullptr;
        std::strtoll(start, &end, 10);
        return end != start;
    };
    const size_t x = text.find('x');
    if (x == std::string::npos || !holds_number(text.substr(0, x)) ||
        !holds_number(text.substr(x + 1)))
        log_report('!', "screen open warning: the screen size ``", text, "'' from ", source,
                   " is missing or unreadable; write it as <width>x<height> with a small x, "
                   "such as 1024x768");
    // The parse result is returned whether or not the warning was logged.
    return parse_screen_res(text);
}

int screen_open(int width, int height, bool fullscreen) {
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    // With no info or no pixel format, depth is left at 0, which the next check replaces.
    int depth = info && info->vfmt ? info->vfmt->BitsPerPixel : 0;
    if (depth < 15) {
        log_report('!', "screen open warning: desktop color resolution is ", depth,
                   "; using 16 instead");
        depth = 16;
    }
    // Either side being too small resets both: 1024x400 becomes 640x480, not 1024x480.
    if (width < 640 || height < 480) {
        log_line('!', "screen open warning: resolution too small, defaulting to 640x480");
        width = 640;
        height = 480;
    }
    log_report('-', "screen open: want BPP is ", depth);
    log_line('-', "screen open: setting GL color sizes attributes");
    // 15 and 16 bit depths ask for 5 bits per channel; any other depth, such as 24 or 32, asks for
    // 8.
    const int colour_bits = depth == 15 || depth == 16 ? 5 : 8;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, colour_bits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, colour_bits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, colour_bits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    if (SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, 1) != 0)
        log_line('!', "screen open warning: no swap control");

    log_line('-', "setting video mode");
    Uint32 flags = SDL_OPENGL | SDL_HWSURFACE;
    if (fullscreen) flags |= SDL_FULLSCREEN;
    keep_driver_memory();
    screen_surface = SDL_SetVideoMode(width, height, depth, flags);
    if (!screen_surface) {
        // With no X display SDL falls back to a driver that cannot draw OpenGL at all; that is
        // no fault of the mode, so say what is missing instead.
        char driver[32] = "";
        SDL_VideoDriverName(driver, sizeof driver);
        if (std::string_view(driver) != "x11") {
            log_report(
                '*', "screen open fatal: no display could be opened (SDL's video driver is ``",
                driver, "'', which cannot draw); start the game on a desktop, or set DISPLAY ",
                "to a running X server");
            return -1;
        }
        // Name the mode and the way out: the player cannot guess either from the bare failure.
        log_report('*', "screen open fatal: couldn't set GL mode ", width, "x", height, " at ",
                   depth, " bits per pixel", fullscreen ? ", full screen" : ", in a window", " (",
                   SDL_GetError(), "); change screen_res or fullscreen_flag in ",
                   "options.txt, or start with -res <width>x<height> -windowed");
        return -1;
    }
    // Queried again after the mode is set, so the geometry comes from the size SDL reports rather
    // than the requested width and height.
    info = SDL_GetVideoInfo();
    log_report('-', "screen open: true aspect ",
               static_cast<double>(info->current_w) / info->current_h);
    screen = screen_geometry::of_window(info->current_w, info->current_h);

    log_line('-', "screen open: querying GL info... ");
    log_gl_string("vendor: ", GL_VENDOR);
    log_gl_string("renderer: ", GL_RENDERER);
    log_gl_string("version: ", GL_VERSION);
    log_gl_string("GL extensions: ", GL_EXTENSIONS);
    // Needs the GL context, which exists only after SDL_SetVideoMode has succeeded.
    set_resting_gl_state();
    set_clear_color(vecco<float, 4>(0.4f, 0.6f, 1.0f, 1.0f));
    // The game needs glActiveTexture beyond OpenGL 1.1; GLEW provides the entry points.
    const GLenum glew = glewInit();
    if (glew != GLEW_OK)
        log_report('!', "screen open warning: glew init failed: ",
                   reinterpret_cast<const char*>(glewGetErrorString(glew)));
    // A failed glewInit only warns; the window still counts as open.
    return 0;
}
