/*
 * Builds a throwaway game in a temporary folder. It writes a picture, two sounds and Lua mode
 * scripts, then opens the loader, a 128-pixel window, the audio on SDL's dummy driver and a Lua
 * state. That state holds the engine's callbacks, the published name lists and the hostile script.
 * open fills the engine's globals, which frame and close then use. close releases them roughly in
 * reverse and restores the working folder open saved.
 */
#include "hostile_game.h"

#include <GL/glew.h>

#include "hostile_controller.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "audio/ridaz_mixer.h"
#include "audio/ridaz_music.h"
#include "audio/soundable.h"
#include "nisk/element.h"
#include "nisk/font.h"
#include "nisk/mouse_state.h"
#include "nisk/renderable.h"
#include "nisk/script_api.h"
#include "render/lenseffect.h"
#include "render/resting_state.h"
#include "render/screen_geometry.h"
#include "render/trans.h"
#include "renderables/renderable.h"
#include "script/game_rn.h"
#include "script_api/game.h"
#include "shell/audio_device.h"
#include "shell/globals.h"
#include "shell/options.h"
#include "shell/playcontroller.h"
#include "shell/playmode.h"
#include "support/asset_bytes.h"
#include "support/gl_window.h"
#include "util/fileglob.h"
#include "util/loader.h"
#include "util/log.h"
#include "world/mover_factory.h"
#include "world/simulation.h"
#include "world/world.h"
#include "world/world_sound_outlet.h"

namespace {

// The one size used for the window, the GL viewport, the resting GL state and the screen geometry.
constexpr int view = 128;

// Every mode's callbacks go to the hostile script; the font serves the UI's texts.
const char* const ui_init_script = R"(
local font = {texture = "pic.png", pixelsize = 1}
for code = 0, 255 do
  font["glyph_" .. code] = {texcoord_x = 0, texcoord_y = 0, size_x = 0.5, size_y = 1,
                            bearing_x = 0, bearing_y = 1, advance = 0.6}
end
ui.register_font("simple", font)
ui.register_font("pixel", font)
hostile.callback("ui_init")
)";
const char* const title_script =
    "title_ui = hostile.mode_table('title_ui', {'open', 'close', 'update', 'continue'})\n";
const char* const story_script =
    "story = hostile.mode_table('story', {'open', 'close', 'update'})\n";
const char* const explore_script = R"(
explore = hostile.mode_table('explore', {'init', 'open', 'close', 'update', 'keydown',
                                         'keypressed', 'mousemotion', 'mousebutton'})
explore.view_altitude, explore.view_center_x, explore.view_center_y = 14, 8, 8
)";

// Expects the target table on top of the stack. It pushes a new list with the words at indices 1
// to n and stores it in that table under name, so the stack ends as it began.
void set_list(lua_State* L, const char* name, const std::vector<std::string>& words) {
    lua_newtable(L);
    for (std::size_t i = 0; i < words.size(); ++i) {
        lua_pushlstring(L, words[i].data(), words[i].size());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    lua_setfield(L, -2, name);
}

}  // namespace

void hostile_game::write_game_files() {
    // The font table in ui_init_script names this picture as its texture.
    folder.write("pic.png", asset_bytes::png(8, 8, 6, std::vector<uint8_t>(8 * 8 * 4, 200)));
    // Both sounds hold the same 400 samples of one constant value.
    for (const char* name : {"tick.wav", "step.wav"})
        folder.write(name, asset_bytes::wav(1, 44100, 16,
                                            asset_bytes::s16(std::vector<int16_t>(400, 2000))));
    folder.write("game/lib/std.lua", "function get_error(m) return tostring(m) end\n");
    folder.write("game/ui_init.lua", ui_init_script);
    folder.write("game/title_ui.lua", title_script);
    folder.write("game/story.lua", story_script);
    folder.write("game/explore_ui.lua", "hostile.callback('explore_ui')\n");
    folder.write("game/explore.lua", explore_script);
    // A new game starts with an empty session_data table.
    folder.write("game/session_data_newgame.lua", "session_data = {}\n");
}

