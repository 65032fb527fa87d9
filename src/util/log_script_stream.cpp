#include "util/log_script_stream.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "util/log.h"

namespace {

// C stdio takes a short count for a failure with errno set; a count below 0 it mishandles on an
// unbuffered stream.
ssize_t write_through_log(void* cookie, const char* data, std::size_t size) {
    const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(cookie));
    return static_cast<ssize_t>(log_script_write(fd, data, size));
}

// A pipe or a socket cannot seek: io.stdout:seek answers as it did on the descriptor.
int no_seek(void*, off64_t*, int) {
    errno = ESPIPE;
    return -1;
}

}  // namespace

std::FILE* open_log_script_stream(int fd) {
    cookie_io_functions_t functions{};
    functions.write = write_through_log;
    functions.seek = no_seek;
    std::FILE* stream =
        fopencookie(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)), "w", functions);
    if (stream && std::setvbuf(stream, nullptr, _IONBF, 0) != 0) {
        std::fclose(stream);
        return nullptr;
    }
    return stream;
}
