// The Lua value record: one Lua value (nil, boolean, number, string, or tables of
// these) as tagged binary records, plus an indented text form for reading by eye.
// Main thread only. The reader treats its input as hostile: it stops at the first
// short read, bounds every count and length, and always pushes exactly one value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "lua.hpp"
#include "util/loose_file_limit.h"

// Tables nested deeper than this are neither written nor read.
constexpr int lua_value_record_max_depth = 64;
// Tables one value may hold, each met again counted again: a table held twice at every level
// would otherwise cost 2^64 steps within the depth bound.
constexpr int lua_value_record_max_tables = 1 << 16;
// Values (nil, booleans, numbers, texts and tables, keys included) one value may hold, each
// met again counted again: a long list held by every one of many tables costs its length
// each time.
constexpr int lua_value_record_max_values = 1 << 20;
// Bytes of text one value may hold, each text met again counted again.
constexpr std::size_t lua_value_record_max_text_bytes = std::size_t(1) << 24;
// Bytes one record may take, written or read: the largest loose file the file reader reads,
// so that load_table reads back whatever save_table wrote. The bounds above alone allow a
// record of about 29 MB.
constexpr std::size_t lua_value_record_max_bytes = max_loose_file_bytes;

// Writes the record of the value at stack position index (negative counts from
// the top). A table that contains itself, or one nested too deep, is written as
// nil with a warning line (one line per kind of fault and value). A value holding more
// tables, values or text than the bounds, or whose record would take more bytes than its
// bound, is refused whole: one error line and the stream failed, so an atomic file keeps
// what it held.
// The stack is left as it was.
void fput_lua_object(lua_State* L, int index, std::ostream& out);

// Reads one record and pushes the value. Damaged or cut input, or a record longer than
// lua_value_record_max_bytes, gets one error line, leaves the stream failed and yields what
// was read completely before it (nil when nothing was).
void fget_lua_object(lua_State* L, std::istream& in);

// Reads past one record without a line of its own, for a reader that looks ahead in a stream
// it reads again later: true when the record was whole; else the stream is left failed.
bool fskip_lua_object(std::istream& in);

// How one record lies in a stream, found by reading past it without making any Lua value.
struct lua_record_extent {
    // The record is whole; it needs more bytes than the stream holds (its end cut it, or a
    // length that still fits the reader's bounds points past the end); or it breaks a bound.
    enum kind { whole, cut, damaged };
    kind outcome = whole;
    std::string problem;     // what fget_lua_object's line names, when not whole
    std::int64_t bytes = 0;  // the bytes read past
};
// As fskip_lua_object, for a stream holding `bytes_left` bytes after its position (so that no
// seek is needed to find them), or -1 for a stream whose size is found by seeking.
lua_record_extent fskip_lua_object_extent(std::istream& in, std::int64_t bytes_left = -1);

// Writes the value at stack position index as text, table entries indented by
// indent steps of three blanks; bounded and refused like the record. The stack is left as
// it was.
void fput_lua_object_plaintext(lua_State* L, int index, std::ostream& out, int indent);
