#include "util/regular_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

// Always over a buffer, open or not, as std::fstream is: a stream without one would be bad.
regular_stream::regular_stream()
    : std::iostream(nullptr), buffer(std::make_unique<__gnu_cxx::stdio_filebuf<char>>()) {
    rdbuf(buffer.get());
}

regular_stream::regular_stream(const std::string& path, std::ios::openmode mode)
    : regular_stream() {
    open(path, mode);
}

regular_stream::~regular_stream() {
    if (is_open()) close();
}

int regular_stream::open_flags(std::ios::openmode mode) {
    const bool in = (mode & std::ios::in) != 0;
    const bool out = (mode & (std::ios::out | std::ios::app)) != 0;
    if (in && !out) return O_RDONLY;
    if (mode & std::ios::app) return (in ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    if (in) return O_RDWR | ((mode & std::ios::trunc) ? O_CREAT | O_TRUNC : 0);
    return O_WRONLY | O_CREAT | O_TRUNC;
}

bool regular_stream::open(const std::string& path, std::ios::openmode mode) {
    if (is_open()) close();
    clear();
    last_open = open_regular_file(path, open_flags(mode));
    if (!last_open.is_open()) {
        setstate(std::ios::failbit);
        return false;
    }
    // The buffer owns the descriptor from here on and closes it with itself.
    auto taken =
        std::make_unique<__gnu_cxx::stdio_filebuf<char>>(last_open.fd, mode | std::ios::binary);
    if (!taken->is_open()) {
        ::close(last_open.fd);
        last_open.fd = -1;
        last_open.error = ENOMEM;
        setstate(std::ios::failbit);
        return false;
    }
    rdbuf(taken.get());
    buffer = std::move(taken);
    return true;
}

bool regular_stream::is_open() const {
    return buffer->is_open();
}

bool regular_stream::close() {
    last_open.fd = -1;
    // As std::fstream's: closing a stream that is not open fails too.
    const bool closed = buffer->close() != nullptr;
    if (!closed) setstate(std::ios::failbit);
    return closed;
}
