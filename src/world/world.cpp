/*
 * Holds the open areas, the current area, the day clock, the sky, an optional shadow map, a screen
 * transition and the gateway graph that open and save move through world/gateways.dat. update
 * advances the clock and passes its sun and shadow directions on, steps the transition, updates
 * the current area unless a running transition pauses it, and then drops areas marked closed.
 * render hands its parts to render_world_pass as callbacks. A deletion asked for during an update
 * or render is put off until the outermost one has ended, since busy_depth counts them.
 */
#include "world/world.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <sstream>

#include "render/rstate.h"
#include "render/world_passes.h"
#include "render/render_switches.h"
#include "util/loader.h"
#include "util/loose_file_limit.h"
#include "util/log.h"
#include "util/lua_main_state.h"
#include "util/ofstream_atomic.h"
#include "util/save_scope.h"
#include "util/save_transaction.h"
#include "util/to_int.h"
#include "world/map_edge.h"

world* cur_world = nullptr;
bool framepause_flag = false;

namespace {

// Updates for which a finished transition is still held (and so still drawn) before it is dropped.
constexpr int trans_tail_updates = 5;
constexpr const char* gateways_path = "world/gateways.dat";

// Counts a running update or render, so that a deletion asked for meanwhile waits.
class busy_scope {
  public:
    // Scopes may nest, for example a render reached from inside an update, so this is a depth
    // count and not a flag.
    explicit busy_scope(int& depth) : depth(depth) { ++depth; }
    ~busy_scope() { --depth; }
    busy_scope(const busy_scope&) = delete;
    busy_scope& operator=(const busy_scope&) = delete;

  private:
    int& depth;
};

}  // namespace

world::world() {
    // Only one world may exist at a time; the constructor checks this but does not set cur_world.
    assert(0 == cur_world);
}

void world::init(lua_State* L) {
    // Kept past this call: a coroutine may open the world, so keep the main state.
    lua_state = main_lua_state(L);
    daytime_ref = mkref(new daytime);
    daytime_ref->init(43200);
    daytime_rate = 1.0;
    sky_ref = mkref(new sky);
    sky_ref->init();
    trans_finished = 0;
    trans_tail = 0;
    // Whether there are shadows is decided here once; update and render also test shadowmap_ref,
    // so a world made without shadows stays without them.
    if (shadows_flag) {
        shadowmap_ref = mkref(new shadowmap);
        shadowmap_ref->init(vecco<int, 2>(256, 256));
    }
}

void world::open() {
    log_report('-', "world open: loading gateways");
    settle_before_load(gateways_path);
    byte_vector bytes;
    // A new world has no gateway file yet: it starts with an empty graph, unreported.
    if (loader && loader->file_exists(gateways_path)) loader->read(bytes, gateways_path);
    // With no file, bytes stays empty and load reads an empty stream.
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    gateways.load(in);
}

void world::save() {
    if (save_refused_after_data_failure("the gateway graph ``world/gateways.dat''")) return;
    log_report('-', "world save: saving gateways");
    // A file the reader refuses would lose every route at the next start: keep the old one.
    const std::uint64_t bytes = gateways.file_bytes();
    if (bytes > max_loose_file_bytes) {
        log_report('*', "world save fatal: the gateway graph would take ", bytes,
                   " bytes, more than the ", max_loose_file_bytes,
                   " the file reader takes; world/gateways.dat keeps what it holds");
        return;
    }
    const save_scope save;
    ofstream_atomic out(gateways_path, std::ios::out | std::ios::binary, open_save());
    gateways.save(out);
    out.close();
}

void world::close() {
    log_report('-', "world close: closing all areas");
    // A copy: closing may log, and nothing may change the list under the loop.
    const std::vector<ref<area>> closing = areas;
    // close_area only marks each area; the list is emptied directly below rather than through
    // clean_areas.
    for (const ref<area>& a : closing) close_area(a);
    log_report('-', "world close: clearing areas");
    areas.clear();
    log_report('-', "world close: clearing current area");
    cur_area.clear();
}

