// Lua bindings of the game functions for presentation, time and sound: the explore camera,
// the clear colour, the sky, the play modes' lens effects and story switches, the world's
// transition and clock, sound effects on mixer voices, the song stack, the explored maps
// and colour swatches. Each is a thin binding over an object another subsystem owns; one
// whose object is missing logs and returns without results.
#include <cmath>
#include <string>

#include "audio/ridaz_mixer.h"
#include "audio/ridaz_music.h"
#include "script_api/api.h"
#include "script_api/api_lookup.h"
#include "script/args.h"
#include "script/game_rn.h"
#include "shell/automap.h"
#include "shell/globals.h"
#include "shell/play_explore.h"
#include "shell/play_story.h"
#include "shell/playmode.h"
#include "render/lenseffect.h"
#include "render/trans.h"
#include "util/image.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/rngen.h"
#include "util/to_int.h"
#include "world/area.h"
#include "world/daytime.h"
#include "world/world.h"

namespace game {

namespace {

// The explore mode exists from the first reset on; "ui_init" runs before it.
play_explore* explore_or_report(const char* who) {
    // Returns null when the explore mode is missing and logs one line naming the calling binding
    // by who; every caller then returns without Lua results (except has_lenseffect and
    // get_automapper_rep, which push a default).
    play_explore* explore = playmode::explore_play();
    if (!explore) log_report('*', "script ", who, " fatal: no explore mode");
    return explore;
}

// Same pattern for the current world: null plus one log line naming the binding, so callers only
// need to test the pointer.
world* world_or_report(const char* who) {
    world* w = script_world();
    if (!w) log_report('*', "script ", who, " fatal: no current world");
    return w;
}

// A missing world is reported once, by world_or_report, and the clock line is then skipped; a
// world without a clock adds its own line. In both cases the result is null, so callers test only
// this pointer.
daytime* clock_or_report(const char* who) {
    world* w = world_or_report(who);
    if (w && !w->daytime_ref) log_report('*', "script ", who, " fatal: no world clock");
    return w ? w->daytime_ref.get() : nullptr;
}

// Same two-step check as clock_or_report, for the world's sky: one log line for whichever of world
// or sky is missing first, and null in both cases.
sky* sky_or_report(const char* who) {
    world* w = world_or_report(who);
    if (w && !w->sky_ref) log_report('*', "script ", who, " fatal: no current sky");
    return w ? w->sky_ref.get() : nullptr;
}

ref<ridaz_voice> voice_or_report(lua_State* L, const char* who) {
    // The voice id is always the first Lua argument; it is read before the mixer is checked.
    const int id = int_arg(L, 1);
    // A missing mixer gives an empty handle, so it is reported with the same "couldn't find voice"
    // line as an unknown id.
    ref<ridaz_voice> voice = mixer ? mixer->get_voice(id) : ref<ridaz_voice>();
    if (!voice) log_report('*', "script ", who, " fatal: couldn't find voice");
    return voice;
}

int script_set_cur_track(lua_State* L) {
    const std::string name = text_arg(L, 1);
    play_explore* explore = explore_or_report("set cur track");
    if (!explore) return 0;
    const world* w = script_world();
    // Only the world's current area is searched, so a sprite on any other area is reported as
    // missing even if it exists there.
    const ref<sprite> s = w && w->cur_area ? w->cur_area->find_sprite(name) : ref<sprite>();
    if (!s) {
        log_report('*', "script set cur track fatal: couldn't find sprite ``", name, "''");
        return 0;
    }
    // The camera keeps this sprite handle as its track target until clear_cur_track or another
    // set_cur_track replaces it.
    explore->camera.set_cur_track(s);
    return 0;
}

int script_clear_cur_track(lua_State*) {
    if (play_explore* explore = explore_or_report("clear cur track"))
        explore->camera.clear_cur_track();
    return 0;
}

int script_warp_camera(lua_State*) {
    if (play_explore* explore = explore_or_report("warp camera")) explore->warp_camera();
    return 0;
}

int script_set_camera_shaking(lua_State* L) {
    // Arguments 1–2 are the x and y amplitude and 3–4 the x and y frequency; z is always 0 and
    // missing arguments give 0. For example, set_camera_shaking(4) yields amplitude (4,0,0) and
    // frequency (0,0,0). They are read even when the explore mode is missing.
    const vecco<double, 3> amplitude(number_arg_or(L, 1, 0), number_arg_or(L, 2, 0), 0);
    const vecco<double, 3> frequency(number_arg_or(L, 3, 0), number_arg_or(L, 4, 0), 0);
    if (play_explore* explore = explore_or_report("set camera shaking"))
        explore->camera.set_shaking(amplitude, frequency);
    return 0;
}

int script_get_camera_center(lua_State* L) {
    play_explore* explore = explore_or_report("get camera center");
    if (!explore) return 0;
    const vecco<double, 3> c = explore->camera.get_center();
    // Pushes x, y, z in that order as three separate results, not as a table.
    for (int i = 0; i < 3; ++i) lua_pushnumber(L, c[i]);
    return 3;
}

int script_set_clear_color(lua_State* L) {
    // Alpha is always 1 and the three components are passed on as given, with no clamping in this
    // binding.
    set_clear_color(vecco<float, 4>(static_cast<float>(number_arg(L, 1)),
                                    static_cast<float>(number_arg(L, 2)),
                                    static_cast<float>(number_arg(L, 3)), 1.0f));
    return 0;
}

int script_refresh_shadows(lua_State* L) {
    const std::string name = text_arg(L, 1);
    // Looks up the area by name and only reports when it is missing; the binding returns no values
    // either way.
    if (!script_find_area(name))
        log_report('*', "script refresh shadows fatal: couldn't find area ``", name, "''");
    return 0;
}

int script_get_daytime_hour(lua_State* L) {
    daytime* clock = clock_or_report("get daytime hour");
    if (!clock) return 0;
    // The hour is pushed exactly as the clock holds it, with no rounding.
    lua_pushnumber(L, clock->hour);
    return 1;
}

int script_advance_daytime_hour(lua_State* L) {
    const double hours = number_arg_or(L, 1, 0);
    // The clock check makes sure both world and clock exist, but the world's advance_clock is what
    // gets called. Hours become seconds, so 1.5 advances by 5400, and a missing argument advances
    // by 0.
    if (clock_or_report("advance daytime hour")) script_world()->advance_clock(hours * 60 * 60);
    return 0;
}

int script_set_daytime_rate(lua_State* L) {
    // A missing rate means 1; only the world is required here, not its clock.
    const double rate = number_arg_or(L, 1, 1);
    if (world* w = world_or_report("set daytime rate")) w->set_daytime_rate(rate);
    return 0;
}

int script_get_game_elapsed(lua_State* L) {
    daytime* clock = clock_or_report("get game elapsed");
    if (!clock) return 0;
    // The clock's seconds are returned as a plain Lua number.
    lua_pushnumber(L, static_cast<double>(clock->seconds));
    return 1;
}

int script_set_game_elapsed(lua_State* L) {
    // A missing argument re-initialises the clock at 43200 s, which is half of the 86400 s that
    // get_game_day divides by.
    const double seconds = number_arg_or(L, 1, 43200);
    if (daytime* clock = clock_or_report("set game elapsed")) clock->init(seconds);
    return 0;
}

int script_get_game_day(lua_State* L) {
    daytime* clock = clock_or_report("get game day");
    if (!clock) return 0;
    // The seconds go through to_int_clamped and then integer division, so the day is whole. For
    // example, 200000 s gives day 2, and -1 s gives 0 because C++ division truncates toward zero.
    lua_pushnumber(L, to_int_clamped(static_cast<double>(clock->seconds)) / 86400);
    return 1;
}

int script_play_sound(lua_State* L) {
    const std::string name = text_arg(L, 1);
    const double rate = number_arg(L, 2);
    const double volume = number_arg(L, 3);
    const double pan = number_arg(L, 4);
    // A missing mixer or a failed play gives an empty handle and no results, with no log line.
    // Otherwise the voice id is returned for later use with is_voice_done and stop_voice.
    const ref<ridaz_voice> voice =
        mixer ? mixer->play(name, rate, volume, pan) : ref<ridaz_voice>();
    if (!voice) return 0;
    lua_pushnumber(L, voice->id);
    return 1;
}

int script_raw_play_sound(lua_State* L) {
    const std::string name = text_arg(L, 1);
    // The name is read before the sound-effects switch is tested; with effects off, the call
    // returns silently.
    if (!sfx_flag) return 0;
    const ref<sample> loaded = loader ? loader->load_sample(name) : ref<sample>();
    if (!loaded) {
        log_report('*', "script raw play sound fatal: could not load sample ``", name, "''");
        return 0;
    }
    // Rate 1, volume 0.25 and pan 0.5 are fixed. The returned voice is only tested, never handed
    // back to the script.
    if (!mixer || !mixer->play(loaded, 1, 0.25, 0.5))
        log_line('*', "script raw play sound fatal: could not allocate voice");
    return 0;
}

int script_is_voice_done(lua_State* L) {
    const ref<ridaz_voice> voice = voice_or_report(L, "is voice done");
    if (!voice) return 0;
    // Needs an id earlier returned by play_sound; an unknown id gives no result and a log line
    // instead of false.
    lua_pushboolean(L, voice->is_done());
    return 1;
}

int script_stop_voice(lua_State* L) {
    if (const ref<ridaz_voice> voice = voice_or_report(L, "stop voice")) voice->stop();
    return 0;
}

int script_push_song(lua_State* L) {
    const std::string name = text_arg(L, 1);
    // Both loop bounds default to 0. A missing music player makes this and the other song bindings
    // do nothing, with no log line.
    const double loop_start = number_arg_or(L, 2, 0);
    const double loop_end = number_arg_or(L, 3, 0);
    if (music) music->push_song(name, loop_start, loop_end);
    return 0;
}

int script_pop_song(lua_State*) {
    if (music) music->pop_song();
    return 0;
}

int script_clear_songs(lua_State*) {
    if (music) music->clear_songs();
    return 0;
}

int script_set_music_mute(lua_State* L) {
    // true_arg turns the first argument into the mute switch handed to the music player.
    const bool mute = true_arg(L, 1);
    if (music) music->set_mute(mute);
    return 0;
}

int script_set_mixer_sample_rate(lua_State* L) {
    // A missing factor passes 0 to the mixer.
    const double factor = number_arg_or(L, 1, 0);
    if (mixer) mixer->set_sample_rate(factor);
    return 0;
}

int script_darken_sky(lua_State* L) {
    const double amount = number_arg(L, 1);
    // Arguments 2–4 are the colour's red, green and blue; alpha is always 0 and argument 1 is the
    // amount.
    const vecco<float, 4> colour(static_cast<float>(number_arg(L, 2)),
                                 static_cast<float>(number_arg(L, 3)),
                                 static_cast<float>(number_arg(L, 4)), 0.0f);
    if (sky* s = sky_or_report("darken sky")) s->darken(amount, colour);
    return 0;
}

int script_set_sky_wind(lua_State* L) {
    // Arguments 1–3 form the wind vector and 4–6 three extra values, the last defaulting to 0.5
    // and the others to 0.
    const vecco<double, 3> wind(number_arg_or(L, 1, 0), number_arg_or(L, 2, 0),
                                number_arg_or(L, 3, 0));
    const double p1 = number_arg_or(L, 4, 0);
    const double p2 = number_arg_or(L, 5, 0);
    const double p3 = number_arg_or(L, 6, 0.5);
    if (sky* s = sky_or_report("set sky wind")) s->set_wind(wind, p1, p2, p3);
    return 0;
}

int script_set_sky_color_images(lua_State* L) {
    const std::string colour_path = text_arg(L, 1);
    const std::string alpha_path = text_arg(L, 2);
    if (sky* s = sky_or_report("set sky color images"))
        s->set_sky_color_images(colour_path, alpha_path);
    return 0;
}

// The description table is the last argument, so it is already on the stack top.
int script_add_lenseffect(lua_State* L) {
    const std::string name = text_arg(L, 1);
    // The effect is built from the table before the explore mode is checked, so the description is
    // read even when it is then dropped.
    const ref<lenseffect> effect = generate_lenseffect(L);
    if (play_explore* explore = explore_or_report("add lenseffect"))
        explore->set_lenseffect(name, effect);
    return 0;
}

int script_del_lenseffect(lua_State* L) {
    const std::string name = text_arg(L, 1);
    // Deleting is setting the name to an empty handle; an unknown name goes through the same call.
    if (play_explore* explore = explore_or_report("del lenseffect"))
        explore->set_lenseffect(name, ref<lenseffect>());
    return 0;
}

int script_has_lenseffect(lua_State* L) {
    const std::string name = text_arg(L, 1);
    play_explore* explore = explore_or_report("has lenseffect");
    // Always one result: false when the explore mode is missing (which is also logged) or the name
    // is unknown.
    lua_pushboolean(L, explore && explore->has_lenseffect(name));
    return 1;
}

int script_set_trans(lua_State* L) {
    // The world is checked first so no transition description is read when there is no world to
    // take it.
    if (!world_or_report("set trans")) return 0;
    // A bad table gives an empty handle, which stops any running transition.
    const ref<trans> made = generate_trans(L);
    // Its description may have run a script that closed the world: look for it again.
    if (world* w = world_or_report("set trans")) w->set_trans(made);
    return 0;
}

int script_is_trans(lua_State* L) {
    world* w = world_or_report("is trans");
    // Always one result: false when there is no world.
    lua_pushboolean(L, w && w->is_trans());
    return 1;
}

int script_add_story_lenseffect(lua_State* L) {
    const ref<lenseffect> effect = generate_lenseffect(L);
    // Unlike the explore bindings, a missing story mode is skipped silently, and the effect has
    // already been built.
    if (play_story* story = playmode::story_play()) story->lenseffect = effect;
    return 0;
}

int script_del_story_lenseffect(lua_State*) {
    // Clears the story mode's handle, if there is a story mode; there is no log when it is
    // missing.
    if (play_story* story = playmode::story_play()) story->lenseffect.clear();
    return 0;
}

int script_set_story_show_sky_flag(lua_State* L) {
    const bool flag = flag_arg(L, 1);
    // flag_arg converts argument 1 into the story mode's sky switch, stored directly on the story
    // object.
    if (play_story* story = playmode::story_play()) story->show_sky_flag = flag;
    return 0;
}

int script_get_automap_fill(lua_State* L) {
    const std::string name = text_arg(L, 1);
    const vecco<int, 2> start(int_arg_or(L, 2, 0), int_arg_or(L, 3, 0));
    const double altitude = number_arg_or(L, 4, 0);
    const std::string rep = text_arg(L, 5);
    const ref<area> a = script_find_area(name);
    if (!a) {
        log_report('*', "int game::script_get_automap_fill(lua_State*)",
                   " fatal: can't find area ``", name, "''");
        return 0;
    }
    // The grid is local: it is sized to the area, seeded from the text in argument 5 when that is
    // not empty, and filled from the start cell at the given altitude. The explore mode's
    // automapper is untouched.
    automap grid;
    grid.init(a->size);
    if (!rep.empty()) grid.init_from_rep(rep);
    grid.fill_from_area(a, start, altitude);
    const std::string text = grid.get_rep();
    // Pushed with an explicit length, so the whole text, including any embedded zero bytes,
    // reaches Lua.
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int script_set_automapper(lua_State* L) {
    const double altitude = number_arg_or(L, 1, 0);
    const std::string rep = text_arg(L, 2);
    if (play_explore* explore = explore_or_report("set automapper"))
        explore->set_automapper(altitude, rep);
    return 0;
}

int script_get_automapper_rep(lua_State* L) {
    play_explore* explore = explore_or_report("get automapper rep");
    // Missing explore mode yields an empty string rather than no result, so the caller always gets
    // a string.
    const std::string text = explore ? explore->get_automapper_rep() : std::string();
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int script_get_color_swatch(lua_State* L) {
    const std::string name = text_arg(L, 1);
    const ref<image> picture = loader ? loader->load_image(name) : ref<image>();
    // No results when the loader, the image or game::RN is missing, or when the image has a zero
    // width or height.
    if (!picture || picture->w < 1 || picture->h < 1 || !game::RN) return 0;
    // Each call draws two values from game::RN, x first and then y, so it advances that generator.
    const int x = game::RN->get_index(picture->w);
    const int y = game::RN->get_index(picture->h);
    const vecco<float, 4> c = picture->get_pixel(vecco<int, 2>(x, y));
    lua_newtable(L);
    // The table holds red, green and blue at Lua indices 1 to 3; the pixel's fourth component is
    // dropped.
    for (int i = 0; i < 3; ++i) {
        lua_pushnumber(L, c[i]);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

}  // namespace

// Each Lua name is the C++ function name without its script_ prefix. The terminating null pair
// ends the list for Lua's registration functions.
const luaL_Reg api_presentation_functions[] = {
    {"set_cur_track", script_set_cur_track},
    {"clear_cur_track", script_clear_cur_track},
    {"warp_camera", script_warp_camera},
    {"set_camera_shaking", script_set_camera_shaking},
    {"get_camera_center", script_get_camera_center},
    {"set_clear_color", script_set_clear_color},
    {"refresh_shadows", script_refresh_shadows},
    {"get_daytime_hour", script_get_daytime_hour},
    {"advance_daytime_hour", script_advance_daytime_hour},
    {"set_daytime_rate", script_set_daytime_rate},
    {"get_game_elapsed", script_get_game_elapsed},
    {"set_game_elapsed", script_set_game_elapsed},
    {"get_game_day", script_get_game_day},
    {"play_sound", script_play_sound},
    {"raw_play_sound", script_raw_play_sound},
    {"is_voice_done", script_is_voice_done},
    {"stop_voice", script_stop_voice},
    {"push_song", script_push_song},
    {"pop_song", script_pop_song},
    {"clear_songs", script_clear_songs},
    {"set_music_mute", script_set_music_mute},
    {"set_mixer_sample_rate", script_set_mixer_sample_rate},
    {"darken_sky", script_darken_sky},
    {"set_sky_wind", script_set_sky_wind},
    {"set_sky_color_images", script_set_sky_color_images},
    {"add_lenseffect", script_add_lenseffect},
    {"del_lenseffect", script_del_lenseffect},
    {"has_lenseffect", script_has_lenseffect},
    {"set_trans", script_set_trans},
    {"is_trans", script_is_trans},
    {"add_story_lenseffect", script_add_story_lenseffect},
    {"del_story_lenseffect", script_del_story_lenseffect},
    {"set_story_show_sky_flag", script_set_story_show_sky_flag},
    {"get_automap_fill", script_get_automap_fill},
    {"set_automapper", script_set_automapper},
    {"get_automapper_rep", script_get_automapper_rep},
    {"get_color_swatch", script_get_color_swatch},
    {nullptr, nullptr},
};

}  // namespace game
