#include <GL/glew.h>

#include "world/area.h"

#include <algorithm>
#include <iterator>

#include "render/rstate.h"
#include "render/render_switches.h"
#include "util/log.h"
#include "util/lua_main_state.h"
#include "util/save_scope.h"
#include "util/save_transaction.h"
#include "world/sprite_prefetch.h"
#include "world/world.h"

namespace {

constexpr int terrain_pick_base = 100;
constexpr int sprite_pick_base = 400;
constexpr int blockgrid_pick_base = 200;

bool draws_in_pass(const sprite& s, renderpass pass) {
    switch (pass) {
        case pass_opaque:
        case pass_shadow_capture:
            return s.layer == 0;
        case pass_transparent:
            return true;
        case pass_overlay:
            return s.layer == 1;
        case pass_pick:
            return s.pick_flag && s.layer == 0;
        default:
            return false;
    }
}

// Both picking protocols read the name: selection mode from the GL name stack, colour-ID
// picking from the render state. The name stack is read only by a pick, so the other
// passes leave it alone (a GL call per object costs more than many an object's drawing).
void load_pick_name(rstate& rs, renderpass pass, int pick_name) {
    if (pass == pass_pick) glLoadName(pick_name);
    rs.pick_name = pick_name;
}

}  // namespace

area::area() : solid_surface(new terrasurf), visual_surface(new terrasurf) {
    sprite_map.reserve(100);
}

void area::init(lua_State* L, const std::string& area_name, const vecco<int, 2>& grid_size) {
    // Kept past this call: a coroutine may open the area, so keep the main state.
    lua_state = main_lua_state(L);
    name = area_name;
    size = grid_size;
    player_inside = false;
    solid_surface = ref<terrasurf>(new terrasurf);
    solid_surface->init(size[0], size[1]);
    visual_surface = ref<terrasurf>(new terrasurf);
    visual_surface->init(size[0], size[1]);
    block_surface = mkref(new blocksurf);
    block_surface->init(size[0], size[1]);
}

void area::open() {
    load_places();
}

void area::close() {
    log_report('-', "area close: area ``", name, "''");
    terrains.clear();
    blockgrids.clear();
    // A deleted sprite is closed already and waits for an update to take it off the list,
    // which never comes when the game ends or the world is paused first.
    for (const ref<sprite>& s : sprites)
        if (!s->dead) s->close();
    detach_sprite_walk();
    sprites.clear();
    sprite_map.clear();
    close_triggers();
    unread_files.clear();
}

void area::reload() {
    close();
    load_places();
}

void area::save(const gateway::walk_limits& limits) {
    if (!unread_files.empty()) {
        log_report('*', "area save fatal: area ``", name, "'' could not read ``",
                   *unread_files.begin(),
                   "'' whole when it opened; nothing is saved, so the file keeps what it holds");
        return;
    }
    if (save_refused_after_data_failure("area ``" + name + "''")) return;
    log_report('-', "area save: area ``", name, "''");
    // The area's files land together, and with the rest of a frame's save.
    const save_scope save;
    log_report('-', "area save: refreshing physics");
    solid_surface->refresh(terrains, terrasurf::solid_type);
    visual_surface->refresh(terrains, terrasurf::visual_type);
    block_surface->refresh(blockgrids);
    log_report('-', "area save: merging gateways");
    // A refused merge has said why and dropped the area's share of the graph, whose old walks
    // the new files may block; the files are written as after any merge.
    merge_gateways(limits);
    log_report('-', "area save: saving terrain altimaps");
    save_terrain_altimaps();
    log_report('-', "area save: saving blockgrid stackmaps");
    save_blockgrid_stackmaps();
    log_report('-', "area save: saving places");
    save_places();
}

void area::set_neighbour(int side, const std::string& neighbour) {
    if (!is_area_side(side)) {
        log_report('*', "area set neighbour fatal: side ", side, " is not one of 0 to 5");
        return;
    }
    neighbours[side] = neighbour;
}