void world::open_area(const ref<area>& a) {
    log_report('-', "world open area: ", static_cast<const void*>(a.get()));
    a->closed = false;
    a->open();
    areas.push_back(a);
    log_report('-', "world open area: now has ", areas.size(), " areas open");
}

void world::close_area(const ref<area>& a) {
    if (!a) {
        log_report('*', "world close area fatal: couldn't close null area");
        return;
    }
    log_report('-', "world close area: closing area ``", a->name, "''");
    // The area stays in the list, marked closed, until clean_areas runs at the end of an update,
    // so an update in progress keeps a valid handle.
    a->close();
    a->closed = true;
}

void world::clean_areas() {
    std::erase_if(areas, [](const ref<area>& a) { return a->closed; });
}

ref<area> world::find_area(const std::string& name) const {
    for (const ref<area>& a : areas)
        if (a->name == name) return a;
    return ref<area>();
}

void world::set_cur_area(const std::string& name) {
    log_report('-', "world set cur area ", static_cast<const void*>(this), ", ", name);
    const ref<area> found = find_area(name);
    // An unknown name leaves the current area and framepause_flag as they were.
    if (!found) {
        log_report('*', "world set cur area: couldn't find area ``", name, "''");
        return;
    }
    cur_area = found;
    framepause_flag = true;
}

ref<sprite> world::find_area_sprite(const std::string& area_name,
                                    const std::string& sprite_name) const {
    const ref<area> a = find_area(area_name);
    return a ? a->find_sprite(sprite_name) : ref<sprite>();
}

void world::copy_map_edge(const ref<area>& source, int source_side, const ref<area>& destination,
                          int destination_side) {
    // The sides must be 0 to 3, as the message says.
    if (!is_horizontal_area_side(source_side) || !is_horizontal_area_side(destination_side)) {
        log_report('*', "world copy map edge fatal: sides ", source_side, " and ", destination_side,
                   " must be 0 to 3");
        return;
    }
    const map_edge from = describe_map_edge(source->size, source_side);
    const map_edge to = describe_map_edge(destination->size, destination_side);
    if (from.length != to.length) {
        log_report('*', "world copy map edge fatal: mismatched edge sizes");
        return;
    }
    // Only terrains whose name exists in both areas are copied; each source edge point's altitude
    // is written to the matching destination point at depths 0 and 1, which lays a two-cell strip.
    for (const ref<terrain>& t : source->terrains) {
        const ref<terrain> copy = destination->find_terrain(t->name);
        if (!copy) continue;
        for (int i = 0; i < from.length; ++i) {
            vecco<int, 2> at;
            if (!map_edge_point(from, i, 0, at)) continue;
            const double altitude = t->get_altitude(at[0], at[1]);
            for (int depth = 0; depth < 2; ++depth)
                if (map_edge_point(to, i, depth, at)) copy->set_altitude(at[0], at[1], altitude);
        }
    }
}

void world::set_trans(const ref<trans>& t) {
    // The callback captures this, so the transition can ask about areas of this world.
    if (t) t->area_exists = [this](const std::string& name) { return bool(find_area(name)); };
    trans_ref = t;
    // Resetting the flag lets a new transition run even while an earlier one's tail was counting
    // down.
    trans_finished = 0;
}

void world::set_daytime_rate(double rate) {
    // Through C stdio, as a script's own writes go: on a pipe the line keeps its place among the
    // log's lines and never waits (util/log_script_stream.h).
    std::printf("daytime rate %g\n", rate);
    std::fflush(stdout);
    daytime_rate = rate;
}

vecco<int, 3> world::current_offset() const {
    // No current area gives a zero offset; each coordinate is clamped into int range.
    if (!cur_area) return vecco<int, 3>();
    const vecco<double, 3>& o = cur_area->world_offset;
    return vecco<int, 3>(to_int_clamped(o[0]), to_int_clamped(o[1]), to_int_clamped(o[2]));
}

