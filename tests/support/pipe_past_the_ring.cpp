/*
 * Reads the system-wide pipe size limit from /proc and can raise it for a moment, so a test pipe
 * can grow past it. A lock file held under flock makes raisers take turns.
 */
#include "support/pipe_past_the_ring.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace {

const char* const most_setting = "/proc/sys/fs/pipe-max-size";

std::size_t most_a_pipe_holds() {
    std::ifstream in(most_setting);
    std::size_t most = 0;
    // When the setting cannot be read, 1 MiB is assumed.
    return in >> most ? most : 1u << 20;
}

bool set_most(std::size_t bytes) {
    std::ofstream out(most_setting);
    out << bytes << std::flush;
    return static_cast<bool>(out);
}

bool grow(int fd, std::size_t bytes) {
    // F_SETPIPE_SZ returns the size actually set, which can be rounded up. Success is therefore
    // any result of at least bytes.
    return ::fcntl(fd, F_SETPIPE_SZ, static_cast<int>(bytes)) >= static_cast<int>(bytes);
}

}  // namespace

std::size_t pipe_bytes_kept() {
    // A limit of 1 MiB stays 1 MiB, while 32 KiB becomes 64 KiB and 64 MiB becomes 16 MiB.
    return std::clamp<std::size_t>(most_a_pipe_holds(), 64u << 10, 16u << 20);
}

bool grow_pipe_raising_the_most(int fd, std::size_t bytes) {
    const int lock = ::open("/tmp/ossaway_pipe_max_size.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
        if (lock >= 0) ::close(lock);
        return false;
    }
    const std::size_t most = most_a_pipe_holds();
    bool grown = false;
    if (most >= bytes) {
        grown = grow(fd, bytes);
    } else if (set_most(bytes)) {
        grown = grow(fd, bytes);
        // The old limit is written back whether or not the pipe grew.
        set_most(most);
    }
    ::close(lock);
    return grown;
}
