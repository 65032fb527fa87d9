// What the fuzz targets share: a scratch folder of their own, seeds made by the
// project's own writers, and the comparison of Lua values that the round trips need.
// A target defines LLVMFuzzerTestOneInput and starts with FUZZ_SEEDS(maker), where maker
// returns its seed files; they are written only when OSSAWAY_FUZZ_SEEDS names a folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lua.hpp"
#include "util/loader.h"

namespace fuzz {

// A fresh folder under /tmp for this process, made the working directory on first use
// (the loader's loose-file mode reads from there) and removed at exit.
const std::string& scratch_folder();
std::string scratch_file(const std::string& name);

void write_file(const std::string& path, const uint8_t* data, size_t size);
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);

// One Lua state for the whole run, with the standard libraries.
lua_State* lua();
// The value of a Lua expression, made by running "return " + expression.
void push_lua_value(lua_State* L, const std::string& expression);

// For each Lua expression, the bytes `write` makes of its value (pushed for the call and
// popped after it); with no writer given, the value record of the value.
std::vector<std::string> seeds_from_lua_values(
    const std::vector<std::string>& expressions,
    const std::function<std::string(lua_State*)>& write = nullptr);

// Deep equality of the values at two stack positions; NaN equals NaN, since a round trip
// must keep it.
bool lua_values_equal(lua_State* L, int a, int b);

// A loader in loose-file mode, reading the scratch folder's files by name.
loader_t& loose_file_loader();

// Stops the run with the message, so libFuzzer keeps the input, when ok is false.
void require(bool ok, const std::string& what);

// Makes the paths among libFuzzer's arguments absolute (the targets work in the scratch
// folder), then writes the seeds into the folder OSSAWAY_FUZZ_SEEDS names, when it is set.
void start(int argc, char** argv, const std::function<std::vector<std::string>()>& seeds);

}  // namespace fuzz

#define FUZZ_SEEDS(maker)                                          \
    extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { \
        fuzz::start(*argc, *argv, maker);                          \
        return 0;                                                  \
    }
