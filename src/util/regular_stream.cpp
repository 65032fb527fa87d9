#include "util/regular_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <type_traits>

// The descriptor's buffer, which keeps the errno of its first failed write: the stream's state
// says only that something failed, and errno moves on with the calls after it.
class regular_stream::error_keeping_buffer : public __gnu_cxx::stdio_filebuf<char> {
  public:
    using stdio_filebuf::stdio_filebuf;

    int error() const { return first_error; }
    // The close, whose last flush and close(2) may fail too.
    bool close_keeping_error() {
        return noting([&] { return close() != nullptr; }, [](bool closed) { return !closed; });
    }

  protected:
    int_type overflow(int_type c) override {
        return noting(
            [&] { return stdio_filebuf::overflow(c); },
            [](int_type put) { return traits_type::eq_int_type(put, traits_type::eof()); });
    }
    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        return noting([&] { return stdio_filebuf::xsputn(bytes, count); },
                      [count](std::streamsize put) { return put < count; });
    }
    int sync() override {
        return noting([&] { return stdio_filebuf::sync(); },
                      [](int synced) { return synced != 0; });
    }

  private:
    // Runs a write of the base's and keeps the errno it failed with; errno is left as it was
    // unless the write set it.
    template <class Write, class Failed>
    std::invoke_result_t<Write> noting(Write write, Failed failed) {
        const int before = errno;
        errno = 0;
        const auto result = write();
        if (failed(result) && first_error == 0) first_error = errno;
        if (errno == 0) errno = before;
        return result;
    }

    int first_error = 0;
};

// Always over a buffer, open or not, as std::fstream is: a stream without one would be bad.
regular_stream::regular_stream()
    : std::iostream(nullptr), buffer(std::make_unique<error_keeping_buffer>()) {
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
    auto taken = std::make_unique<error_keeping_buffer>(last_open.fd, mode | std::ios::binary);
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
    if (!buffer->is_open()) {
        setstate(std::ios::failbit);
        return false;
    }
    const bool closed = buffer->close_keeping_error();
    if (!closed) setstate(std::ios::failbit);
    return closed;
}

int regular_stream::write_error() const {
    return buffer->error();
}
