// The save-slot file: magic 0x00442211, the file size, the word-sum of the bytes from
// offset 12, then the Lua value record of `session_data`. Files live in the per-user
// folder; readers treat them as outside input. Main thread only.
#pragma once

#include <string>

#include "lua.hpp"

constexpr int saveslot_magic = 0x00442211;
constexpr int saveslot_header_size = 12;

// "savegame" + (slot + 1) + ".dat".
std::string saveslot_filename(int slot);
// Magic, size and checksum in this order; the first failing check logs its one line.
// `filename` names the file in messages, `path` is where it is.
bool validate_saveslot_file(const std::string& path, const std::string& filename);
// Writes the value at stack position `index` as a slot file through the atomic writer and
// puts it in place at once, with the files the open save (the frame's) holds before it;
// false (reported by the writer or the save) when not all of them are in place.
bool write_saveslot_file(const std::string& path, lua_State* L, int index);
// Pushes the stored value without checking the header; nil when the file cannot be read.
void read_saveslot_value(const std::string& path, lua_State* L);
