#include "util/log_standard_output.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool is_socket(int fd) {
    struct stat about {};
    return ::fstat(fd, &about) == 0 && S_ISSOCK(about.st_mode);
}

// One write or send of what is left; EINTR is tried again.
ssize_t put(int fd, bool socket, const char* data, std::size_t size) {
    for (;;) {
        const ssize_t n =
            socket ? ::send(fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL) : ::write(fd, data, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

int push_all(int fd, bool& socket, const std::string& data, std::size_t& written) {
    written = 0;
    while (written < data.size()) {
        const ssize_t n = put(fd, socket, data.data() + written, data.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == ENOTSOCK && socket) {
            // The descriptor was replaced since it was looked at.
            socket = false;
            continue;
        }
        return n == 0 ? EIO : errno == EWOULDBLOCK ? EAGAIN : errno;
    }
    return 0;
}

}  // namespace

log_standard_output::outcome log_standard_output::offer(const std::string& text) {
    std::size_t written = 0;
    if (!tail.empty()) {
        const int error = push(tail, written);
        tail.erase(0, written);
        if (error != 0 && error != EAGAIN) {
            failure = error;
            return outcome::lost;
        }
        if (!tail.empty()) return outcome::dropped;
    }
    const int error = push(text, written);
    if (error == 0) return outcome::taken;
    if (error != EAGAIN) {
        failure = error;
        return outcome::lost;
    }
    if (written == 0) return outcome::dropped;
    tail = text.substr(written);
    return outcome::taken;
}

void log_standard_output::reset() {
    tail.clear();
    failure = 0;
    socket = is_socket(STDOUT_FILENO);
}

int log_standard_output::push(const std::string& data, std::size_t& written) {
    return push_all(STDOUT_FILENO, socket, data, written);
}

void write_without_waiting(int fd, const std::string& text) {
    bool socket = is_socket(fd);
    std::size_t written = 0;
    push_all(fd, socket, text, written);
}
