#include "shell/standard_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// The descriptions standard output and error had before they were made to answer at once.
int started_with[3] = {-1, -1, -1};

bool is_closed(int fd) {
    return ::fcntl(fd, F_GETFD) < 0;
}

void without_waiting(int fd) {
    struct stat about {};
    if (::fstat(fd, &about) != 0 || !S_ISFIFO(about.st_mode) || started_with[fd] >= 0) return;
    // A new open of the same pipe, not the inherited one: its flags are the game's alone. A
    // FIFO whose reader has gone refuses it (ENXIO); writes then fail as they would anyway.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const int own = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (own < 0) return;
    const int kept = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (kept >= 0 && ::dup2(own, fd) == fd) {
        started_with[fd] = kept;
    } else if (kept >= 0) {
        ::close(kept);
    }
    ::close(own);
}

}  // namespace

standard_streams_closed standard_streams_fill() {
    standard_streams_closed closed;
    for (int fd = 0; fd <= 2; ++fd) {
        if (!is_closed(fd)) continue;
        // The lowest free descriptor: the closed one, as the ones below it are open.
        const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
        if (fd == 1) closed.output = true;
        if (fd == 2) closed.error = true;
    }
    return closed;
}

void standard_streams_without_waiting() {
    // What C stdio holds goes out through the description it was written for.
    std::fflush(stdout);
    std::fflush(stderr);
    without_waiting(STDOUT_FILENO);
    without_waiting(STDERR_FILENO);
}

void standard_streams_waiting_again() {
    std::fflush(stdout);
    std::fflush(stderr);
    for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        if (started_with[fd] < 0) continue;
        ::dup2(started_with[fd], fd);
        ::close(started_with[fd]);
        started_with[fd] = -1;
    }
}
