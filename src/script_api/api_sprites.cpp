// Lua bindings of the game functions for sprites.
#include <set>
#include <string>

#include "audio/soundable.h"
#include "audio/soundable_step.h"
#include "lua.hpp"
#include "renderables/renderable.h"
#include "script_api/api.h"
#include "script_api/api_lookup.h"
#include "script/args.h"
#include "script/game_call.h"
#include "shell/play_explore.h"
#include "shell/playmode.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/to_int.h"
#include "world/mover_factory.h"

namespace game {

namespace {

// The message form that names the function by its engine signature.
void report_missing(const char* signature, const char* what, const std::string& name) {
    // Builds the line from a full signature string followed by "can't find" and the kind of
    // object.
    log_report('*', signature, " fatal: can't find ", what, " ``", name, "''");
}

// Area, then sprite, each reported by the signature form; empty when either is missing.
ref<sprite> find_by_signature(const char* signature, const std::string& area_name,
                              const std::string& sprite_name) {
    const ref<area> a = script_find_area(area_name);
    if (!a) {
        report_missing(signature, "area", area_name);
        return ref<sprite>();
    }
    const ref<sprite> s = a->find_sprite(sprite_name);
    if (!s) report_missing(signature, "sprite", sprite_name);
    return s;
}

// Area, then sprite, with the "can't find" or "couldn't find" wording of prefix.
ref<sprite> find_by_words(const char* prefix, const char* verb, const std::string& area_name,
                          const std::string& sprite_name) {
    // Same two-step lookup as find_by_signature, but the caller picks both the prefix and the verb
    // ("can't find" or "couldn't find").
    const ref<area> a = script_find_area(area_name);
    if (!a) {
        log_report('*', prefix, verb, " area ``", area_name, "''");
        return ref<sprite>();
    }
    const ref<sprite> s = a->find_sprite(sprite_name);
    if (!s) log_report('*', prefix, verb, " sprite ``", sprite_name, "''");
    return s;
}

// Area, then sprite, in the "not found" form.
ref<sprite> find_not_found(const char* prefix, const std::string& area_name,
                           const std::string& sprite_name) {
    const ref<area> a = script_find_area(area_name);
    if (!a) {
        log_report('*', prefix, "area ``", area_name, "'' not found");
        return ref<sprite>();
    }
    // Reports a missing sprite with both its name and the area it was looked for on.
    const ref<sprite> s = a->find_sprite(sprite_name);
    if (!s)
        log_report('*', prefix, "sprite ``", sprite_name, "'' not found on area ``", area_name,
                   "''");
    return s;
}

// Both at once, one line for either missing.
ref<sprite> find_pair(const char* prefix, const std::string& area_name,
                      const std::string& sprite_name) {
    world* w = script_world();
    // The world resolves area and sprite in one call. A missing world, area or sprite all give the
    // same single line, naming both.
    const ref<sprite> s = w ? w->find_area_sprite(area_name, sprite_name) : ref<sprite>();
    if (!s)
        log_report('*', prefix, "couldn't find sprite ``", sprite_name, "'' on area ``", area_name,
                   "''");
    return s;
}

double distance(vecco<double, 3> from, vecco<double, 3> to, bool full) {
    // When full is false, the target's z is set to the source's, giving the flat distance. For
    // example, (0,0,0) to (3,4,10) gives 5 flat and about 11.18 full.
    if (!full) to[2] = from[2];
    return (to - from).length();
}

}  // namespace

int script_add_sprite(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const std::string sprite_name = text_arg(L, 2);
    vecco<double, 3> p;
    const char* who = "add sprite";
    // A coordinate that fails finite_arg ends the call before any area lookup.
    if (!finite_arg(L, 3, who, p[0]) || !finite_arg(L, 4, who, p[1]) ||
        !finite_arg(L, 5, who, p[2]))
        return 0;
    const ref<area> a = script_find_area(area_name);
    if (!a) {
        log_report('*', "script add sprite fatal: can't find area ``", area_name, "''");
        return 0;
    }
    // Duplicate names are refused: the existing sprite stays and nothing is added.
    if (a->has_sprite(sprite_name)) {
        log_report('*', "script add sprite fatal: area ``", area_name, "'' already has sprite ``",
                   sprite_name, "''");
        return 0;
    }
    // generate_sprite receives the area as a raw pointer; the handle a keeps the area alive for
    // the call.
    a->add_sprite(generate_sprite(a.get(), sprite_name, p));
    return 0;
}

int script_del_sprite(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const std::string sprite_name = text_arg(L, 2);
    const ref<sprite> s =
        find_by_words("script del sprite fatal: ", "can't find", area_name, sprite_name);
    // Deletion goes through the sprite's own parent, not through an area handle held here.
    if (s) s->parent->del_sprite(s);
    return 0;
}

int script_transfer_sprite(lua_State* L) {
    const std::string source_name = text_arg(L, 1);
    const std::string sprite_name = text_arg(L, 2);
    const std::string destination_name = text_arg(L, 3);
    double x = 0, y = 0;
    const char* who = "transfer sprite";
    if (!finite_arg(L, 4, who, x) || !finite_arg(L, 5, who, y)) return 0;
    const ref<area> source = script_find_area(source_name);
    if (!source) {
        log_report('*', "script transfer sprite fatal: can't find source area ``", source_name,
                   "''");
        return 0;
    }
    const ref<sprite> s = source->find_sprite(sprite_name);
    if (!s) {
        log_report('*', "script transfer sprite fatal: can't find sprite ``", sprite_name, "''");
        return 0;
    }
    const ref<area> destination = script_find_area(destination_name);
    if (!destination) {
        log_report('*', "script transfer sprite fatal: can't find dest area ``", destination_name,
                   "''");
        return 0;
    }
    // Only x and y come from the script; z stays at the sprite's current body height.
    source->transfer_sprite(s, destination.get(), vecco<double, 3>(x, y, s->body->p[2]));
    return 0;
}

int script_has_sprite(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const std::string sprite_name = text_arg(L, 2);
    const ref<area> a = script_find_area(area_name);
    if (!a) {
        log_report('*', "script has sprite fatal: can't find area ``", area_name, "''");
        return 0;
    }
    // The result is a boolean; a missing area gives no result at all rather than false.
    lua_pushboolean(L, a->has_sprite(sprite_name));
    return 1;
}

int script_set_face_angle(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const std::string sprite_name = text_arg(L, 2);
    // A nil or missing third argument still looks up the sprite, reporting one that is missing,
    // but leaves the face angle unchanged.
    const bool has_angle = !lua_isnoneornil(L, 3);
    const double angle = number_arg_or(L, 3, 0);
    const ref<sprite> s =
        find_by_signature("int game::script_set_face_angle(lua_State*)", area_name, sprite_name);
    if (s && has_angle) s->body->face_angle = angle;
    return 0;
}

// Reading a description may run scripts (its metamethods), which may delete the sprite or
// close its area: the sprite is looked up again by name afterwards, and a missing one ends
// the function with its own line. The area stays held while the description is read.

int script_set_mover(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const std::string sprite_name = text_arg(L, 2);
    const char* const prefix = "script set mover fatal: ";
    const ref<sprite> s = find_by_words(prefix, "can't find", area_name, sprite_name);
    if (!s) return 0;
    // The area handle is fetched again to hold the area while the description is read;
    // generate_mover receives it as a raw pointer.
    const ref<area> owner = script_find_area(area_name);
    // A non-table argument 3 yields an empty mover handle, which is passed on to set_mover.
    const ref<mover> made = last_table_arg(L, 3) ? generate_mover(owner.get(), L) : ref<mover>();
    const ref<sprite> again = find_by_words(prefix, "can't find", area_name, sprite_name);
    if (again) again->set_mover(made);
    return 0;
}

int script_set_renderable(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const std::string sprite_name = text_arg(L, 2);
    const char* const prefix = "script set renderable fatal: ";
    if (!find_by_words(prefix, "can't find", area_name, sprite_name)) return 0;
    // As with set_mover, a non-table argument 3 yields an empty handle that is passed on.
    const ref<renderable> made = last_table_arg(L, 3) ? generate_renderable(L) : ref<renderable>();
    const ref<sprite> again = find_by_words(prefix, "can't find", area_name, sprite_name);
    if (again) again->set_renderable(made);
    return 0;
}

int script_set_soundable(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const std::string sprite_name = text_arg(L, 2);
    const char* const signature = "int game::script_set_soundable(lua_State*)";
    if (!find_by_signature(signature, area_name, sprite_name)) return 0;
    // The factory reads the stack top: the description must be the last argument.
    const ref<soundable> made = generate_soundable(L);
    // A failed factory ends the call here, leaving the sprite's current soundable in place.
    if (!made) {
        log_report('*', "script set soundable fatal: couldn't generate soundable");
        return 0;
    }
    const ref<sprite> again = find_by_signature(signature, area_name, sprite_name);
    if (again) again->set_soundable(made);
    return 0;
}

int script_clear_soundable(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const std::string sprite_name = text_arg(L, 2);
    const ref<sprite> s =
        find_by_signature("int game::script_clear_soundable(lua_State*)", area_name, sprite_name);
    // Clearing means setting an empty soundable handle.
    if (s) s->set_soundable(ref<soundable>());
    return 0;
}

int script_is_soundable_finished(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const std::string sprite_name = text_arg(L, 2);
    const ref<sprite> s = find_by_signature("int game::script_is_soundable_finished(lua_State*)",
                                            area_name, sprite_name);
    if (!s) return 0;
    // A missing area or sprite gives no result instead of a boolean.
    lua_pushboolean(L, s->is_soundable_finished());
    return 1;
}

int script_set_pick(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const std::string sprite_name = text_arg(L, 2);
    // flag_arg turns argument 3 into the pick switch.
    const bool flag = flag_arg(L, 3);
    const ref<sprite> s = find_not_found("script set pick fatal: ", area_name, sprite_name);
    if (s) s->set_pick(flag);
    return 0;
}

int script_set_layer(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const std::string sprite_name = text_arg(L, 2);
    // The layer is read with int_arg and handed to the sprite unchanged.
    const int layer = int_arg(L, 3);
    const ref<sprite> s = find_not_found("script set layer fatal: ", area_name, sprite_name);
    if (s) s->set_layer(layer);
    return 0;
}

int script_set_step_soundable_profile(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const std::string sprite_name = text_arg(L, 2);
    const std::string profile = text_arg(L, 3);
    const ref<sprite> s =
        find_not_found("script set step soundable profile fatal: ", area_name, sprite_name);
    // The profile is named by text; profile layers are added separately, through
    // add_step_soundable_profile_layer.
    if (s) s->set_step_soundable_profile(profile);
    return 0;
}

int script_add_step_soundable_profile_layer(lua_State* L) {
    // Tied to no sprite: it adds to a shared named profile. Profile and sample default to "none",
    // rate to 1, both swings to 0 and volume to 0.25.
    const std::string profile = text_arg(L, 1, "none");
    const std::string sample = text_arg(L, 2, "none");
    const double rate = number_arg_or(L, 3, 1);
    const double rate_swing = number_arg_or(L, 4, 0);
    const double volume = number_arg_or(L, 5, 0.25);
    const double volume_swing = number_arg_or(L, 6, 0);
    soundable_step::add_profile_layers(profile, sample, rate, rate_swing, volume, volume_swing);
    return 0;
}

int script_get_step_sample(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const int x = int_arg(L, 2);
    const int y = int_arg(L, 3);
    const ref<area> a = script_find_area(area_name);
    if (!a) {
        log_report('*', "script get step sample fatal: couldn't load area ``", area_name, "''");
        return 0;
    }
    const ref<terrain> top = a->find_top_terrain(x, y);
    // nil when the cell has no top terrain or when that terrain's step sample is an empty string.
    if (!top || top->step_sample.empty()) {
        lua_pushnil(L);
    } else {
        lua_pushlstring(L, top->step_sample.data(), top->step_sample.size());
    }
    return 1;
}

int script_get_sprite_particle(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const std::string sprite_name = text_arg(L, 2);
    const ref<sprite> s = find_by_words("script get sprite particle fatal: ", "couldn't find",
                                        area_name, sprite_name);
    if (!s) return 0;
    // Pushes one table made from the sprite's body.
    luahelp_particle_to_table(L, s->body.get());
    return 1;
}

int script_set_sprite_particle(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const std::string sprite_name = text_arg(L, 2);
    const ref<sprite> s = find_by_words("script set sprite particle fatal: ", "couldn't find",
                                        area_name, sprite_name);
    if (!s) return 0;
    if (!last_table_arg(L, 3)) {
        log_report('*', "script set sprite particle fatal: particle of ``", sprite_name,
                   "'' is not a table");
        return 0;
    }
    // The body is held while the table is read: its metamethods may run a script that
    // deletes the sprite. Looking the sprite up again then reports that it is gone.
    const ref<particle> body = s->body;
    // Reads the table from the stack top into the body held above.
    luahelp_table_to_particle(L, body.get());
    (void)find_by_words("script set sprite particle fatal: ", "couldn't find", area_name,
                        sprite_name);
    return 0;
}

int script_sprite_point_distance(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const std::string sprite_name = text_arg(L, 2);
    const vecco<double, 3> point(number_arg(L, 3), number_arg(L, 4), number_arg(L, 5));
    const bool full = flag_arg(L, 6);
    const ref<sprite> s = find_by_signature("int game::script_sprite_point_distance(lua_State*)",
                                            area_name, sprite_name);
    if (!s) return 0;
    // Uses the flat or full distance from the sprite's body position to the point in arguments
    // 3–5, as argument 6 selects.
    lua_pushnumber(L, distance(s->body->p, point, full));
    return 1;
}

int script_sprite_sprite_distance(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const std::string first_name = text_arg(L, 2);
    const std::string second_name = text_arg(L, 3);
    const bool full = flag_arg(L, 4);
    const ref<sprite> first = find_by_signature(
        "int game::script_sprite_sprite_distance(lua_State*)", area_name, first_name);
    if (!first) return 0;
    // The second sprite is looked up on the first one's parent area, so both must share an area.
    const ref<sprite> second = first->parent->find_sprite(second_name);
    if (!second) {
        log_report('*', "script sprite sprite distance fatal: couldn't find sprite ``", second_name,
                   "''");
        // This path alone also logs a Lua traceback, after the missing-sprite line.
        log_line('*', get_lua_traceback(L));
        return 0;
    }
    lua_pushnumber(L, distance(first->body->p, second->body->p, full));
    return 1;
}

int script_get_sprite_bounding_box(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const std::string sprite_name = text_arg(L, 2);
    const ref<sprite> s = find_pair("script get sprite bound fatal: ", area_name, sprite_name);
    if (!s) return 0;
    vecco<double, 3> min, max;
    // Without a renderable, min and max keep vecco's default construction, and the table is still
    // returned.
    if (s->renderable_ref) s->renderable_ref->compute_bounding_box(min, max);
    lua_newtable(L);
    // The corners are stored under the keys "ulc" for min and "brc" for max.
    luahelp_table_setrpos(L, "ulc", min);
    luahelp_table_setrpos(L, "brc", max);
    return 1;
}

int script_set_sprite_event_filter_counter(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const std::string sprite_name = text_arg(L, 2);
    const double seconds = number_arg(L, 3);
    const ref<sprite> s =
        find_pair("script set sprite event filter counter fatal: ", area_name, sprite_name);
    // The seconds in argument 3 go to the sprite's event filter unchanged.
    if (s) s->set_event_filter(seconds);
    return 0;
}

int script_pick_sprite(lua_State* L) {
    play_explore* explore = playmode::explore_play();
    if (!explore) {
        log_report('*', "script pick sprite fatal: no explore mode");
        return 0;
    }
    const ref<sprite> picked = explore->pick_sprite();
    // An empty string stands for no picked sprite, so there is always one string result.
    lua_pushstring(L, picked ? picked->name.c_str() : "");
    return 1;
}

int script_spotlight_sprites(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const ref<area> a = script_find_area(area_name);
    if (!a) {
        log_report('*', "script spotlight sprites fatal: couldn't load area ``", area_name, "''");
        return 0;
    }
    // A table in argument 2 gives the set of names read from the stack top; anything else passes
    // an empty set.
    const bool listed = last_table_arg(L, 2);
    a->spotlight_sprites(listed ? luahelp_getstrings(L) : std::set<std::string>());
    return 0;
}

// Each Lua name is the C++ function name without its script_ prefix; the terminating null pair
// ends the list.
const luaL_Reg api_sprites_functions[] = {
    {"add_sprite", script_add_sprite},
    {"del_sprite", script_del_sprite},
    {"transfer_sprite", script_transfer_sprite},
    {"has_sprite", script_has_sprite},
    {"set_face_angle", script_set_face_angle},
    {"set_mover", script_set_mover},
    {"set_renderable", script_set_renderable},
    {"set_soundable", script_set_soundable},
    {"clear_soundable", script_clear_soundable},
    {"is_soundable_finished", script_is_soundable_finished},
    {"set_pick", script_set_pick},
    {"set_layer", script_set_layer},
    {"add_step_soundable_profile_layer", script_add_step_soundable_profile_layer},
    {"set_step_soundable_profile", script_set_step_soundable_profile},
    {"get_step_sample", script_get_step_sample},
    {"get_sprite_particle", script_get_sprite_particle},
    {"set_sprite_particle", script_set_sprite_particle},
    {"sprite_point_distance", script_sprite_point_distance},
    {"sprite_sprite_distance", script_sprite_sprite_distance},
    {"get_sprite_bounding_box", script_get_sprite_bounding_box},
    {"set_sprite_event_filter_counter", script_set_sprite_event_filter_counter},
    {"pick_sprite", script_pick_sprite},
    {"spotlight_sprites", script_spotlight_sprites},
    {nullptr, nullptr},
};

}  // namespace game
