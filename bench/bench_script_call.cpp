// Cost of one engine-to-script call round trip (call_begin, call, call_end) into an empty
// Lua function, beside a bare lua_pcall of the same function in the same run.
#include <benchmark/benchmark.h>

#include "lua.hpp"
#include "script_api/game.h"
#include "script/game_call.h"
#include "support/temp_folder.h"
#include "util/loader.h"

namespace {

// One registered Lua state for the whole run, with get_error as the sample game defines it.
lua_State* bench_state() {
    static lua_State* L = [] {
        static temp_folder folder;
        folder.write("game/lib/std.lua",
                     "function get_error(m) return debug.traceback(m, 2) end\n");
        std::filesystem::path old = std::filesystem::current_path();
        std::filesystem::current_path(folder.path());
        loader = new loader_t;
        loader->init(true);
        loader->add_glob("data.glob");
        lua_State* state = luaL_newstate();
        luaL_openlibs(state);
        game::register_callbacks(state);
        std::filesystem::current_path(old);
        luaL_dostring(state,
                      "title_ui = {update = function() end}\n"
                      "blockgrid_courtyard_texgen = {stone_wall_block = function() end}");
        return state;
    }();
    return L;
}

void call_round_trip(benchmark::State& state) {
    lua_State* L = bench_state();
    for (auto _ : state) {
        if (game::call_begin(L, "title_ui", "update") == 0) {
            game::call(L, 0, 0);
            game::call_end(L);
        }
    }
}

// Names too long for the string's own buffer, as a block grid's texture-offset calls have.
void call_round_trip_long_names(benchmark::State& state) {
    lua_State* L = bench_state();
    const std::string table = "blockgrid_courtyard_texgen", func = "stone_wall_block";
    for (auto _ : state) {
        if (game::call_begin(L, table, func) == 0) {
            game::call(L, 0, 0);
            game::call_end(L);
        }
    }
}

void bare_pcall(benchmark::State& state) {
    lua_State* L = bench_state();
    lua_getglobal(L, "title_ui");
    lua_getfield(L, -1, "update");
    int function = lua_gettop(L);
    for (auto _ : state) {
        lua_pushvalue(L, function);
        lua_pcall(L, 0, 0, 0);
    }
    lua_pop(L, 2);
}

void bare_lookup_and_pcall(benchmark::State& state) {
    lua_State* L = bench_state();
    for (auto _ : state) {
        lua_getglobal(L, "title_ui");
        lua_getfield(L, -1, "update");
        lua_pcall(L, 0, 0, 0);
        lua_pop(L, 1);
    }
}

// Both lookups and the call with the names already on the stack: the least that a protocol
// which looks the table and the function up at every call can cost.
void floor_prepushed(benchmark::State& state) {
    lua_State* L = bench_state();
    lua_pushstring(L, "title_ui");
    lua_pushstring(L, "update");
    int t = lua_gettop(L) - 1;
    for (auto _ : state) {
        lua_pushvalue(L, t);
        lua_rawget(L, LUA_GLOBALSINDEX);
        lua_pushvalue(L, t + 1);
        lua_rawget(L, -2);
        lua_pcall(L, 0, 0, 0);
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
}

// What a protocol that keeps today's answers must ask Lua, with nothing of its own around it:
// the names pushed from the registry, each raw read checked (a table, then not nil), the
// message handler found where registration left it and checked, the protected call, the pop.
void floor_protocol_calls(benchmark::State& state) {
    lua_State* L = bench_state();
    lua_pushstring(L, "title_ui");
    const int table = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushstring(L, "update");
    const int func = luaL_ref(L, LUA_REGISTRYINDEX);
    const void* handler = lua_topointer(L, 1);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, table);
        lua_rawget(L, LUA_GLOBALSINDEX);
        if (lua_type(L, -1) != LUA_TTABLE) break;
        lua_rawgeti(L, LUA_REGISTRYINDEX, func);
        lua_rawget(L, -2);
        if (lua_type(L, -1) == LUA_TNIL) break;
        if (lua_gettop(L) <= 1 || lua_topointer(L, 1) != handler) break;
        lua_pcall(L, 0, 0, 1);
        lua_pop(L, 1);
    }
    lua_settop(L, 1);
    luaL_unref(L, LUA_REGISTRYINDEX, table);
    luaL_unref(L, LUA_REGISTRYINDEX, func);
}

// The same with the names at fixed stack slots instead of in the registry: what a protocol
// could cost if the main state's stack could keep them, which it cannot (between calls it holds
// only the message handler, and a coroutine's calls cannot reach it).
void floor_names_on_stack(benchmark::State& state) {
    lua_State* L = bench_state();
    lua_pushstring(L, "title_ui");
    lua_pushstring(L, "update");
    const void* handler = lua_topointer(L, 1);
    for (auto _ : state) {
        lua_pushvalue(L, 2);
        lua_rawget(L, LUA_GLOBALSINDEX);
        if (lua_type(L, -1) != LUA_TTABLE) break;
        lua_pushvalue(L, 3);
        lua_rawget(L, -2);
        if (lua_type(L, -1) == LUA_TNIL) break;
        if (lua_topointer(L, 1) != handler) break;
        lua_pcall(L, 0, 0, 1);
        lua_pop(L, 1);
    }
    lua_settop(L, 1);
}

}  // namespace

BENCHMARK(floor_prepushed);
BENCHMARK(floor_protocol_calls);
BENCHMARK(floor_names_on_stack);
BENCHMARK(bare_pcall);
BENCHMARK(bare_lookup_and_pcall);
BENCHMARK(call_round_trip);
BENCHMARK(call_round_trip_long_names);
BENCHMARK_MAIN();
