/*
 * Assembles glob archive bytes in memory. le32 writes little-endian words, stored compresses
 * content with fileglob::compress_block, and block puts the stored length in front. archive
 * collects blocks in body and their entries in entries. Finishing lays out an 8-byte header, then
 * body, then the index block.
 */
#include "support/glob_bytes.h"

#include "util/fileglob.h"

namespace glob_bytes {

std::string le32(int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    std::string out(4, '\0');
    // Byte i takes bits 8i to 8i+7, lowest first: 258 gives 02 01 00 00. The unsigned cast makes
    // -1 give four 0xff bytes.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(v >> (8 * i));
    return out;
}

std::string stored(const std::string& content) {
    byte_vector out;
    fileglob::compress_block(out, byte_vector(content.begin(), content.end()));
    return std::string(out.begin(), out.end());
}

std::string block(const std::string& stored_bytes) {
    return le32(static_cast<int32_t>(stored_bytes.size())) + stored_bytes;
}

int checksum(const std::string& stored_bytes) {
    return fileglob::get_checksum(byte_vector(stored_bytes.begin(), stored_bytes.end()));
}

std::string index_content(const std::vector<entry>& entries, int64_t count) {
    // Only the default -2 means the real number of entries. Any other count is written as given,
    // so an index can claim more or fewer entries than it lists.
    std::string out = le32(static_cast<int32_t>(count == -2 ? int64_t(entries.size()) : count));
    for (const entry& e : entries)
        out +=
            le32(static_cast<int32_t>(e.name.size())) + e.name + le32(e.offset) + le32(e.checksum);
    return out;
}

int32_t archive::add(const std::string& name, const std::string& content) {
    std::string s = stored(content);
    int32_t offset = add_raw(block(s));
    entries.push_back({name, offset, checksum(s)});
    return offset;
}

int32_t archive::add_raw(const std::string& bytes) {
    // Offsets count from the archive's start, past the 8-byte header. The first block added
    // therefore sits at 8, and after a 20-byte block the next sits at 28.
    int32_t offset = static_cast<int32_t>(8 + body.size());
    body += bytes;
    return offset;
}

std::string archive::finish() const {
    return finish_with_index(index_content(entries));
}

std::string archive::finish_with_index(const std::string& content) const {
    std::string s = stored(content);
    return finish_with_stored_index(s, checksum(s));
}

std::string archive::finish_with_stored_index(const std::string& stored_bytes,
                                              int32_t header_checksum) const {
    // The header's first word, 8 + body.size(), is where the index block starts, because it
    // follows body directly. The second word is the checksum given for the index.
    return le32(static_cast<int32_t>(8 + body.size())) + le32(header_checksum) + body +
           block(stored_bytes);
}

}  // namespace glob_bytes
