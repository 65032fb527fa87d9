// The archive writer of fileglob: the "-glob" tool's way of packing a list of files.
#include "util/fileglob.h"

#include "util/filehelp.h"
#include "util/log.h"
#include "util/ofstream_atomic.h"

#include <zlib.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

namespace {

// The bytes zlib is given at a time: a fraction of a second's work on a slow machine.
constexpr size_t compress_piece = 262144;

void put_bytes(std::ostream& out, const byte_vector& bytes) {
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// True when a block of `stored` bytes (after its length field) written at the stream's
// position still ends within size_limit; otherwise reports what did not fit.
bool block_fits(std::ostream& out, const byte_vector& stored, int64_t size_limit,
                const std::string& path, const std::string& what) {
    if (int64_t(out.tellp()) + 4 + int64_t(stored.size()) <= size_limit) return true;
    log_report('*', "fileglob create fatal: ", what, " would take ", path, " past ", size_limit,
               " bytes, more than an archive can address");
    return false;
}

// True while every write has landed; otherwise (a full disk) reports it: the archive cannot
// be finished, and packing the rest of the list would be time lost.
bool still_written(const std::ostream& out, const std::string& path) {
    if (out) return true;
    log_report('*', "fileglob create fatal: error writing ", path);
    return false;
}

}  // namespace

int fileglob::compress_block(byte_vector& out, const byte_vector& in, stop_check stopped) {
    if (in.empty()) {
        out.clear();
        return 0;
    }
    // compressBound is zlib's own worst case for this length, so the stream never runs short.
    const uLong limit = compressBound(static_cast<uLong>(in.size()));
    byte_vector buffer(4 + limit);
    z_stream stream{};
    int status = deflateInit(&stream, Z_DEFAULT_COMPRESSION);
    stream.next_out = buffer.data() + 4;
    stream.avail_out = static_cast<uInt>(limit);
    // Fed in pieces, so that a stop waits for one piece only (a 20 MB file takes seconds);
    // zlib gives the bytes that one compress call would.
    size_t fed = 0;
    while (status == Z_OK) {
        if (stopped && stopped()) {
            deflateEnd(&stream);
            return -1;
        }
        const size_t piece = std::min(in.size() - fed, compress_piece);
        stream.next_in = const_cast<Bytef*>(in.data() + fed);
        stream.avail_in = static_cast<uInt>(piece);
        fed += piece;
        status = deflate(&stream, fed == in.size() ? Z_FINISH : Z_NO_FLUSH);
        if (status == Z_OK && stream.avail_in != 0) status = Z_BUF_ERROR;
    }
    const uLong written = stream.total_out;
    deflateEnd(&stream);
    if (status != Z_STREAM_END) {
        log_report('*', "fileglob compress block fatal: compressed failed, status ", status);
        return -1;
    }
    uint32_t n = static_cast<uint32_t>(in.size());
    for (int i = 0; i < 4; ++i) buffer[i] = static_cast<unsigned char>(n >> (8 * i));
    buffer.resize(4 + written);
    out.swap(buffer);
    return 0;
}

int fileglob::create(const std::string& path, const std::vector<std::string>& names,
                     size_t* skipped, int64_t size_limit, stop_check stopped) {
    if (skipped) *skipped = 0;
    // The index names each distinct file once; a list past what the reader takes is refused
    // before anything is written, so no archive the game cannot open is ever left behind.
    const size_t distinct = std::set<std::string>(names.begin(), names.end()).size();
    if (distinct > max_index_entries) {
        log_report('*', "fileglob create fatal: ", distinct, " files are more than the ",
                   max_index_entries, " an archive's index may hold; ", path, " is not written");
        return -1;
    }
    log_report('-', "fileglob create: creating ", path);
    // Written beside the path and put in its place only when whole, so that a stop, a
    // failure or a crash leaves the file that an earlier run wrote there as it was.
    ofstream_atomic out(path, ofstream_atomic::role::tool_output);
    if (!out.is_open()) {
        // A pipe or a device at the path, or a folder that takes no new file: the closing
        // line says which.
        out.close();
        return -1;
    }
    fput_int(out, -1);
    fput_int(out, -1);
    log_report('-', "fileglob create: writing ", names.size(), " files");
    int result = 0;
    std::map<std::string, int32_t> block_offsets, block_checksums;
    for (const std::string& name : names) {
        if (stopped && stopped()) {
            out.discard();
            return -1;
        }
        log_report('-', "fileglob create: adding ", name);
        byte_vector content, stored;
        if (read_transparent_block(content, name) != 0) {
            log_report('!', "couldn't read file ", name, "; skipping");
            if (skipped) ++*skipped;
            continue;
        }
        if (compress_block(stored, content, stopped) != 0) {
            if (stopped && stopped()) {
                out.discard();
                return -1;
            }
            log_report('*', "fileglob create fatal: couldn't compress ", name, "; skipping");
            result = -1;
            continue;
        }
        // A file that zlib makes larger (an Ogg song, a JPEG) may cross the block limit
        // although its own size is within the loose-file one; the reader would refuse it.
        if (stored.size() > max_stored_size) {
            log_report('!', "couldn't store file ", name, ": its compressed block of ",
                       stored.size(), " bytes is more than the ", max_stored_size,
                       " a block may hold; skipping");
            if (skipped) ++*skipped;
            continue;
        }
        if (!block_fits(out, stored, size_limit, path, "adding " + name)) {
            out.discard();
            return -1;
        }
        int32_t offset = static_cast<int32_t>(out.tellp());
        block_offsets[name] = offset;
        block_checksums[name] = get_checksum(stored);
        fput_int(out, static_cast<int32_t>(stored.size()));
        put_bytes(out, stored);
        if (!still_written(out, path)) {
            out.discard();
            return -1;
        }
        log_report('-', "--- size ", stored.size(), " offset ", offset);
    }
    int32_t index_offset = static_cast<int32_t>(out.tellp());
    log_line('-', "fileglob create: creating index");
    std::ostringstream index(std::ios::out | std::ios::binary);
    fput_int(index, static_cast<int32_t>(block_offsets.size()));
    for (const auto& [name, offset] : block_offsets) {
        fput_string(index, name);
        fput_int(index, offset);
        fput_int(index, block_checksums[name]);
    }
    std::string index_text = index.str();
    byte_vector stored;
    if (compress_block(stored, byte_vector(index_text.begin(), index_text.end())) != 0) {
        log_report('*', "fileglob create fatal: couldn't compress the index of ", path);
        out.discard();
        return -1;
    }
    // Long names can make the index itself a block the reader refuses.
    if (index_text.size() > max_uncompressed_size || stored.size() > max_stored_size) {
        log_report('*', "fileglob create fatal: the index of ", path, " (", index_text.size(),
                   " bytes, ", stored.size(), " compressed) is larger than a block may be");
        out.discard();
        return -1;
    }
    if (!block_fits(out, stored, size_limit, path, "the index")) {
        out.discard();
        return -1;
    }
    log_line('-', "fileglob create: writing index");
    fput_int(out, static_cast<int32_t>(stored.size()));
    put_bytes(out, stored);
    log_line('-', "fileglob create: writing index offset, index checksum");
    out.seekp(0);
    fput_int(out, index_offset);
    fput_int(out, get_checksum(stored));
    log_line('-', "fileglob create: closing output file");
    out.close();
    if (!still_written(out, path)) return -1;
    log_line('-', "fileglob create: OK!");
    return result;
}
