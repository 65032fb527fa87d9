/*
 * Runs the title screen: init builds the UI context and a sky set to half a day, and the script
 * table title_ui is called on each opening, closing, frame and save-slot continuation.
 */
#include "shell/play_title.h"

#include "render/renderpass.h"
#include "script/game_include.h"
#include "shell/globals.h"
#include "shell/script_callback.h"
#include "render/screen_geometry.h"

void play_title::init(lua_State* L) {
    lua_state = L;
    ui.init(L, "title_dt", vecco<double, 3>(screen.ui_w, screen.ui_h, 0));
    game::include(L, "title_ui");
    sky = mkref(new ::sky);
    sky->init();
    sky->set_daytime(0.5, vecco<double, 3>(1, 0, 0));
}

void play_title::open() {
    script_callback::call(lua_state, "title_ui", "open");
}

void play_title::close() {
    script_callback::call(lua_state, "title_ui", "close");
}

void play_title::update(double dt) {
    ui.update(dt);
    if (sky) sky->update(dt);
    script_callback::call(lua_state, "title_ui", "update", dt);
}

bool play_title::notice(SDL_Event* event) {
    return ui.notice(event);
}

// The sky's clear pass runs before its sky pass, and the UI is drawn after both so that it lies
// over the sky.
void play_title::render() {
    if (sky) {
        sky->render(0, pass_clear);
        sky->render(0, pass_sky);
    }
    ui.render();
}

void play_title::continue_saveslot(int slot) {
    script_callback::call(lua_state, "title_ui", "continue", slot + 1);
}
