// Writing and reading a save-slot-sized Lua value record: a session table of
// 10000 entries with strings, numbers, booleans and small nested tables.
#include <benchmark/benchmark.h>

#include <sstream>

#include "support/lua_test_state.h"
#include "util/lua_value_record.h"

namespace {

const char* const session_code = R"(
session = {}
for i = 1, 10000 do
  session["key" .. i] = {name = "sprite" .. i, x = i * 0.5, alive = (i % 2 == 0), tags = {"a", "b"}}
end)";

void write_session(benchmark::State& state) {
    lua_test_state L;
    L.run(session_code);
    lua_getglobal(L, "session");
    for (auto _ : state) {
        std::ostringstream out(std::ios::binary);
        fput_lua_object(L, -1, out);
        benchmark::DoNotOptimize(out.str().size());
    }
}
BENCHMARK(write_session)->Unit(benchmark::kMillisecond);

void read_session(benchmark::State& state) {
    lua_test_state L;
    L.run(session_code);
    lua_getglobal(L, "session");
    std::ostringstream out(std::ios::binary);
    fput_lua_object(L, -1, out);
    const std::string record = out.str();
    lua_settop(L, 0);
    for (auto _ : state) {
        std::istringstream in(record, std::ios::binary);
        fget_lua_object(L, in);
        lua_settop(L, 0);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * record.size()));
}
BENCHMARK(read_session)->Unit(benchmark::kMillisecond);

// The reader's worst refusals: a string record that claims more than the bound allows, with
// the bytes there, and a record nested past the depth limit.
void read_hostile(benchmark::State& state) {
    auto le32 = [](int32_t v) {
        std::string bytes(4, '\0');
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(uint32_t(v) >> (8 * i));
        return bytes;
    };
    std::string record;
    if (state.range(0) == 0) {
        record = le32(4) + le32(20000000) + std::string(20000000, 'x');
    } else {
        for (int i = 0; i < 200; ++i) record += le32(5) + le32(1) + le32(3) + std::string(8, '\0');
    }
    lua_test_state L;
    for (auto _ : state) {
        std::istringstream in(record, std::ios::binary);
        fget_lua_object(L, in);
        lua_settop(L, 0);
    }
}
BENCHMARK(read_hostile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
