#include "shell/error_screen.h"

#include <GL/glew.h>

#include "SDL.h"
#include "nisk/font.h"
#include "shell/globals.h"
#include "util/itostr.h"
#include "util/log.h"

namespace {

// Pixel units over the view, y growing downward, the previous projection kept.
void push_pixel_projection() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, screen_w, screen_h, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
}

void pop_projection() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void draw_page(const nisk::font& font, const std::string& title,
               const std::vector<std::string>& lines) {
    push_pixel_projection();
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    double pen = 50;
    font.render_string(vecco<double, 3>(50.0, pen, 0.0), vecco<double, 3>(32.0, 32.0, 0.0), title,
                       false);
    pen += 50;
    for (const std::string& line : lines) {
        font.render_string(vecco<double, 3>(50.0, pen, 0.0), vecco<double, 3>(24.0, 24.0, 0.0),
                           line, false);
        pen += 30;
    }
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
    pop_projection();
}

// Takes every waiting event straight from SDL; true when one closes the page.
bool closing_key_pressed() {
    bool closed = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_KEYDOWN &&
            (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_SPACE))
            closed = true;
    }
    return closed;
}

}  // namespace

void main_show_serious_error_screen(const std::string& title, std::vector<std::string> lines) {
    for (const char* line : {"", "We're sorry for this, it's a major bummer. :-(", "",
                             support_email, "", "(Press ESC or SPACE to exit.)"})
        lines.push_back(line);
    // Held for the whole page: a script registering "simple" again cannot run meanwhile,
    // but the handle keeps the font alive whatever happens to the registry.
    const ref<nisk::font> font = nisk::get_font_ref("simple");
    log_line('-', "main: showing serious error screen");
    if (!font) {
        log_line('*', "main: no font, cannot display message");
        return;
    }
    for (bool closed = false; !closed;) {
        SDL_Delay(100);
        SDL_GL_SwapBuffers();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw_page(*font, title, lines);
        closed = closing_key_pressed();
    }
}

void show_percentage_loading_bar(double fraction) {
    glClearColor(82 / 255.0f, 171 / 255.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    push_pixel_projection();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glColor4f(1, 1, 1, 0.85f);
    const double middle = screen_h / 2;
    const double right = fraction * screen_w;
    glBegin(GL_QUADS);
    glVertex2d(0, middle + 25);
    glVertex2d(right, middle + 25);
    glVertex2d(right, middle - 25);
    glVertex2d(0, middle - 25);
    glEnd();
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    pop_projection();
    SDL_GL_SwapBuffers();
    glClearColor(0, 0, 0, 0);
}

std::vector<std::string> corrupted_slot_lines(const std::string& filename, int k) {
    const std::string slot = itostr(k);
    return {"One of your saved games appears to be corrupted:",
            "",
            "   " + filename + " (slot #" + slot + ")",
            "   in " + get_user_folder(),
            "",
            "If you start a new game in slot #" + slot + ", your EXISTING SAVE WILL BE ERASED.",
            "",
            "If you wish to make a copy of this save file, please EXIT IMMEDIATELY from",
            "the title screen and do so before starting a new game or attempting to continue."};
}

std::vector<std::string> io_failure_lines() {
    return {"A problem was detected while reading one of the game's data files:",
            "",
            "ERROR: " + get_io_failure_message(),
            "",
            "1. If this keeps happening, it may indicate a hard drive failure or other serious "
            "hardware problem.",
            "2. If you are seeing this message the first time you play, please re-install and "
            "try again.",
            "3. Your progress has NOT been saved, to reduce the chance of corrupting your save "
            "game completely."};
}
