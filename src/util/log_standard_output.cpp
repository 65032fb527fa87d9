#include "util/log_standard_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// One write or send of what is left; EINTR is tried again.
ssize_t put(int fd, bool socket, const char* data, std::size_t size) {
    for (;;) {
        const ssize_t n =
            socket ? ::send(fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL) : ::write(fd, data, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

}  // namespace

log_standard_output::~log_standard_output() {
    close_own();
}

void log_standard_output::use(int descriptor) {
    close_own();
    fd = descriptor;
    struct stat about {};
    is_socket = ::fstat(fd, &about) == 0 && S_ISSOCK(about.st_mode);
    waits = false;
    tail.clear();
    failure = 0;
}

void log_standard_output::use_without_waiting(int descriptor) {
    use(descriptor);
    struct stat about {};
    if (::fstat(descriptor, &about) != 0 || !S_ISFIFO(about.st_mode)) return;
    // A new open of the same pipe, not the inherited description: its flags are the log's alone.
    const std::string path = "/proc/self/fd/" + std::to_string(descriptor);
    const int opened = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0) return;
    fd = opened;
    own = true;
}

void log_standard_output::close_own() {
    if (own) ::close(fd);
    own = false;
}

log_standard_output::outcome log_standard_output::offer(const char* data, std::size_t size) {
    if (failure != 0) return outcome::lost;
    if (!tail.empty() && !finish_tail()) return failure != 0 ? outcome::lost : outcome::dropped;
    std::size_t written = 0;
    const int error = push(data, size, written);
    if (error == 0) return outcome::taken;
    if (error != EAGAIN) {
        failure = error;
        return outcome::lost;
    }
    if (written == 0) return outcome::dropped;
    tail.assign(data + written, size - written);
    return outcome::taken;
}

bool log_standard_output::finish_tail() {
    if (failure != 0) return false;
    if (tail.empty()) return true;
    std::size_t written = 0;
    const int error = push(tail.data(), tail.size(), written);
    tail.erase(0, written);
    if (error != 0 && error != EAGAIN) failure = error;
    if (!tail.empty()) return false;
    ++finished;
    return true;
}

int log_standard_output::push(const char* data, std::size_t size, std::size_t& written) {
    written = 0;
    while (written < size) {
        const ssize_t n = put(fd, is_socket, data + written, size - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == ENOTSOCK && is_socket) {
            // The descriptor was replaced since it was looked at.
            is_socket = false;
            continue;
        }
        const int error = n == 0 ? EIO : errno == EWOULDBLOCK ? EAGAIN : errno;
        if (error != EAGAIN || !waits) return error;
        // A one-shot tool's wait for its reader. A signal ends it, and every later wait: the
        // tools take only the quit signals, and a reader that stopped for good would otherwise
        // hold the tool past its quit. What is left is then held or dropped and counted.
        if (!wait_for_room(fd)) {
            waits = false;
            return EAGAIN;
        }
    }
    return 0;
}

bool wait_for_room(int fd) {
    pollfd room{fd, POLLOUT, 0};
    return ::poll(&room, 1, -1) >= 0 || errno != EINTR;
}
