/*
 * Runs the explore mode's frame. init loads the explore scripts and points the UI sprite views at
 * this mode's render state, which the destructor undoes only while it still points here. Each
 * update reads pause_flag and time_factor from the script table, runs steps until the current area
 * holds still, then advances the explored map, UI, mouse world point and lens effects. render
 * copies the camera into the render state, draws the world's passes in a fixed order, the sorted
 * lens effects, the overlay pass and the UI. Input goes to the UI first, and what it does not use
 * becomes script callbacks.
 */
#include "shell/play_explore.h"

#include <algorithm>
#include <functional>
#include <numbers>
#include <optional>

#include "nisk/renderable_sprite.h"
#include "render/render_switches.h"
#include "script/game_include.h"
#include "shell/globals.h"
#include "shell/playmode.h"
#include "shell/script_callback.h"
#include "util/key_names.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "world/world.h"
#include "render/screen_geometry.h"
#include "render/render_switches.h"

namespace {

using lua_body = std::function<void(lua_State*)>;

int run_body(lua_State* L) {
    // The light userdata that run_protected passed through lua_cpcall; popping it leaves body an
    // empty stack.
    const auto* body = static_cast<const lua_body*>(lua_touserdata(L, 1));
    lua_pop(L, 1);
    (*body)(L);
    return 0;
}

// Runs body in protected mode: the field reads and writes go through metamethods, and a
// raising one must be reported instead of ending the process.
void run_protected(lua_State* L, const lua_body& body) {
    if (lua_cpcall(L, run_body, const_cast<lua_body*>(&body)) == 0) return;
    // On failure lua_cpcall leaves the error object on the stack; it may not be a string, hence
    // the fallback, and it is popped after the report.
    const char* message = lua_tostring(L, -1);
    log_report('*', "play explore fatal: reading the table explore failed: ",
               message ? message : "(no message)");
    lua_pop(L, 1);
}

}  // namespace

void play_explore::init(lua_State* L) {
    open_flag = false;
    view_altitude = 0;
    // Only a start value: the first grab_camera_vars replaces it with the script's view_angle
    // times pi.
    view_angle = std::numbers::pi / 2;
    lua_state = L;
    render_state.set_camera_constrain(vecco<int, 2>(50, 50));
    // The UI's sprite views draw with the scene's render state while this mode exists.
    nisk::renderable_sprite::view_state = &render_state;
    ui.init(L, "explore_dt", vecco<double, 3>(screen.ui_w, screen.ui_h, 0));
    game::include(L, "explore_ui");
    game::include(L, "explore");
    // Runs after both includes, so the explore table and its UI helpers exist when init runs.
    script_callback::call(L, "explore", "init");
}

play_explore::~play_explore() {
    // Another mode made later may have taken view_state; clearing it then would blank that mode's
    // sprite views.
    if (nisk::renderable_sprite::view_state == &render_state)
        nisk::renderable_sprite::view_state = nullptr;
}

void play_explore::open() {
    // A second open is reported and skipped, so the script's open callback never runs twice
    // without a close between.
    if (open_flag) {
        log_report('*', "play explore open fatal: already open");
        return;
    }
    open_flag = true;
    script_callback::call(lua_state, "explore", "open");
}

void play_explore::close() {
    if (!open_flag) {
        log_report('*', "play explore close fatal: not open");
        return;
    }
    open_flag = false;
    script_callback::call(lua_state, "explore", "close");
}

bool play_explore::push_script_table() {
    lua_getglobal(lua_state, "explore");
    if (lua_istable(lua_state, -1)) return true;
    lua_pop(lua_state, 1);
    // Reported once per mode object; update and grab_camera_vars call this every frame.
    if (!table_warned) {
        table_warned = true;
        log_report('*',
                   "play explore fatal: the global explore is not a table; its fields "
                   "keep their defaults");
    }
    return false;
}