// The lists the hostile script draws from, taken from the engine's own tables: the
// registered game functions and each kind family's "type" words.
void hostile_game::publish_lists() {
    std::vector<std::string> functions;
    // Only names the engine does not report as missing go into the functions list.
    const std::vector<std::string> missing = game::missing_game_functions();
    for (std::string_view name : game::game_function_names())
        if (std::find(missing.begin(), missing.end(), name) == missing.end())
            functions.emplace_back(name);
    // Stack: the outer table, then a kinds table on top that the set_list calls fill before it
    // goes into the outer table as kinds. Both lists are then copied out as globals, and the final
    // pop removes the outer table.
    lua_newtable(L);
    set_list(L, "functions", functions);
    lua_newtable(L);
    set_list(L, "mover", mover_type_words());
    set_list(L, "renderable", renderable_type_words());
    set_list(L, "soundable", soundable_type_words());
    set_list(L, "simulation", simulation_kind_words());
    set_list(L, "trans", trans_type_words());
    set_list(L, "lenseffect", lenseffect_type_words());
    set_list(L, "ui_element", nisk::element_type_words());
    set_list(L, "ui_renderable", nisk::renderable_type_words());
    lua_setfield(L, -2, "kinds");
    lua_getfield(L, -1, "functions");
    lua_setglobal(L, "hostile_functions");
    lua_getfield(L, -1, "kinds");
    lua_setglobal(L, "hostile_kinds");
    lua_pop(L, 1);
}

std::string hostile_game::open(const std::string& script_path, std::uint32_t seed) {
    // Saved so close can return to the folder the run started in.
    old_working_folder = std::filesystem::current_path().string();
    std::filesystem::current_path(folder.path());
    write_game_files();
    // The per-user folder is the same temporary folder, with a trailing slash.
    user_folder = folder.path().string() + "/";
    options = new options_struct;
    options->load();

    loader = new loader_t;
    // A failed init or glob both come back as the single word "loader".
    if (loader->init(true) != 0 || loader->add_glob("data.glob") != 0) return "loader";
    ridaz_music_fileglob = new fileglob;
    ridaz_music_fileglob->open("music.glob", true);

    const std::string error = gl_window_open(view, view, 32);
    if (!error.empty()) return error;
    glViewport(0, 0, view, view);
    apply_resting_gl_state(0, 0, view, view);
    screen = screen_geometry::of_window(view, view);
    screen_surface = SDL_GetVideoSurface();
    // Set before audio_open so SDL opens the dummy audio driver, not a real device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    audio_open(true, true, true);
    install_world_sound_outlet();

    game::init_RN();
    L = luaL_newstate();
    // The engine's script_state and this L are the same Lua state.
    script_state = L;
    luaL_openlibs(L);
    nisk::script_register_callbacks(L, "ui");
    nisk::set_mouse_reader(read_controller_mouse);
    game::register_callbacks(L);
    publish_lists();
    // On a failed load, the Lua error message becomes open's result.
    if (luaL_dofile(L, script_path.c_str()) != 0) return lua_tostring(L, -1);
    lua_getglobal(L, "hostile");
    // Calls hostile.seed with the seed as a number and then pops the hostile table.
    lua_getfield(L, -1, "seed");
    lua_pushnumber(L, seed);
    lua_call(L, 1, 0);
    lua_pop(L, 1);

    // Controller and generator share the seed, so one seed replays the same input and the same
    // random draws.
    control = new hostile_controller(seed);
    generator.seed(seed);
    reset_flag = true;
    frame();
    // Explore mode is set only after the first frame has run with reset_flag set.
    playmode::set_mode(playmode::explore_mode);
    return "";
}

void hostile_game::frame() {
    run_frame(timer, generator);
    // Cleared after every frame so a scripted quit or failed write never ends the run; the main
    // loop simply calls frame again.
    quit_flag = false;
    io_failure_flag = false;
}

void hostile_game::close() {
    // Collected values may call into the game; from here on they find it closed.
    luaL_dostring(L, "hostile.depth = 99");
    // The world is closed before it is deleted, and the pointer is cleared for anything that still
    // reads it.
    if (cur_world) cur_world->close();
    delete cur_world;
    cur_world = nullptr;
    delete control;
    control = nullptr;
    playmode::close();
    // Audio is paused first, then the mixer stopped, then the device closed.
    SDL_PauseAudio(1);
    if (mixer) mixer->stop();
    SDL_CloseAudio();
    nisk::clear_fonts();
    loader->close();
    delete loader;
    loader = nullptr;
    // The Lua state is closed only after the world, play modes, audio, fonts and loader are gone,
    // and both pointers are cleared.
    lua_close(L);
    script_state = L = nullptr;
    gl_window_close();
    std::filesystem::current_path(old_working_folder);
}