void area::update(sstate& listener, double elapsed) {
    // Scripts run from inside a sprite's update may add, delete or move sprites; the loop
    // walks the sprites present when it started. It reads the list itself while scripts only
    // append to it, and a copy of the sprites still to walk from the first change on (see
    // detach_sprite_walk), so that a steady update writes no handle it does not use.
    update_snapshot.clear();
    walk = sprite_walk{true, false, 0, sprites.size()};
    // Footsteps hear the ground of the world's current area, whichever area updates them.
    step_ground* const lent = listener.ground;
    listener.ground = cur_world;
    while (walk.next < walk.end) {
        const std::vector<ref<sprite>>& list = walk.detached ? update_snapshot : sprites;
        const std::size_t i = walk.next++;
        prefetch_sprites_ahead(list, i, walk.end);
        // Held for the call: its own script may delete or move it.
        const ref<sprite> s = list[i];
        if (!s->dead) s->update(listener, elapsed);
    }
    walk.on = false;
    listener.ground = lent;
    release_sprites(update_snapshot);
    clean_sprites();
    update_simulations(elapsed);
    for (const ref<terrain>& t : terrains) t->update(elapsed);
    for (const ref<blockgrid>& grid : blockgrids) grid->update(elapsed);
    refresh_visibility();
}

void area::render(rstate& rs, renderpass pass) {
    if (!spotlight_names.empty() && (pass == pass_opaque || pass == pass_pick)) {
        rs.run.start();
        for (size_t i = 0; i < sprites.size(); ++i) {
            load_pick_name(rs, pass, sprite_pick_base + int(i));
            // Held: a script reached while drawing may close the area and drop its sprites.
            const ref<sprite> s = sprites[i];
            if (!s->dead && spotlight_names.count(s->name)) s->render(rs);
        }
        rs.run.settle(rs);
        return;
    }
    draw_terrains(rs, pass);
    draw_blockgrids(rs, pass);
    switch (pass) {
        case pass_opaque:
        case pass_transparent:
        case pass_overlay:
        case pass_shadow_capture:
        case pass_pick:
            draw_sprite_list(rs, pass);
            break;
        default:
            break;
    }
}

void area::draw_terrains(rstate& rs, renderpass pass) {
    terrain_view view;
    view.pass = pass;
    view.eye = rs.eye;
    view.build_view = rs.build_view;
    for (size_t i = 0; i < terrains.size(); ++i) {
        load_pick_name(rs, pass, terrain_pick_base + int(i));
        terrains[i]->render(view);
    }
}

void area::draw_blockgrids(rstate& rs, renderpass pass) {
    if (pass != pass_opaque && pass != pass_shadow_capture && pass != pass_pick) return;
    const bool colour_pick = pass == pass_pick && !rs.select_mode;
    blockgrid_view view;
    view.untextured = colour_pick || pass == pass_shadow_capture;
    // A stale list is drawn as it is while the shadow is captured and rebuilt next pass.
    view.may_rebuild = pass != pass_shadow_capture;
    view.build_mode = rs.build_view;
    view.frustum = rs.frustum;
    for (size_t i = 0; i < blockgrids.size(); ++i) {
        load_pick_name(rs, pass, blockgrid_pick_base + int(i));
        if (colour_pick) rs.pick_begin_sprite_material();
        blockgrids[i]->render(view);
        if (colour_pick) rs.pick_end_sprite_material();
    }
}

