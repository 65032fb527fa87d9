// The Lua value record: whatever is read is written again, and that record must read
// back as an equal value; skipping a record stops where reading it stops.
#include <sstream>

#include "harness.h"
#include "util/lua_value_record.h"

namespace {

std::vector<std::string> seeds() {
    return fuzz::seeds_from_lua_values(
        {"nil", "true", "-2.5", "'text'",
         "{1, 2.5, 'x', false, {a = {b = 'c', [3] = true}}, [10] = 1e300, name = ''}"});
}

}  // namespace

FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lua_State* L = fuzz::lua();
    const int top = lua_gettop(L);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream in(bytes);
    fget_lua_object(L, in);
    fuzz::require(lua_gettop(L) == top + 1, "the reader pushes exactly one value");
    std::istringstream skipped(bytes);
    const bool whole = fskip_lua_object(skipped);
    fuzz::require(whole == static_cast<bool>(in) && (!whole || skipped.tellg() == in.tellg()),
                  "skipping a record stops where reading it stops");
    std::ostringstream written;
    fput_lua_object(L, -1, written);
    std::istringstream again(written.str());
    fget_lua_object(L, again);
    fuzz::require(fuzz::lua_values_equal(L, -2, -1), "a written record reads back equal");
    lua_settop(L, top);
    return 0;
}
