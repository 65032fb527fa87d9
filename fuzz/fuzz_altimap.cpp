// The altitude-map reader of terrains: any bytes are read into a 6 x 4 terrain. A refused
// file keeps every altitude; a taken one, written again, reads back to the same altitudes.
#include <cstring>
#include <sstream>

#include "harness.h"
#include "terrain/terrain.h"

namespace {

constexpr int width = 6;
constexpr int height = 4;

ref<terrain> make_terrain() {
    lua_State* L = fuzz::lua();
    fuzz::push_lua_value(L, "{init_altitude = -1}");
    ref<terrain> t = generate_terrain(nullptr, "fuzz", width, height, L);
    lua_pop(L, 1);
    return t;
}

// The raw altitudes as bytes, so that NaN compares equal to itself.
std::string altitudes_of(const terrain& t) {
    std::string bytes;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double a = t.get_altitude(x, y);
            bytes.append(reinterpret_cast<const char*>(&a), sizeof a);
        }
    return bytes;
}

void set_pattern(terrain& t) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) t.set_altitude(x, y, -0.25 * (x + y));
}

std::string written(const terrain& t) {
    std::ostringstream out;
    t.save_altimap(out);
    return out.str();
}

std::vector<std::string> seeds() {
    ref<terrain> t = make_terrain();
    std::vector<std::string> made{written(*t)};
    set_pattern(*t);
    made.push_back(written(*t));
    return made;
}

}  // namespace

FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ref<terrain> t = make_terrain();
    set_pattern(*t);
    const std::string before = altitudes_of(*t);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    t->load_altimap(in);
    const std::string loaded = altitudes_of(*t);
    if (loaded == before) return 0;
    std::istringstream again(written(*t));
    set_pattern(*t);
    t->load_altimap(again);
    fuzz::require(altitudes_of(*t) == loaded, "a written file reads back the same altitudes");
    return 0;
}
