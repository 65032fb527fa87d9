/*
 * Serves reads from a private memory block that mirrors file bytes from offset start, refilling it
 * only in underflow. seek and seekoff just move the get pointers, or, for an offset outside
 * memory, record it in away and empty the get area so the next read reaches underflow. underflow
 * keeps the held bytes, or keep_back bytes before the position, slides them to the front and
 * preads at least read_piece more after them. take copies straight from the get area and leaves
 * longer requests to take_slow. close resets every field but the memory, so open starts fresh.
 */
#include "util/file_read_buffer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

file_read_buffer::~file_read_buffer() {
    close();
}

bool file_read_buffer::open(const std::string& path) {
    close();
    do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    struct stat status {};
    if (fd >= 0 && ::fstat(fd, &status) == 0) {
        file_size = status.st_size;
        return true;
    }
    close();
    return false;
}

void file_read_buffer::close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    file_size = 0;
    start = 0;
    filled = 0;
    away = -1;
    held = -1;
    setg(nullptr, nullptr, nullptr);
}

void file_read_buffer::seek(std::int64_t offset) {
    char* const first = memory.data();
    // Example: with start 1000 and filled 500, seek(1200) leaves position 1200 in memory and
    // seek(1500) still counts as inside; seek(5000) sets away to 5000.
    const bool in_memory = offset >= start && offset <= start + static_cast<std::int64_t>(filled);
    away = in_memory ? -1 : offset;
    // Away from the memory, the get area is empty, so that the next read comes to underflow.
    char* const at = in_memory ? first + (offset - start) : first + filled;
    setg(in_memory ? first : at, at, first + filled);
}

file_read_buffer::int_type file_read_buffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (fd < 0) return traits_type::eof();
    const std::int64_t at = position();
    // What stays in memory: the held bytes, or the last few before the position; nothing when
    // the read starts away from what it holds.
    std::int64_t keep_from = at;
    if (away < 0) {
        // With no hold, start 0 and position 300000 keep from 295904; a hold at 100000 keeps its
        // 200000 bytes instead, while they fit in max_held.
        keep_from = std::max(start, at - keep_back);
        if (held >= start && held <= at && at - held <= static_cast<std::int64_t>(max_held))
            keep_from = held;
    }
    const auto kept = static_cast<std::size_t>(at - keep_from);
    // Held bytes already at the front stay where they are: a long hold only grows the memory.
    if (kept > 0 && keep_from > start)
        std::memmove(memory.data(), memory.data() + (keep_from - start), kept);
    start = keep_from;
    away = -1;
    if (memory.size() - kept < read_piece) memory.resize(kept + read_piece);
    ssize_t got = 0;
    do got = ::pread(fd, memory.data() + kept, memory.size() - kept, at);
    while (got < 0 && errno == EINTR);
    // On an error or end of file nothing is added and the get area is left empty at the position.
    filled = kept + static_cast<std::size_t>(std::max<ssize_t>(got, 0));
    char* const first = memory.data();
    setg(first, first + kept, first + filled);
    return got > 0 ? traits_type::to_int_type(*gptr()) : traits_type::eof();
}

bool file_read_buffer::take_slow(char* out, std::size_t count) {
    // The starting position is restored on a short file, giving take its all-or-nothing rule; it
    // may then lie outside memory.
    const std::int64_t at = position();
    for (std::size_t done = 0; done < count;) {
        if (gptr() == egptr() && traits_type::eq_int_type(underflow(), traits_type::eof())) {
            seek(at);
            return false;
        }
        const std::size_t piece =
            std::min(count - done, static_cast<std::size_t>(egptr() - gptr()));
        traits_type::copy(out + done, gptr(), piece);
        gbump(static_cast<int>(piece));
        done += piece;
    }
    return true;
}

file_read_buffer::pos_type file_read_buffer::seekoff(off_type offset, std::ios_base::seekdir from,
                                                     std::ios_base::openmode which) {
    if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
    const std::int64_t base = from == std::ios_base::beg   ? 0
                              : from == std::ios_base::cur ? position()
                                                           : file_size;
    const std::int64_t target = base + offset;
    // Negative targets fail; targets past the end are allowed and read nothing.
    if (target < 0) return pos_type(off_type(-1));
    seek(target);
    return pos_type(off_type(target));
}

file_read_buffer::pos_type file_read_buffer::seekpos(pos_type offset,
                                                     std::ios_base::openmode which) {
    return seekoff(off_type(offset), std::ios_base::beg, which);
}
