// The game functions' binding tables, one per theme, each defined in its api_<theme>.cpp.
// Registration merges them by name into the fixed order of the game function list, so a
// theme adds its functions by filling its own table and touches no other file. Every table
// ends with {nullptr, nullptr}, like a luaL_Reg list. A binding reads and checks all its
// arguments before it creates any C++ object: a Lua argument error unwinds as an exception.
#pragma once

#include "lua.hpp"

namespace game {

extern const luaL_Reg api_host_functions[];          // lib, include, dofile
extern const luaL_Reg api_random_functions[];        // RN and the random streams
extern const luaL_Reg api_control_functions[];       // game control, save slots, options, tables
extern const luaL_Reg api_presentation_functions[];  // presentation, time and sound
extern const luaL_Reg api_sprites_functions[];       // sprites
extern const luaL_Reg api_world_functions[];         // world and areas
extern const luaL_Reg api_terrain_functions[];       // terrain and block grids
extern const luaL_Reg api_places_functions[];        // places, triggers and requirements
extern const luaL_Reg api_paths_functions[];         // paths and gateway nodes
extern const luaL_Reg api_simulations_functions[];   // simulations, ground queries, barriers

}  // namespace game