void play_explore::update(double dt) {
    if (!cur_world) {
        log_report('*', "play explore update fatal: no current world");
        return;
    }
    bool paused = false;
    double time_factor = 1;
    // Without a Lua state the frame runs unpaused at time factor 1.
    if (lua_state) {
        run_protected(lua_state, [&](lua_State* L) {
            if (!push_script_table()) return;
            paused = luahelp_table_getboolean(L, "pause_flag", false);
            time_factor = luahelp_table_getnumber(L, "time_factor", 1);
            lua_pop(L, 1);
        });
    }
    if (!paused) {
        // A script that moves the player to another area gets a full step there at once;
        // the loop ends when a step keeps the area, or leaves no area or no world.
        std::optional<std::string> recorded;
        // Trace: pass 0 records area A and steps; if the step keeps A, pass 1 sees A and stops
        // after one step. If it moves to B, pass 1 records B and steps again, and pass 2 stops.
        // With no area at pass 0 the loop steps once and pass 1 stops. The comparison is with the
        // previous pass only, so A to B to A keeps stepping, up to max_steps.
        for (int pass = 0;; ++pass) {
            if (!cur_world) break;
            if (cur_world->cur_area) {
                if (recorded && *recorded == cur_world->cur_area->name) break;
                recorded = cur_world->cur_area->name;
            } else if (pass > 0) {
                break;
            }
            if (pass == max_steps) {
                log_report('!', "play explore update warning: the current area changed in each of ",
                           max_steps, " steps; the rest waits for the next frame");
                break;
            }
            // The world and script run on scaled time; the camera eases on real time.
            step(dt, dt * time_factor);
        }
        // Once per frame, however many steps ran.
        update_automapper(dt);
    }
    // The UI and lens effects keep running while paused.
    ui.update(dt);
    // The camera may have moved under a still pointer, so the world point is computed again.
    mouse_worldpos = mousepos_to_worldpos(mouse_pos);
    call_mousemotion(mouse_worldpos);
    update_lenseffects(dt);
}

void play_explore::step(double dt, double scaled_dt) {
    if (cur_world) cur_world->update(listener, scaled_dt);
    // The script's update comes after the world's, and the view fields are read after it, so the
    // camera follows what the script set in this step.
    call_update(scaled_dt);
    grab_camera_vars();
    camera.set_want(view_altitude, view_center, view_angle);
    camera.set_tilt_angle(tilt_angle);
    camera.update(dt);
    // The listener hears from the camera's eased centre, not the wanted one.
    listener.position = camera.get_center();
}

void play_explore::grab_camera_vars() {
    if (!lua_state) return;
    const bool inside =
        cur_world && cur_world->cur_area && cur_world->cur_area->get_player_inside();
    run_protected(lua_state, [&](lua_State* L) {
        if (!push_script_table()) return;
        luahelp_table_setboolean(L, "is_player_inside", inside);
        view_altitude = luahelp_table_getnumber(L, "view_altitude", 0);
        // The script gives the angle in half-turns: 0.5 becomes pi/2. A missing field gives 0.
        view_angle = luahelp_table_getnumber(L, "view_angle", 0) * std::numbers::pi;
        view_center = luahelp_table_getrpos(L, "view_center", vecco<double, 3>());
        tilt_angle = luahelp_table_getnumber(L, "tilt_angle", 0);
        lua_pop(L, 1);
    });
}

void play_explore::update_automapper(double dt) {
    if (!automapper) return;
    if (cur_world && cur_world->cur_area) {
        const ref<sprite> player = cur_world->cur_area->find_sprite("player");
        // Without the sprite or its body the map keeps the last player position it was given.
        if (player && player->body) automapper->set_player_pos(player->body->p);
    }
    automapper->update(dt);
}

void play_explore::update_lenseffects(double dt) {
    // Rebuilt from the map each update, so an effect dropped from lenseffects stops being drawn.
    sorted_lenseffects.clear();
    for (auto& [name, effect] : lenseffects) {
        effect->update(dt);
        sorted_lenseffects.push_back(effect);
    }
    // Stable, so effects of equal z order keep their name order.
    std::stable_sort(sorted_lenseffects.begin(), sorted_lenseffects.end(),
                     lenseffect_ref_comparator);
}

