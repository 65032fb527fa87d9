#include "util/fileglob.h"

#include "util/filehelp.h"
#include "util/log.h"
#include "util/regular_file.h"
#include "util/regular_stream.h"
#include "util/safe_name.h"

#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <sstream>

namespace {

int32_t le32_at(const unsigned char* p) {
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                uint32_t(p[3]) << 24);
}

// Reads a little-endian int from content at pos; false when fewer than 4 bytes are left.
bool take_int(const byte_vector& content, size_t& pos, int32_t& value) {
    if (content.size() - pos < 4) return false;
    value = le32_at(&content[pos]);
    pos += 4;
    return true;
}

// The most bytes zlib's deflate can expand a stream of `stored` bytes into: 1032:1 for
// the data, plus room for a tiny stream's header and trailer.
uint64_t largest_inflation(uint64_t stored) {
    return stored * 1032 + 64;
}

uint8_t checksum_of(const unsigned char* bytes, size_t size) {
    // The last byte is left out: archives in the field were written that way.
    unsigned sum = 0;
    for (size_t i = 0; i + 1 < size; ++i) sum += bytes[i];
    return static_cast<uint8_t>(sum & 0xFF);
}

bool is_folder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool stat_size(const std::string& path, uint64_t& size) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return false;
    size = static_cast<uint64_t>(info.st_size);
    return true;
}

// zlib's uncompress with one inflate state per thread that is reset instead of made anew:
// the same results and status codes, without the state's and the window's allocation (and
// their fresh pages) on every read, which cost more than inflating a small file.
class reused_inflate {
  public:
    reused_inflate() { ready = inflateInit(&stream) == Z_OK; }
    ~reused_inflate() {
        if (ready) inflateEnd(&stream);
    }
    reused_inflate(const reused_inflate&) = delete;
    reused_inflate& operator=(const reused_inflate&) = delete;

    int uncompress(unsigned char* dest, uLongf* dest_length, const unsigned char* source,
                   uLong source_length) {
        if (!ready) return ::uncompress(dest, dest_length, source, source_length);
        inflateReset(&stream);
        const uInt max = UINT_MAX;
        unsigned char spare;
        uLong left = *dest_length;
        if (left) {
            *dest_length = 0;
        } else {
            left = 1;
            dest = &spare;
        }
        stream.next_in = const_cast<unsigned char*>(source);
        stream.avail_in = 0;
        stream.next_out = dest;
        stream.avail_out = 0;
        int err;
        do {
            if (stream.avail_out == 0) {
                stream.avail_out = left > uLong(max) ? max : uInt(left);
                left -= stream.avail_out;
            }
            if (stream.avail_in == 0) {
                stream.avail_in = source_length > uLong(max) ? max : uInt(source_length);
                source_length -= stream.avail_in;
            }
            err = inflate(&stream, Z_NO_FLUSH);
        } while (err == Z_OK);
        if (dest != &spare)
            *dest_length = stream.total_out;
        else if (stream.total_out && err == Z_BUF_ERROR)
            left = 1;
        return err == Z_STREAM_END                                 ? Z_OK
               : err == Z_NEED_DICT                                ? Z_DATA_ERROR
               : err == Z_BUF_ERROR && left + stream.avail_out > 0 ? Z_DATA_ERROR
                                                                   : err;
    }

  private:
    z_stream stream{};
    bool ready = false;
};

// The output room that zlib's inflate needs left to use its fast loop.
constexpr size_t inflate_fast_room = 258;

int uncompress_stored(byte_vector& out, const unsigned char* block, size_t size) {
    if (size == 0) {
        out.clear();
        return 0;
    }
    if (size < 4) {
        log_report('*', "fileglob uncompress fatal: stored block of ", size,
                   " bytes has no room for its uncompressed size");
        return -1;
    }
    int32_t expected = le32_at(block);
    uint64_t compressed = size - 4;
    if (expected < 0 || static_cast<uint32_t>(expected) > fileglob::max_uncompressed_size ||
        static_cast<uint64_t>(expected) > largest_inflation(compressed)) {
        log_report('*', "fileglob uncompress fatal: uncompressed size (", expected,
                   ") is out of range for ", compressed, " compressed bytes");
        return -1;
    }
    thread_local reused_inflate inflater;
    const size_t size_told = static_cast<size_t>(expected);
    // zlib's fast decoding loop runs only while 258 bytes of room are left, so a small file
    // inflated into exactly its size takes the slow loop for every byte. With room past
    // the end, a stream that ends at exactly the size told is answered as the exact limit
    // would answer it; any other outcome is decided again under the exact limit.
    // A buffer that must grow anyway is emptied first, so that its old bytes are not copied.
    if (out.capacity() < size_told + inflate_fast_room) out.clear();
    out.resize(size_told + inflate_fast_room);
    uLongf produced = out.size();
    int status =
        inflater.uncompress(out.data(), &produced, block + 4, static_cast<uLong>(compressed));
    out.resize(size_told);
    if (status == Z_OK && produced == size_told) return 0;
    unsigned char spare = 0;  // zlib wants somewhere to write even for an empty output
    produced = out.size();
    status = inflater.uncompress(out.empty() ? &spare : out.data(), &produced, block + 4,
                                 static_cast<uLong>(compressed));
    if (status != Z_OK) {
        log_report('*', "fileglob uncompress fatal: uncompress failed, status ", status);
        return -1;
    }
    if (produced != out.size()) {
        log_report('*', "fileglob uncompress fatal: expected uncompressed size (", expected,
                   ") not true uncompressed size (", produced, ")");
        return -1;
    }
    return 0;
}

