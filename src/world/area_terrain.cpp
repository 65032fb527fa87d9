// The area's terrains: adding them with their stored altitude maps, the terrain refresh,
// named altitudes, the top terrain of a tile, fill sets, and saving the altitude maps.
#include <cfloat>
#include <sstream>
#include <vector>

#include "util/loader.h"
#include "util/log.h"
#include "util/ofstream_atomic.h"
#include "util/save_scope.h"
#include "world/area.h"

// The terrain joins the list before its altimap is read, so it stays even when that file fails. A
// missing file is no fault and nothing is reported; a failed read or parse records the path in
// unread_files.
void area::add_terrain(const ref<terrain>& t) {
    terrains.push_back(t);
    const std::string path = get_terrain_path(guarantee_area_dir(), *t);
    settle_before_load(path);
    if (!loader || !loader->file_exists(path)) return;
    byte_vector bytes;
    const bool read = loader->read(bytes, path) == 0;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    // The || stops at a failed read, so load_altimap never parses bytes that were not read.
    if (!read || !t->load_altimap(in)) unread_files.insert(path);
}

std::string area::get_terrain_path(const std::string& dir, const terrain& t) const {
    return dir + "/" + t.name + ".altimap";
}

// Each terrain gets the area's world_offset before both surfaces are rebuilt from the list.
void area::refresh_terrain_visibility() {
    for (const ref<terrain>& t : terrains) t->world_offset = world_offset;
    refresh_terrain_surfaces(terrains, *solid_surface, *visual_surface);
}

ref<terrain> area::find_terrain(const std::string& terrain_name) const {
    for (const ref<terrain>& t : terrains)
        if (t->name == terrain_name) return t;
    return ref<terrain>();
}

void area::set_altitude(const std::string& terrain_name, int x, int y, double value) {
    // Points outside the area are ignored without a report.
    if (x < 0 || x >= size[0] || y < 0 || y >= size[1]) return;
    const ref<terrain> t = find_terrain(terrain_name);
    if (!t) {
        log_report('*', "area set altitude fatal: couldn't find terrain ``", terrain_name, "''");
        return;
    }
    t->set_altitude(x, y, value);
    // Only this point of the solid and visual surfaces is refreshed, not the whole surface.
    solid_surface->refresh_point(terrains, x, y, terrasurf::solid_type);
    visual_surface->refresh_point(terrains, x, y, terrasurf::visual_type);
}

double area::get_altitude(const std::string& terrain_name, int x, int y) const {
    const ref<terrain> t = find_terrain(terrain_name);
    // An unknown name logs and yields 0.
    if (!t) {
        log_report('*', "area get altitude fatal: couldn't find terrain ``", terrain_name, "''");
        return 0;
    }
    return t->get_altitude(x, y);
}

// The chosen terrain has the lowest altitude value at the tile, compared as float. The strict <
// keeps the earlier terrain on ties: altitudes 2.0 and -1.0 pick the second, and two at -1.0 pick
// the first. Returns null outside the area or with no terrains.
const terrain* area::top_terrain(int x, int y) const {
    if (x < 0 || x >= size[0] || y < 0 || y >= size[1]) return nullptr;
    const terrain* top = nullptr;
    float best = FLT_MAX;
    for (const ref<terrain>& t : terrains) {
        const float a = float(t->get_altitude(x, y));
        if (a < best) {
            best = a;
            top = t.get();
        }
    }
    return top;
}

ref<terrain> area::find_top_terrain(int x, int y) const {
    const terrain* top = top_terrain(x, y);
    // Turns the raw pointer back into the terrain's own handle by identity.
    for (const ref<terrain>& t : terrains)
        if (t.get() == top) return t;
    return ref<terrain>();
}

double area::get_top_terrain_step_factor(int x, int y) const {
    const terrain* t = top_terrain(x, y);
    // With no top terrain the step factor is 1.0, the tile does not block, and the altitude is 0.
    return t ? t->step_factor : 1.0;
}

bool area::get_top_terrain_blocking(int x, int y) const {
    const terrain* t = top_terrain(x, y);
    return t ? t->blocking_flag : false;
}

double area::get_top_terrain_altitude(int x, int y) const {
    const terrain* t = top_terrain(x, y);
    return t ? t->get_altitude(x, y) : 0.0;
}

std::string area::get_top_terrain_name(int x, int y) const {
    const ref<terrain> t = find_top_terrain(x, y);
    return t ? t->name : std::string();
}

// Four-way flood fill over tiles whose top terrain is the one at (x,y). It uses an explicit stack,
// so deep regions cannot overflow the call stack. A start outside the area leaves out empty. With
// no terrains every top is null, so the whole area matches.
void area::get_terrain_fill_set(int x, int y, std::set<vecco<int, 2>>& out) const {
    const terrain* top = find_top_terrain(x, y).get();
    std::vector<vecco<int, 2>> stack{vecco<int, 2>(x, y)};
    std::set<vecco<int, 2>> visited;
    while (!stack.empty()) {
        const vecco<int, 2> c = stack.back();
        stack.pop_back();
        // Bounds are checked before the visited set, so outside tiles are never stored.
        if (c[0] < 0 || c[0] >= size[0] || c[1] < 0 || c[1] >= size[1]) continue;
        // Each tile is judged once; the neighbours pushed twice are skipped here.
        if (!visited.insert(c).second) continue;
        if (find_top_terrain(c[0], c[1]).get() != top) continue;
        out.insert(c);
        stack.push_back(vecco<int, 2>(c[0] + 1, c[1]));
        stack.push_back(vecco<int, 2>(c[0] - 1, c[1]));
        stack.push_back(vecco<int, 2>(c[0], c[1] + 1));
        stack.push_back(vecco<int, 2>(c[0], c[1] - 1));
    }
}

void area::save_terrain_altimaps() {
    const std::string dir = guarantee_area_dir();
    for (const ref<terrain>& t : terrains) {
        // This is the same per-terrain path that add_terrain reads from.
        ofstream_atomic out(get_terrain_path(dir, *t), std::ios::out | std::ios::binary,
                            open_save());
        t->save_altimap(out);
        out.close();
    }
}