bool play_explore::notice(SDL_Event* event) {
    if (ui.notice(event)) return true;
    switch (event->type) {
        case SDL_KEYDOWN:
            call_keydown(event->key.keysym.sym);
            break;
        case SDL_KEYUP:
            // A released key is reported to the script as keypressed.
            call_keypressed(event->key.keysym.sym);
            break;
        case SDL_MOUSEMOTION:
            mouse_pos = vecco<double, 3>(event->motion.x, event->motion.y, 0);
            mouse_worldpos = mousepos_to_worldpos(mouse_pos);
            call_mousemotion(mouse_worldpos);
            break;
        case SDL_MOUSEBUTTONDOWN:
            call_mousebutton(event->button.button, true);
            break;
        case SDL_MOUSEBUTTONUP:
            call_mousebutton(event->button.button, false);
            break;
        default:
            break;
    }
    // Only the UI consumes events; the script callbacks never stop an event from going on.
    return false;
}

void play_explore::copy_camera_to_render_state() {
    render_state.set_camera(camera.get_altitude(), camera.get_center());
    render_state.set_view_angle(camera.get_angle());
    render_state.set_tilt_angle(camera.get_tilt_angle());
}

// The world may go away inside a pass (a deletion waits for the outermost render), so
// each pass looks for it again.
void play_explore::render_world_pass(renderpass pass) {
    // Set again before each pass, since drawing follows the current play mode.
    render_state.build_view = playmode::cur_mode == playmode::build_mode;
    if (cur_world) cur_world->render(render_state, pass);
}

void play_explore::render() {
    copy_camera_to_render_state();
    for (renderpass pass : {pass_shadow_capture, pass_clear, pass_opaque, pass_sky,
                            pass_transparent, pass_stencil_fill, pass_trans, pass_sky_over})
        render_world_pass(pass);
    const lens_view view{screen.view_w, screen.view_h, shadows_flag};
    for (const ref<::lenseffect>& effect : sorted_lenseffects) effect->render(view);
    // The overlay pass comes after the lens effects, so it is drawn on top of them.
    render_world_pass(pass_overlay);
    ui.render();
}

void play_explore::set_lenseffect(const std::string& name, const ref<::lenseffect>& effect) {
    lenseffects[name] = effect;
    // Passing an empty handle removes the name: it is stored empty, then erased.
    std::erase_if(lenseffects, [](const auto& entry) { return !entry.second; });
}

bool play_explore::has_lenseffect(const std::string& name) const {
    return lenseffects.count(name) != 0;
}

void play_explore::set_automapper(double altitude, const std::string& rep) {
    automapper = mkref(new automap2);
    // With no world the map starts from an empty area handle.
    automapper->init(cur_world ? cur_world->cur_area : ref<area>(), altitude, rep);
}

std::string play_explore::get_automapper_rep() const {
    return automapper ? automapper->get_rep() : std::string();
}

void play_explore::warp_camera() {
    grab_camera_vars();
    camera.set_want(view_altitude, view_center, view_angle);
    // Unlike step, this skips easing, so the camera is at the script's view at once.
    camera.warp_to_want();
    listener.position = camera.get_center();
}

void play_explore::call_update(double dt) {
    script_callback::call(lua_state, "explore", "update", dt);
}

void play_explore::call_keydown(int key) {
    script_callback::call(lua_state, "explore", "keydown", get_key_name_from_sdl_key(key));
}

void play_explore::call_keypressed(int key) {
    script_callback::call(lua_state, "explore", "keypressed", get_key_name_from_sdl_key(key));
}

void play_explore::call_mousemotion(const vecco<double, 3>& p) {
    script_callback::call(lua_state, "explore", "mousemotion", p[0], p[1], p[2]);
}

void play_explore::call_mousebutton(int button, bool pressed) {
    script_callback::call(lua_state, "explore", "mousebutton", button, pressed);
}

vecco<double, 3> play_explore::mousepos_to_worldpos(const vecco<double, 3>& position) const {
    // Uses the target height from the last copy_camera_to_render_state.
    return render_state.mousepos_to_worldpos(position, render_state.target[2]);
}