// Reads size bytes at offset, going on after short reads and interruptions; the count read,
// less than size only at the end of the file or on an error.
int64_t read_at(int fd, unsigned char* into, int64_t size, int64_t offset) {
    int64_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, into + done, size_t(size - done), off_t(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += got;
    }
    return done;
}

}  // namespace

fileglob::~fileglob() {
    close_fd();
}

void fileglob::close_fd() {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

int fileglob::open(const std::string& path, bool transparent) {
    if (open_flag) {
        log_line('*', "fileglob open fatal: already open");
        return -1;
    }
    filename = path;
    transparent_flag = transparent;
    if (transparent) {
        log_report('-', "fileglob open (transparent): ", path);
        open_flag = true;
        return 0;
    }
    uint64_t size = 0;
    if (!stat_size(path, size)) {
        log_report('*', "fileglob open fatal: can't stat file ", path);
        return -1;
    }
    if (names_special_file(path)) {
        log_report('*', "fileglob open fatal: ", path, " is not a regular file");
        return -1;
    }
    if (size > uint64_t(max_archive_size)) {
        log_report('*', "fileglob open fatal: glob file too large ", path);
        return -1;
    }
    file_size = static_cast<int32_t>(size);
    if (file_size < 4) {
        log_line('*', "fileglob open fatal: empty glob file");
        return -1;
    }
    // A folder opens as it always did, and its reads fail as a damaged archive's do.
    const bool folder = is_folder(path);
    if (folder)
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
    else
        stream.open(path, std::ios::in | std::ios::binary);
    if (!folder && stream.is_open()) fd = open_regular_file(path, O_RDONLY).fd;
    if (stream.opened().not_regular) {
        // Put in the archive's place since it was measured.
        log_report('*', "fileglob open fatal: ", path, " is not a regular file");
        stream.close();
        close_fd();
        return -1;
    }
    if ((!folder && !stream.is_open()) || fd < 0) {
        log_report('*', "fileglob open fatal: couldn't open ", path);
        stream.close();
        close_fd();
        return -1;
    }
    int32_t index_offset = fget_int(stream);
    int32_t index_checksum = fget_int(stream);
    if (index_offset == -1) {
        log_line('*', "fileglob open fatal: glob file index not present");
        stream.close();
        close_fd();
        return -1;
    }
    byte_vector content;
    seek_block(index_offset);
    int result = read_uncompress_block(content, index_checksum);
    if (result == 0) {
        result = parse_index(content);
    }
    if (result == 1) {  // a count out of range has reported itself
        stream.close();
        close_fd();
        return -1;
    }
    if (result != 0) {
        log_report('&', "cannot read block for ", path);
        set_io_failure_message("cannot read block for " + path);
        io_failure_flag = true;
        log_report('*', "fileglob open fatal: couldn't read index block for ", path);
        index.clear();
        stream.close();
        close_fd();
        return -1;
    }
    measure_spans(index_offset);
    open_flag = true;
    return 0;
}

void fileglob::measure_spans(int32_t index_offset) {
    // Every offset the archive names starts a block; the index block is the last one.
    std::vector<int64_t> starts;
    starts.reserve(index.size() + 1);
    for (const auto& [name, entry] : index) starts.push_back(entry.offset);
    starts.push_back(index_offset);
    std::sort(starts.begin(), starts.end());
    for (auto& [name, entry] : index) {
        const auto next = std::upper_bound(starts.begin(), starts.end(), int64_t(entry.offset));
        const int64_t end = next == starts.end() ? int64_t(file_size) : *next;
        entry.span = end - entry.offset;
    }
}

const fileglob::index_entry* fileglob::find(const std::string& name) const {
    const auto found = index.find(name);
    return found == index.end() ? nullptr : &found->second;
}

std::vector<const fileglob::index_map::value_type*> fileglob::sorted_index() const {
    std::vector<const index_map::value_type*> sorted;
    sorted.reserve(index.size());
    for (const auto& item : index) sorted.push_back(&item);
    std::sort(sorted.begin(), sorted.end(),
              [](const auto* a, const auto* b) { return a->first < b->first; });
    return sorted;
}

std::vector<std::string> fileglob::names() const {
    std::vector<std::string> listed;
    listed.reserve(index.size());
    for (const auto* item : sorted_index()) listed.push_back(item->first);
    return listed;
}

// 0 when the index was read; 1 for a count out of range (reported here, a plain open
// failure); -1 when an entry runs past the end of the index block (an unreadable block).
int fileglob::parse_index(const byte_vector& content) {
    index.clear();
    size_t pos = 0;
    int32_t count = 0;
    if (!take_int(content, pos, count)) {
        log_line('*', "fileglob open fatal: index block holds no entry count");
        return -1;
    }
    if (static_cast<uint32_t>(count) > max_index_entries) {
        log_report('*', "fileglob open fatal: number of index blocks (", count,
                   ") is out of range");
        return 1;
    }
    for (int32_t i = 0; i < count; ++i) {
        int32_t length = 0, offset = 0, checksum = 0;
        bool whole = take_int(content, pos, length) && length >= 0 &&
                     static_cast<size_t>(length) <= content.size() - pos;
        std::string name;
        if (whole) {
            name.assign(reinterpret_cast<const char*>(content.data() + pos), length);
            pos += length;
            whole = take_int(content, pos, offset) && take_int(content, pos, checksum);
        }
        if (!whole) {
            log_report('*', "fileglob open fatal: index entry ", i, " runs past the index block");
            index.clear();
            return -1;
        }
        const index_entry entry{offset, static_cast<uint8_t>(checksum & 0xFF), 0};
        if (!index.insert_or_assign(name, entry).second)
            log_report('!', "fileglob open warning: duplicate block index ", name);
    }
    return 0;
}

bool fileglob::loose_name_allowed(const std::string& name, const char* operation) const {
    if (is_safe_relative_name(name)) return true;
    log_report('*', "fileglob ", operation, " fatal: refusing loose file name ``", name, "''");
    return false;
}

bool fileglob::exists(const std::string& name) {
    if (!open_flag) {
        log_line('*', "fileglob exists fatal: not open");
        return false;
    }
    if (transparent_flag) return loose_name_allowed(name, "exists") && fexist(name);
    return index.count(name) != 0;
}

int fileglob::read(byte_vector& out, const std::string& name) {
    if (!open_flag) {
        log_line('*', "fileglob read fatal: not open");
        return -1;
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (transparent_flag) {
        if (loose_name_allowed(name, "read") && read_transparent_block(out, name) == 0) return 0;
        log_report('*', "fileglob read fatal: error reading ", name);
        return -1;
    }
    const index_entry* entry = find(name);
    if (!entry) {
        log_report('*', "fileglob read: no index for file ", name);
        return -1;
    }
    if (read_block_at(out, entry->offset, entry->span, entry->checksum, true) == 0) return 0;
    log_report('&', "unable to read/uncompress block for ", name);
    set_io_failure_message("unable to read/uncompress block for " + name);
    io_failure_flag = true;
    log_report('*', "fileglob read fatal: error reading ", name);
    return -1;
}

void fileglob::close() {
    if (!open_flag) {
        log_line('*', "fileglob close fatal: not open");
        return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    open_flag = false;
    filename.clear();
    transparent_flag = false;
    stream.close();
    close_fd();
    file_size = 0;
    index.clear();
    window_size = 0;
}

void fileglob::seek_block(int32_t offset) {
    stream.clear();
    if (offset < 0) {
        stream.setstate(std::ios::failbit);
        return;
    }
    stream.seekg(offset);
}

int fileglob::read_uncompress_block(byte_vector& out, int expected_checksum) {
    const std::streamoff start = stream.tellg();
    if (!stream || start < 0) {
        log_line('*', "fileglob read block fatal: attempt to read block past the end of the file");
        return -1;
    }
    return read_block_at(out, start, 0, expected_checksum, false);
}

int fileglob::read_block_at(byte_vector& out, int64_t offset, int64_t span, int expected_checksum,
                            bool through_window) {
    const char* past_end =
        "fileglob read block fatal: attempt to read block past the end of the file";
    const int64_t left = int64_t(file_size) - offset;
    if (fd < 0 || offset < 0 || left < 4) {
        log_line('*', past_end);
        return -1;
    }
    // bytes: the length field and as many stored bytes as held says.
    const unsigned char* bytes = nullptr;
    int64_t held = 0;
    if (through_window && span >= 4 && span <= int64_t(window_capacity) && span <= left) {
        const auto in_window = [&] {
            return offset >= window_offset && offset + span <= window_offset + window_size;
        };
        if (!in_window()) {
            window.resize(window_capacity);
            window_offset = offset;
            window_size =
                read_at(fd, window.data(), std::min<int64_t>(window_capacity, left), offset);
        }
        if (in_window()) {
            bytes = window.data() + (offset - window_offset);
            held = span;
        }
    }
    // One scratch buffer per thread for blocks the window does not hold, grown to the
    // largest block read so far: once warm, a read costs no allocation and no page faults.
    thread_local byte_vector block;
    if (!bytes) {
        // The span is a guess from the index: never more than the file holds or a block
        // may be.
        const int64_t first =
            std::clamp<int64_t>(span, 4, std::min<int64_t>(left, 4 + max_stored_size));
        if (int64_t(block.size()) < first) block.resize(size_t(first));
        held = read_at(fd, block.data(), first, offset);
        bytes = block.data();
        if (held < 4) {
            log_line('*', past_end);
            return -1;
        }
    }
    const int32_t stored_size = le32_at(bytes);
    const uint32_t length = static_cast<uint32_t>(stored_size);
    if (length > max_stored_size) {
        log_report('*', "fileglob read block fatal: block size (", stored_size,
                   ") is out of range");
        return -1;
    }
    if (int64_t(length) > left - 4) {
        log_line('*', past_end);
        return -1;
    }
    const int64_t whole = 4 + int64_t(length);
    if (held < whole) {
        // A block longer than its span (damaged, or laid out by another writer): the rest
        // comes after what is held, in the scratch buffer.
        const bool from_window = bytes != block.data();
        if (int64_t(block.size()) < whole) block.resize(size_t(whole));
        if (from_window) std::copy(bytes, bytes + held, block.data());
        bytes = block.data();
        held += read_at(fd, block.data() + held, whole - held, offset + held);
        if (held < whole) {
            log_line('*', past_end);
            return -1;
        }
    }
    const unsigned char* stored = bytes + 4;
    int actual = checksum_of(stored, length);
    if (actual != expected_checksum) {
        log_report('*', "fileglob read block fatal: checksum failure, expected ", expected_checksum,
                   " but actual is ", actual);
        return -1;
    }
    if (uncompress_stored(out, stored, length) == 0) return 0;
    log_line('*', "fileglob read uncompress block fatal: could not uncompress block");
    return -1;
}

uint8_t fileglob::get_checksum(const byte_vector& block) {
    return checksum_of(block.data(), block.size());
}

int fileglob::uncompress_block(byte_vector& out, const byte_vector& block) {
    return uncompress_stored(out, block.data(), block.size());
}

int fileglob::read_transparent_block(byte_vector& out, const std::string& path) {
    uint64_t size = 0;
    if (!stat_size(path, size)) {
        log_report('*', "fileglob read transparent block fatal: couldn't stat file ", path);
        return -1;
    }
    if (size > max_loose_file_size) {
        log_report('*', "fileglob read transparent block fatal: file size (", size,
                   ") is out of range");
        return -1;
    }
    regular_stream in(path, std::ios::in | std::ios::binary);
    if (in.opened().not_regular) {
        log_report('*', "fileglob read transparent block fatal: ", path, " is not a regular file");
        return -1;
    }
    if (!in.is_open()) {
        log_report('*', "fileglob read transparent block fatal: couldn't open file ", path);
        return -1;
    }
    out.resize(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size));
    if (static_cast<uint64_t>(in.gcount()) != size) {
        log_report('*', "fileglob read transparent block fatal: read past end of file ", path);
        return -1;
    }
    return 0;
}

int fileglob::validate() {
    int result = 0;
    for (const auto* item : sorted_index()) {
        const std::string& name = item->first;
        const int32_t offset = item->second.offset;
        log_report('-', "fileglob validate: checking ``", name, "''");
        byte_vector scratch;
        seek_block(offset);
        if (read_uncompress_block(scratch, item->second.checksum) == 0) continue;
        log_report('!', "fileglob validate warning: unable to read/uncompress block for ``", name,
                   "''");
        seek_block(offset);
        int32_t stored_size = fget_int(stream);
        log_report('!', "--- offset ", offset, " block size ", stored_size);
        result = -1;
    }
    return result;
}
