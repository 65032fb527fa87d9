// The area's places: the ordered list, lookups by name and by position, and the places file
// of the area folder, read at every open and reload and written by the area's save.
#include <sstream>

#include "util/loader.h"
#include "util/log.h"
#include "util/ofstream_atomic.h"
#include "util/save_scope.h"
#include "world/area.h"
#include "world/places_file.h"

void area::add_place(const ref<place>& p) {
    places.push_back(p);
}

void area::del_place(const ref<place>& p) {
    for (auto it = places.begin(); it != places.end(); ++it) {
        if (it->get() == p.get()) {
            places.erase(it);
            return;
        }
    }
    log_report('*', "area del place warning: couldnt' find place ",
               static_cast<const void*>(p.get()), ", ", p ? p->name : std::string());
}

ref<place> area::find_place(const std::string& place_name) const {
    for (const ref<place>& p : places)
        if (p->name == place_name) return p;
    return ref<place>();
}

ref<place> area::detect_place(const vecco<double, 3>& position) const {
    for (const ref<place>& p : places)
        if (p->is_on_tile(position)) return p;
    return ref<place>();
}

std::string area::get_places_path() {
    return guarantee_area_dir() + "/places.dat";
}

bool area::save_places() {
    ofstream_atomic out(get_places_path(), std::ios::out | std::ios::binary, open_save());
    write_places(out, places);
    out.close();
    return !out.fail();
}

bool area::load_places() {
    places.clear();
    const std::string path = get_places_path();
    // Every open and reload: a save of this area still open lands first.
    settle_before_load("world/" + name + "/");
    // A new area has no places file yet: that is no fault, so nothing is read or reported.
    if (!loader || !loader->file_exists(path)) return true;
    byte_vector bytes;
    if (loader->read(bytes, path) != 0 ||
        !read_places(std::string(bytes.begin(), bytes.end()), path, places)) {
        unread_files.insert(path);
        return false;
    }
    return true;
}
