/*
 * Writes and reads the places file layout. write_places checks every name before writing any byte,
 * so a refused name leaves nothing half written. read_places counts consumed bytes in used
 * alongside the stream and checks each length or count against what is left before reading it.
 */
#include "world/places_file.h"

#include <sstream>

#include "util/filehelp.h"
#include "util/log.h"

namespace {

// name_bytes is the size of one int32 field and serves every length and count check; tile_bytes is
// three doubles.
constexpr std::size_t name_bytes = 4;
constexpr std::size_t tile_bytes = 24;

}  // namespace

void write_places(std::ostream& out, const std::vector<ref<place>>& places) {
    // A name the reader would refuse is not written: the failed stream keeps the old file.
    for (const ref<place>& p : places) {
        if (p->name.size() > max_place_name_length) {
            log_report('*', "area save places fatal: a place name of ", p->name.size(),
                       " bytes is longer than ", max_place_name_length,
                       "; the places file is not written");
            out.setstate(std::ios::failbit);
            return;
        }
    }
    fput_int(out, int(places.size()));
    for (const ref<place>& p : places) {
        fput_string(out, p->name);
        fput_int(out, int(p->tiles.size()));
        for (const vecco<double, 3>& t : p->tiles) fput_rpos(out, t);
    }
}

bool read_places(const std::string& bytes, const std::string& path,
                 std::vector<ref<place>>& places) {
    std::istringstream in(bytes);
    std::size_t used = 0;
    // used never passes bytes.size(), because each read is checked first, so left() cannot wrap.
    const auto left = [&] { return bytes.size() - used; };
    const auto damaged = [&](int index, int count, const char* what) {
        log_report('*', "area load places fatal: ``", path, "'' is damaged at place ", index + 1,
                   " of ", count, " (", what, "), keeping the ", index, " read before it");
        return false;
    };
    // An empty file means no places, not damage.
    if (bytes.empty()) return true;
    if (left() < name_bytes) {
        log_report('*', "area load places fatal: ``", path, "'' is damaged (no count of places)");
        return false;
    }
    const int count = fget_int(in);
    used += 4;
    // A count of 0 or less runs no iteration, so it yields no places.
    for (int i = 0; i < count; ++i) {
        if (left() < name_bytes) return damaged(i, count, "cut short");
        const int length = fget_int(in);
        used += 4;
        if (length < 0 || std::size_t(length) > max_place_name_length ||
            std::size_t(length) > left())
            return damaged(i, count, "bad name length");
        std::string place_name(std::size_t(length), '\0');
        in.read(place_name.data(), length);
        used += std::size_t(length);
        if (left() < name_bytes) return damaged(i, count, "cut short");
        const int tile_count = fget_int(in);
        used += 4;
        // Dividing the bytes left, instead of multiplying the count, cannot overflow. For example,
        // 50 bytes left allow at most 2 tiles.
        if (tile_count < 0 || std::size_t(tile_count) > left() / tile_bytes)
            return damaged(i, count, "bad tile count");
        ref<place> read = mkref(new place);
        read->init(place_name);
        read->tiles.reserve(std::size_t(tile_count));
        for (int t = 0; t < tile_count; ++t) read->tiles.push_back(fget_rpos(in));
        used += std::size_t(tile_count) * tile_bytes;
        // A place is appended only once all its tiles are read, so on damage places holds just the
        // complete ones.
        places.push_back(read);
    }
    return true;
}