void area::draw_sprite_list(rstate& rs, renderpass pass) {
    // Sprites are drawn without the sun shadow; only the scene passes have it switched on.
    // The sprite run takes the pass's shadow texturing over where it can: it switches it off
    // only before the first sprite that does not receive, and leaves it off for the pass to
    // end, as nothing of the area draws after its sprites.
    const bool toggle_shadows =
        shadows_flag && (pass == pass_opaque || pass == pass_transparent || pass == pass_overlay);
    shadowmap* shadows = (toggle_shadows && cur_world) ? cur_world->shadowmap_ref.get() : nullptr;
    const bool taken_over = shadows && rs.run.start_from_pass_shadows();
    if (!taken_over) {
        if (shadows) shadows->end_texture();
        if (toggle_shadows) rs.disable_shadows();
        rs.run.start();
    }
    for (size_t i = 0; i < sprites.size(); ++i) {
        load_pick_name(rs, pass, sprite_pick_base + int(i));
        // Held: a script reached while drawing may close the area and drop its sprites.
        const ref<sprite> s = sprites[i];
        if (!s->dead && draws_in_pass(*s, pass)) s->render(rs);
    }
    rs.run.settle(rs);
    if (taken_over) return;
    if (toggle_shadows) rs.enable_shadows();
    if (shadows) shadows->begin_texture();
}

void area::add_sprite(const ref<sprite>& s) {
    if (s->parent != this) {
        log_report('*', "area add sprite fatal: adding ", s->name, ": parent area mismatch");
        return;
    }
    s->dead = false;
    if (find_sprite(s->name))
        log_report('!', "area add sprite fatal: already has a sprite ", s->name);
    sprites.push_back(s);
    sprite_map[s->name] = s;
}

void area::del_sprite(const ref<sprite>& s) {
    if (s->parent != this) {
        log_report('*', "area del sprite fatal: deleting ", s->name, ": parent area mismatch");
        return;
    }
    s->close();
    s->dead = true;
    dead_sprites_listed = true;
}

void area::transfer_sprite(const ref<sprite>& s, area* destination,
                           const vecco<double, 3>& position) {
    // Held here: the lists below may hold the last other handles.
    const ref<sprite> moving = s;
    moving->parent = destination;
    moving->body->p = position;
    moving->dead = true;
    dead_sprites_listed = true;
    clean_sprites();
    moving->dead = false;
    destination->add_sprite(moving);
}

void area::clean_sprites() {
    // Only a deletion or a transfer marks a listed sprite dead: without one since the last
    // clean there is nothing to look for among thousands of sprites.
    if (!dead_sprites_listed) return;
    dead_sprites_listed = false;
    detach_sprite_walk();
    const auto is_dead = [](const ref<sprite>& s) { return s->dead; };
    std::erase_if(sprites, is_dead);
    std::erase_if(sprite_map, [](const auto& entry) { return entry.second->dead; });
}

void area::detach_sprite_walk() {
    if (!walk.on || walk.detached) return;
    update_snapshot.assign(sprites.begin() + long(walk.next), sprites.begin() + long(walk.end));
    walk = sprite_walk{true, true, 0, update_snapshot.size()};
}

ref<sprite> area::find_sprite(const std::string& sprite_name) const {
    const auto found = sprite_map.find(sprite_name);
    if (found == sprite_map.end() || found->second->dead) return ref<sprite>();
    if (found->second->name != sprite_name)
        log_report('!', "area find sprite fatal: mis-named sprite");
    return found->second;
}

ref<particle> area::find_sprite_particle(const std::string& sprite_name) {
    const ref<sprite> s = find_sprite(sprite_name);
    return s ? s->body : ref<particle>();
}

ref<sprite> area::get_pick_sprite(int pick_name) const {
    const long index = long(pick_name) - sprite_pick_base;
    if (index < 0 || index >= long(sprites.size())) return ref<sprite>();
    return sprites[index];
}

void area::refresh_visibility() {
    player_inside = false;
    visibility_roof = -50;
    const ref<sprite> player = find_sprite("player");
    if (!player) return;
    const vecco<double, 3> at = player->body->p;
    for (const ref<blockgrid>& grid : blockgrids) {
        if (!grid->update_visibility(at, block_surface.get())) continue;
        player_inside = true;
        visibility_roof = std::max(visibility_roof, grid->get_visibility_roof_altitude());
    }
}

bool area::get_player_inside() {
    refresh_visibility();
    return player_inside;
}
