// The places-file reader of areas: any bytes give the places stored completely before any
// damage; those places, written again, read back whole and the same.
#include <sstream>

#include "harness.h"
#include "world/places_file.h"

namespace {

std::string written(const std::vector<ref<place>>& places) {
    std::ostringstream out;
    write_places(out, places);
    return out.str();
}

std::vector<std::string> seeds() {
    std::vector<ref<place>> places;
    std::vector<std::string> made{written(places)};
    ref<place> a = mkref(new place);
    a->init("a");
    a->set_tile(vecco<double, 3>(1, 2, 0), true);
    a->set_tile(vecco<double, 3>(2, 2, 0), true);
    places.push_back(a);
    ref<place> b = mkref(new place);
    b->init("b");
    places.push_back(b);
    made.push_back(written(places));
    return made;
}

}  // namespace

FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<ref<place>> places;
    read_places(std::string(reinterpret_cast<const char*>(data), size), "fuzz", places);
    const std::string again = written(places);
    std::vector<ref<place>> reread;
    fuzz::require(read_places(again, "fuzz", reread), "a written file reads back whole");
    fuzz::require(written(reread) == again, "a written file reads back the same places");
    return 0;
}
