#include "shell/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "util/log.h"
#include "util/log_script_stream.h"

namespace {

// The streams C stdio had before the log's took their place.
std::FILE* started_with[3] = {nullptr, nullptr, nullptr};

bool is_closed(int fd) {
    return ::fcntl(fd, F_GETFD) < 0;
}

// At exit, once the game's objects may be gone: what the log queued goes out as at the game's
// end (a start-up that failed ends the process without it), and C stdio's own
// streams take any later write, so none reaches the log after its end.
void put_back_at_exit() {
    log_flush_repeats();
    if (started_with[STDOUT_FILENO]) stdout = started_with[STDOUT_FILENO];
    if (started_with[STDERR_FILENO]) stderr = started_with[STDERR_FILENO];
}

void through_log(int fd, std::FILE*& stream) {
    std::FILE* own = open_log_script_stream(fd);
    if (!own) return;
    started_with[fd] = stream;
    stream = own;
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

void standard_streams_through_log(const standard_streams_closed& closed) {
    std::fflush(stdout);
    std::fflush(stderr);
    log_standard_streams_start();
    // A closed one, now /dev/null, takes C stdio's writes as it is.
    if (!closed.output) through_log(STDOUT_FILENO, stdout);
    if (!closed.error) through_log(STDERR_FILENO, stderr);
    std::atexit(put_back_at_exit);
}

void standard_streams_waiting_again() {
    log_standard_streams_waiting();
}
