/*
 * Opens or creates the folder's lock file and tries one non-blocking exclusive flock on it. The
 * descriptor stays open while the object lives, because closing it releases the lock.
 */
#include "shell/user_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "util/log.h"
#include "util/regular_file.h"

user_folder_lock::~user_folder_lock() {
    if (descriptor >= 0) close(descriptor);
}

user_folder_lock::outcome user_folder_lock::take(const std::string& folder) {
    if (descriptor >= 0) return outcome::taken;
    // Close-on-exec: a file browser started from the setup dialog outlives the game and
    // must not keep the folder claimed.
    const regular_file lock_file = open_regular_file(folder + file_name, O_RDWR | O_CREAT, 0644);
    if (lock_file.not_regular)
        log_report('!', "main warning: ``", folder + file_name,
                   "'' is not a regular file; it is left as it is");
    const int fd = lock_file.fd;
    if (fd < 0) return outcome::unlockable;
    int result = 0;
    // A signal that interrupts flock makes it try again rather than count as a failure.
    do result = flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        // Only EWOULDBLOCK means another copy holds the lock; any other error counts as
        // unlockable.
        const bool held = errno == EWOULDBLOCK;
        close(fd);
        return held ? outcome::held : outcome::unlockable;
    }
    descriptor = fd;
    return outcome::taken;
}
