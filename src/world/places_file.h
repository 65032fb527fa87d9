// The places file of an area folder: an int32 count, then per place its name (int32 length
// and bytes), an int32 tile count and three doubles per tile, all little-endian, nothing
// else. The reader takes outside bytes: every length and count is bounded by the bytes left.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "util/ref.h"
#include "world/place.h"

void write_places(std::ostream& out, const std::vector<ref<place>>& places);
// Appends the places stored in bytes. A file cut short or holding an impossible length
// keeps the places read completely and logs one "*" line naming the path; a count of 0 or
// less (or an empty file) means no places. Returns false when the bytes were damaged.
bool read_places(const std::string& bytes, const std::string& path,
                 std::vector<ref<place>>& places);