std::string world::step_sample_at(const vecco<double, 3>& position) const {
    return cur_area ? cur_area->step_sample_at(position) : std::string();
}

void world::update_transition(double elapsed) {
    if (!trans_ref) return;
    // A transition that has finished is no longer updated: it is held for trans_tail more calls,
    // then released. If it finishes on update k, it is dropped on update k+5.
    if (trans_finished == 1) {
        if (--trans_tail <= 0) trans_ref.clear();
        return;
    }
    trans_ref->update(elapsed);
    if (trans_ref->is_finished()) {
        trans_tail = trans_tail_updates;
        trans_finished = 1;
    }
}

void world::advance_clock(double game_seconds) {
    if (!daytime_ref) return;
    const vecco<int, 3> offset = current_offset();
    daytime_ref->update(offset[2], offset[0], offset[1], game_seconds);
}

void world::update(sstate& listener, double elapsed) {
    {
        busy_scope running(busy_depth);
        if (daytime_ref) {
            // The clock runs 36 times faster than elapsed, scaled by the rate: elapsed 0.5 at rate
            // 2 advances it by 36.
            advance_clock(elapsed * 36 * daytime_rate);
            if (sky_ref)
                sky_ref->set_daytime(daytime_ref->day_fraction, daytime_ref->sun_direction);
            if (shadows_flag && shadowmap_ref)
                shadowmap_ref->set_light_direction(daytime_ref->shadow_direction);
        }
        if (sky_ref) sky_ref->update(elapsed);
        update_transition(elapsed);
        // A pause holds only while the transition is still running; during its tail the area
        // updates again.
        const bool paused = trans_ref && trans_finished == 0 && trans_ref->is_paused();
        // Held here: a script run by the area may change or drop the current area.
        const ref<area> updating = cur_area;
        if (!paused && updating) updating->update(listener, elapsed);
        clean_areas();
    }
    // This runs outside the scope, so the depth is already back down. It may delete this, so
    // nothing may touch members after it.
    finish_pending_delete();
}

void world::render(rstate& rs, renderpass pass) {
    {
        busy_scope running(busy_depth);
        // Held here: a script run while drawing may change or drop the current area.
        const ref<area> drawing = cur_area;
        world_pass_drawers drawers;
        drawers.sky_drawer = sky_ref.get();
        drawers.shadows = shadowmap_ref.get();
        // The shadow map is set on rs even when null, which clears any left from before.
        rs.shadow_map = shadowmap_ref.get();
        drawers.transition_held = bool(trans_ref);
        drawers.draw_transition = [this](rstate& r) { trans_ref->render(r); };
        if (drawing)
            drawers.draw_area = [&drawing](rstate& r, int p) { drawing->render(r, renderpass(p)); };
        drawers.begin_lighting = [this](int, rstate& r) { begin_lighting(r); };
        drawers.end_lighting = [this] { end_lighting(); };
        // The drawers get the integer altitude of the current area's offset, or 0 when there is
        // none.
        drawers.level = current_offset()[2];
        render_world_pass(rs, pass, drawers);
    }
    finish_pending_delete();
}

void world::begin_lighting(rstate& rs) {
    if (daytime_ref) daytime_ref->begin_lighting(current_offset()[2], rs);
}

void world::end_lighting() {
    if (daytime_ref) daytime_ref->end_lighting();
}

void world::request_delete() {
    delete_requested = true;
    // Outside any update or render this deletes the world at once; the caller must not use it
    // afterwards in either case.
    finish_pending_delete();
}

void world::finish_pending_delete() {
    if (!delete_requested || busy_depth > 0) return;
    // cur_world is cleared only when it points at this world.
    if (cur_world == this) cur_world = nullptr;
    delete this;
}
