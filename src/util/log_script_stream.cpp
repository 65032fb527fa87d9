#include "util/log_script_stream.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "util/log.h"

namespace {

// The open streams of descriptors 1 and 2, by descriptor; a stream's close takes it out.
std::atomic<std::FILE*> opened[3] = {nullptr, nullptr, nullptr};

int descriptor(void* cookie) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(cookie));
}

// C stdio takes a short count for a failure with errno set; a count below 0 it mishandles on an
// unbuffered stream.
ssize_t write_through_log(void* cookie, const char* data, std::size_t size) {
    return static_cast<ssize_t>(log_script_write(descriptor(cookie), data, size));
}

// A pipe or a socket cannot seek: io.stdout:seek answers as it did on the descriptor.
int no_seek(void*, off64_t*, int) {
    errno = ESPIPE;
    return -1;
}

int forget(void* cookie) {
    opened[descriptor(cookie)] = nullptr;
    return 0;
}

}  // namespace

std::FILE* open_log_script_stream(int fd) {
    cookie_io_functions_t functions{};
    functions.write = write_through_log;
    functions.seek = no_seek;
    functions.close = forget;
    std::FILE* stream =
        fopencookie(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)), "w", functions);
    if (stream && std::setvbuf(stream, nullptr, _IONBF, 0) != 0) {
        std::fclose(stream);
        return nullptr;
    }
    if (stream) opened[fd] = stream;
    return stream;
}

bool log_script_stream_put(std::FILE* stream, const char* data, std::size_t size, bool line_end,
                           bool& taken) {
    const int fd = stream == nullptr                                                 ? -1
                   : opened[STDOUT_FILENO].load(std::memory_order_relaxed) == stream ? STDOUT_FILENO
                   : opened[STDERR_FILENO].load(std::memory_order_relaxed) == stream ? STDERR_FILENO
                                                                                     : -1;
    if (fd < 0) return false;
    if (line_end)
        taken = log_script_write_line(fd, data, size);
    else
        taken = size == 0 || log_script_write(fd, data, size) == size;
    return true;
}
