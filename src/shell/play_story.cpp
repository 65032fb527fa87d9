/*
 * Runs the story mode, whose scene is driven by the story script's callbacks. It draws with a
 * default render state, clearing the world's pass and drawing the sky only when show_sky_flag is
 * set, then the UI and the single lens effect on top.
 */
#include "shell/play_story.h"

#include "render/render_switches.h"
#include "render/rstate.h"
#include "script/game_include.h"
#include "shell/globals.h"
#include "shell/script_callback.h"
#include "util/log.h"
#include "world/world.h"
#include "render/screen_geometry.h"
#include "render/render_switches.h"

void play_story::init(lua_State* L) {
    lua_state = L;
    ui.init(L, "story_dt", vecco<double, 3>(screen.ui_w, screen.ui_h, 0));
    show_sky_flag = false;
    game::include(L, "story");
}

void play_story::open() {
    // A false return from the callback is reported as story.open missing from the Lua code.
    if (!script_callback::call(lua_state, "story", "open"))
        log_report('*', "play story open fatal: can't find story.open () in lua code");
}

void play_story::close() {
    if (!script_callback::call(lua_state, "story", "close"))
        log_report('*', "play story close fatal: can't find story.close () in lua code");
}

void play_story::update(double dt) {
    // Without the script's update the scene stands still: no effect, sky or UI step.
    if (!script_callback::call(lua_state, "story", "update", dt)) return;
    if (lenseffect) lenseffect->update(dt);
    if (cur_world && cur_world->sky_ref) cur_world->sky_ref->update(dt);
    ui.update(dt);
}

bool play_story::notice(SDL_Event* event) {
    return ui.notice(event);
}

void play_story::render() {
    // A fresh default render state each frame; this mode keeps no camera of its own.
    rstate rs;
    if (cur_world) {
        cur_world->render(rs, pass_clear);
        // The clear pass may have removed the world, so it is checked again.
        if (show_sky_flag && cur_world) cur_world->render(rs, pass_sky);
    }
    ui.render();
    if (lenseffect) lenseffect->render(lens_view{screen.view_w, screen.view_h, shadows_flag});
}
