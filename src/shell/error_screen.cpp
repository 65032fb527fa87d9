#include "shell/error_screen.h"

#include <GL/glew.h>

#include <algorithm>

#include "SDL.h"
#include "nisk/font.h"
#include "shell/globals.h"
#include "shell/quit_signals.h"
#include "util/itostr.h"
#include "util/log.h"
#include "render/screen_geometry.h"

namespace {

// Pixel units over the view, y growing downward, the previous projection kept.
void push_pixel_projection() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, screen.view_w, screen.view_h, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
}

void pop_projection() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// The page at the sizes it is meant to have (title 32, lines 24, pens moving 50 and 30) when
// it fits the view; otherwise long lines are broken at blanks and, only when that is not
// enough, everything shrinks together, so no text is ever drawn outside the window.
struct page_layout {
    double factor = 1;
    std::string title;
    std::vector<std::string> lines;
};

constexpr double page_left = 50, page_top = 50, page_right_margin = 20, page_bottom_margin = 10;

// Breaks the text at blanks into pieces no wider than `width` (a single longer word is cut).
void wrap_into(const nisk::font& font, double size, const std::string& text, double width,
               std::vector<std::string>& out) {
    const vecco<double, 3> scale(size, size, 0.0);
    if (text.empty() || font.get_length(scale, text) <= width) {
        out.push_back(text);
        return;
    }
    std::string rest = text;
    while (!rest.empty() && font.get_length(scale, rest) > width) {
        size_t fit = 0;
        while (fit < rest.size() && font.get_length(scale, rest.substr(0, fit + 1)) <= width) ++fit;
        size_t cut = rest.rfind(' ', fit);
        if (cut == std::string::npos || cut == 0) cut = std::max<size_t>(fit, 1);
        out.push_back(rest.substr(0, cut));
        rest.erase(0, cut);
        while (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
    }
    if (!rest.empty()) out.push_back(rest);
}

page_layout lay_out_page(const nisk::font& font, const std::string& title,
                         const std::vector<std::string>& lines) {
    const double width = screen.view_w - page_left - page_right_margin;
    const double bottom = screen.view_h - page_bottom_margin;
    page_layout page;
    for (double factor = 1; factor > 0.2; factor *= 0.9) {
        page.factor = factor;
        std::vector<std::string> titles;
        wrap_into(font, 32 * factor, title, width, titles);
        page.title = titles.empty() ? std::string() : titles.front();
        page.lines.assign(titles.begin() + (titles.empty() ? 0 : 1), titles.end());
        for (const std::string& line : lines) wrap_into(font, 24 * factor, line, width, page.lines);
        // The last baseline, plus a quarter of a line for the letters reaching below it.
        const double last = page_top + 50 * factor + 30 * factor * (page.lines.size() - 1);
        if (titles.size() <= 1 && last + 6 * factor <= bottom) break;
    }
    return page;
}

void draw_page(const nisk::font& font, const page_layout& page) {
    push_pixel_projection();
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const double f = page.factor;
    double pen = page_top;
    font.render_string(vecco<double, 3>(page_left, pen, 0.0), vecco<double, 3>(32 * f, 32 * f, 0.0),
                       page.title, false);
    pen += 50 * f;
    for (const std::string& line : page.lines) {
        font.render_string(vecco<double, 3>(page_left, pen, 0.0),
                           vecco<double, 3>(24 * f, 24 * f, 0.0), line, false);
        pen += 30 * f;
    }
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
    pop_projection();
}

enum class page_close { open, key, quit };

// Takes every waiting event straight from SDL. Escape or Space closes the page; so does a
// quit event, which wins over a key taken in the same pass.
page_close take_page_events() {
    page_close close = page_close::open;
    SDL_Event event;
    while (poll_sdl_event(&event)) {
        if (event.type == SDL_QUIT)
            close = page_close::quit;
        else if (close == page_close::open && event.type == SDL_KEYDOWN &&
                 (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_SPACE))
            close = page_close::key;
    }
    return close;
}

}  // namespace

bool main_show_serious_error_screen(const std::string& title, std::vector<std::string> lines) {
    for (const char* line : {"", "We're sorry for this, it's a major bummer. :-(", "",
                             support_email, "", "(Press ESC or SPACE to exit.)"})
        lines.push_back(line);
    // Held for the whole page: a script registering "simple" again cannot run meanwhile,
    // but the handle keeps the font alive whatever happens to the registry.
    const ref<nisk::font> font = nisk::get_font_ref("simple");
    log_line('-', "main: showing serious error screen");
    // A font whose picture failed to load holds no glyphs: its page would be one flat colour
    // waiting for a key nothing asks for, which a player takes for a hang.
    if (!font || !font->drawable() || font->glyphs.empty()) {
        log_line('*', "main: no font, cannot display message");
        return false;
    }
    const page_layout page = lay_out_page(*font, title, lines);
    page_close close = page_close::open;
    while (close == page_close::open) {
        SDL_Delay(100);
        SDL_GL_SwapBuffers();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw_page(*font, page);
        close = take_page_events();
    }
    if (close == page_close::key) return false;
    log_line('-', "main: got sdl quit command, closing serious error screen");
    return true;
}

void show_percentage_loading_bar(double fraction) {
    glClearColor(82 / 255.0f, 171 / 255.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    push_pixel_projection();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glColor4f(1, 1, 1, 0.85f);
    const double middle = screen.view_h / 2;
    const double right = fraction * screen.view_w;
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
