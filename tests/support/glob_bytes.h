// Builds glob archive bytes in memory for tests and benchmarks: stored blocks, index
// contents and whole archives, each piece overridable so that damaged archives are one
// line each.
#pragma once

#include "util/fileglob.h"

#include <cstdint>
#include <string>
#include <vector>

namespace glob_bytes {

std::string le32(int32_t value);
// The stored bytes of a block for content: its size, then the zlib stream ("" for "").
std::string stored(const std::string& content);
// A whole block: the stored length, then the stored bytes.
std::string block(const std::string& stored_bytes);
int checksum(const std::string& stored_bytes);
// The bytes of a read as text, for comparisons.
inline std::string text(const byte_vector& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

struct entry {
    std::string name;
    int32_t offset;
    int32_t checksum;
};
// Index content: count (the number of entries unless given), then each entry.
std::string index_content(const std::vector<entry>& entries, int64_t count = -2);

// Lays out header, file blocks and index block the way the writer does.
class archive {
  public:
    // Appends the file's block and its index entry; returns the block's offset.
    int32_t add(const std::string& name, const std::string& content);
    // Appends raw bytes where the next block would go; returns their offset.
    int32_t add_raw(const std::string& bytes);
    void add_entry(const entry& e) { entries.push_back(e); }
    // The archive with an index block made from the entries.
    std::string finish() const;
    // The archive with the given index content.
    std::string finish_with_index(const std::string& content) const;
    // The archive with the given stored bytes as its index block and header checksum.
    std::string finish_with_stored_index(const std::string& stored_bytes,
                                         int32_t header_checksum) const;

    std::vector<entry> entries;
    std::string body;  // the bytes after the 8-byte header
};

}  // namespace glob_bytes
