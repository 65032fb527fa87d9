// Key names: the one process-wide table between SDL 1.2 key codes and the words scripts use,
// and the keyboard-layout alias map that lets two letter clusters work the arrow keys.
// Main thread only. Lookups before the matching init answer 0, "" or false.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "SDL.h"

extern std::map<int, std::string> sdl_key_names;
extern std::map<std::string, int> sdl_key_names_inverse;
extern std::map<int, std::vector<int>> sdl_key_map;
extern bool sdl_key_names_init_flag;
extern bool sdl_key_map_init_flag;

// Builds both name maps once per process; later calls return at once.
void sdl_key_names_init();
// Replaces the alias map: the "azerty" row for exactly that word, the qwerty row for any other.
void sdl_key_map_init(const std::string& layout);

// 0 for a name not in the table (names are case-sensitive).
int get_sdl_key_from_key_name(const std::string& name);
// "" for a code without a name.
std::string get_key_name_from_sdl_key(int code);
// True when the key or one of its aliases is held in states (count entries, as SDL 1.2's
// key-state array); indexes outside [0, count) are skipped.
bool sdl_key_map_get_key_state(int key, const Uint8* states, int count);
