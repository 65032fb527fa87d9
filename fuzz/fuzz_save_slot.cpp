// Save slots: the header checks and the stored value; whatever value is read is saved
// again, and that slot must pass the checks and read back equal.
#include "harness.h"
#include "shell/saveslot_file.h"

namespace {

std::vector<std::string> seeds() {
    return fuzz::seeds_from_lua_values(
        {"{new = true, n = 7}", "{area = 'meadow', player = {x = 8, y = 8.5}, flags = {1, 2, 3}}"},
        [](lua_State* L) {
            write_saveslot_file("savegame1.dat", L, -1);
            return fuzz::read_file("savegame1.dat");
        });
}

}  // namespace

FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lua_State* L = fuzz::lua();
    const int top = lua_gettop(L);
    const std::string input = fuzz::scratch_file("savegame1.dat");
    const std::string again = fuzz::scratch_file("savegame2.dat");
    fuzz::write_file(input, data, size);
    validate_saveslot_file(input, "savegame1.dat");
    read_saveslot_value(input, L);
    fuzz::require(lua_gettop(L) == top + 1, "reading a slot pushes exactly one value");
    if (write_saveslot_file(again, L, -1)) {
        fuzz::require(validate_saveslot_file(again, "savegame2.dat"), "a saved slot passes");
        read_saveslot_value(again, L);
        fuzz::require(fuzz::lua_values_equal(L, -2, -1), "a saved slot reads back equal");
    }
    lua_settop(L, top);
    return 0;
}
