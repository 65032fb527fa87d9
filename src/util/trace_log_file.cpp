/*
 * Appends lines to the trace log through its descriptor and takes back a line cut by a failed
 * write. `bytes` counts what was written and `whole` marks where the last whole line ends. After a
 * failure, append truncates the file back to `whole`; where truncating fails, the cut line stays
 * and the next line starts with a line end.
 */
#include "util/trace_log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "util/regular_file.h"

trace_log_file::trace_log_file(const std::string& path) : file_path(path) {
    const regular_file opened = open_regular_file(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND);
    fd = opened.fd;
    refused_not_regular = opened.not_regular;
}

trace_log_file::~trace_log_file() {
    if (fd >= 0) ::close(fd);
}

int trace_log_file::append(const std::string& text) {
    // The leading "\n" ends a cut line that could not be truncated away.
    const std::string lines = (whole < bytes ? "\n" : "") + text + "\n";
    std::size_t written = 0;
    int error = 0;
    while (written < lines.size()) {
        const ssize_t n = ::write(fd, lines.data() + written, lines.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            // A write of 0 bytes counts as EIO so the loop cannot spin; EINTR retries.
            error = n == 0 ? EIO : errno;
            break;
        }
    }
    bytes += written;
    if (error == 0) {
        whole = bytes;
        return 0;
    }
    // A file whose end cannot be cut off keeps the written part; the next line ends it first.
    if (::ftruncate(fd, static_cast<off_t>(whole)) == 0) {
        bytes = whole;
    } else if (written > 0) {
        // For example, with "ab\ncd\n" and 4 bytes written, rfind gives 2, so `whole` ends just
        // after "ab\n".
        const std::size_t end = lines.rfind('\n', written - 1);
        if (end != std::string::npos) whole = bytes - written + end + 1;
    }
    return error;
}
