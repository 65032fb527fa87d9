#include <GL/glew.h>

#include "world/world.h"

#include <algorithm>
#include <cassert>
#include <iostream>

#include "render/rstate.h"
#include "shell/globals.h"
#include "util/log.h"
#include "util/to_int.h"
#include "world/map_edge.h"

world* cur_world = nullptr;

namespace {

constexpr int trans_tail_updates = 5;

// Counts a running update or render, so that a deletion asked for meanwhile waits.
class busy_scope {
  public:
    explicit busy_scope(int& depth) : depth(depth) { ++depth; }
    ~busy_scope() { --depth; }
    busy_scope(const busy_scope&) = delete;
    busy_scope& operator=(const busy_scope&) = delete;

  private:
    int& depth;
};

}  // namespace

world::world() {
    assert(0 == cur_world);
}

void world::init(lua_State* L) {
    lua_state = L;
    daytime_ref = mkref(new daytime);
    daytime_ref->init(43200);
    daytime_rate = 1.0;
    trans_finished = 0;
    trans_tail = 0;
}

void world::open() {
    log_report('-', "world open: loading gateways");
}

void world::save() {
    log_report('-', "world save: saving gateways");
}

void world::close() {
    log_report('-', "world close: closing all areas");
    // A copy: closing may log, and nothing may change the list under the loop.
    const std::vector<ref<area>> closing = areas;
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
}

void world::set_trans(const ref<trans>& t) {
    trans_ref = t;
    trans_finished = 0;
}

void world::set_daytime_rate(double rate) {
    std::cout << "daytime rate " << rate << std::endl;
    daytime_rate = rate;
}

vecco<int, 3> world::current_offset() const {
    if (!cur_area) return vecco<int, 3>();
    const vecco<double, 3>& o = cur_area->world_offset;
    return vecco<int, 3>(to_int_clamped(o[0]), to_int_clamped(o[1]), to_int_clamped(o[2]));
}

void world::update_transition(double elapsed) {
    if (!trans_ref) return;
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

void world::update(sstate& listener, double elapsed) {
    {
        busy_scope running(busy_depth);
        const vecco<int, 3> offset = current_offset();
        if (daytime_ref)
            daytime_ref->update(offset[2], offset[0], offset[1], elapsed * 36 * daytime_rate);
        update_transition(elapsed);
        const bool paused = trans_ref && trans_finished == 0 && trans_ref->is_paused();
        // Held here: a script run by the area may change or drop the current area.
        const ref<area> updating = cur_area;
        if (!paused && updating) updating->update(listener, elapsed);
        clean_areas();
    }
    finish_pending_delete();
}

void world::render(rstate& rs, renderpass pass) {
    {
        busy_scope running(busy_depth);
        rs.cur_pass = pass;
        const ref<area> drawing = cur_area;
        switch (pass) {
            case pass_opaque:
                glEnable(GL_STENCIL_TEST);
                glStencilFunc(GL_ALWAYS, 1, 1);
                glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
                render_scene(rs, pass);
                glDisable(GL_STENCIL_TEST);
                break;
            case pass_transparent:
                glDepthMask(GL_FALSE);
                render_scene(rs, pass);
                glDepthMask(GL_TRUE);
                break;
            case pass_overlay:
                render_scene(rs, pass);
                break;
            case pass_trans:
                if (trans_ref) trans_ref->render(rs);
                break;
            case pass_shadow_capture:
                if (shadows_flag && drawing) drawing->render(rs, pass);
                break;
            case pass_pick:
                glPushMatrix();
                glLoadIdentity();
                rs.gl_look();
                if (drawing) drawing->render(rs, pass);
                glPopMatrix();
                break;
            default:
                break;
        }
    }
    finish_pending_delete();
}

void world::render_scene(rstate& rs, renderpass pass) {
    glPushMatrix();
    glLoadIdentity();
    rs.gl_look();
    begin_lighting(rs);
    const ref<area> drawing = cur_area;
    if (drawing) drawing->render(rs, pass);
    end_lighting();
    glPopMatrix();
}

void world::begin_lighting(rstate& rs) {
    if (daytime_ref) daytime_ref->begin_lighting(current_offset()[2], rs);
}

void world::end_lighting() {
    if (daytime_ref) daytime_ref->end_lighting();
}

void world::request_delete() {
    delete_requested = true;
    finish_pending_delete();
}

void world::finish_pending_delete() {
    if (!delete_requested || busy_depth > 0) return;
    if (cur_world == this) cur_world = nullptr;
    delete this;
}
