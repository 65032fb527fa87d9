/*
 * Opens with O_NONBLOCK so a pipe cannot hold the open, then checks with fstat on the open
 * descriptor that it is a regular file before clearing O_NONBLOCK and handing the descriptor over.
 * A refused name sets either not_regular or error, never both.
 */
#include "util/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string regular_file::reason() const {
    if (not_regular) return "is not a regular file";
    // A refusal with no recorded errno falls back to EIO's text.
    return std::strerror(error != 0 ? error : EIO);
}

regular_file open_regular_file(const std::string& path, int flags, mode_t mode) {
    regular_file file;
    int fd = -1;
    // Retried only when a signal interrupted the open.
    do fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        // A pipe with no reader refuses a writer without blocking: it is still no file.
        struct stat existing {};
        file.not_regular =
            error == ENXIO && ::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode);
        file.error = file.not_regular ? 0 : error;
        return file;
    }
    struct stat opened {};
    // Testing the descriptor rather than the name means the file checked is the file kept.
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        // A folder keeps the system's own word for it, which the game has always said.
        if (S_ISDIR(opened.st_mode))
            file.error = EISDIR;
        else if (opened.st_mode != 0)
            file.not_regular = true;
        else
            file.error = errno;
        ::close(fd);
        return file;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.fd = fd;
    return file;
}

bool names_special_file(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) &&
           !S_ISDIR(status.st_mode);
}

bool is_special_entry(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) &&
           !S_ISDIR(status.st_mode) && !S_ISLNK(status.st_mode);
}
