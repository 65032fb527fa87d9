// The play mode in which the player walks the world. Each update advances the world in
// steps under the script table explore, eases the camera toward the view fields that the
// script writes into that table, keeps the live explored map around the sprite "player",
// and hands input to the UI context "explore_dt" first and then to the script's key and
// mouse callbacks. Draws the world's passes with its named lens effects on top. Made anew
// at every reset; the game's functions reach it for lens effects, the camera, picking and
// the explored map. Main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "lua.hpp"
#include "nisk/context.h"
#include "render/lenseffect.h"
#include "render/rstate.h"
#include "shell/automap2.h"
#include "shell/camera_struct.h"
#include "shell/play.h"
#include "util/ref.h"
#include "util/vecco.h"
#include "world/sprite.h"

class play_explore : public play {
  public:
    // Passes of the step loop in one update; scripts that switch the current area in
    // every step would otherwise keep the loop running for ever.
    static constexpr int max_steps = 16;

    play_explore() = default;
    ~play_explore() override;

    void init(lua_State* L) override;
    void open() override;
    void close() override;
    void update(double dt) override;
    bool notice(SDL_Event* event) override;
    void render() override;

    // Stores the effect under the name, then drops every entry with an empty handle.
    void set_lenseffect(const std::string& name, const ref<::lenseffect>& effect);
    bool has_lenseffect(const std::string& name) const;
    // A new explored map of the world's current area, loaded from the text rep.
    void set_automapper(double altitude, const std::string& rep);
    std::string get_automapper_rep() const;
    // Jumps the camera to the script's view fields at once.
    void warp_camera();
    // Reads the script's view fields into the members below (and writes is_player_inside).
    void grab_camera_vars();

    void call_update(double dt);
    void call_keydown(int key);
    void call_keypressed(int key);
    void call_mousemotion(const vecco<double, 3>& p);
    void call_mousebutton(int button, bool pressed);

    // The sprite under the mouse: selection mode with gl_select_flag, else colour IDs.
    // Empty when none, and when the world has no current area.
    ref<sprite> pick_sprite();
    ref<sprite> pick_sprite_using_gl_select();
    ref<sprite> pick_sprite_using_colour_id();
    // The world point under a window position on the plane of the camera target's height.
    vecco<double, 3> mousepos_to_worldpos(const vecco<double, 3>& position) const;

    std::map<std::string, ref<::lenseffect>> lenseffects;
    std::vector<ref<::lenseffect>> sorted_lenseffects;
    lua_State* lua_state = nullptr;
    nisk::context ui;
    ref<automap2> automapper;
    camera_struct camera;
    rstate render_state;
    sstate listener;
    vecco<double, 3> mouse_pos;
    vecco<double, 3> mouse_worldpos;
    bool open_flag = false;
    vecco<double, 3> view_center;
    double view_altitude = 0;
    double view_angle = 0;
    double tilt_angle = 0;

  private:
    bool table_warned = false;

    // Pushes the global table explore and returns true; when it is not a table nothing
    // stays pushed, and the first time this is reported.
    bool push_script_table();
    // One pass of the step loop: world, script update, view fields, camera, listener.
    void step(double dt, double scaled_dt);
    void update_automapper(double dt);
    void update_lenseffects(double dt);
    void copy_camera_to_render_state();
    void render_world_pass(renderpass pass);
    ref<sprite> sprite_of_pick_name(int name) const;
};
