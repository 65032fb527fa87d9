// Opening a file by name the way the game takes every file it reads or writes: without
// blocking, and only when it is a regular file. A named pipe in a file's place would hold the
// open, and then the game, until some other program opened its other end; a device never ends
// (/dev/zero) or takes everything (/dev/null); a folder only fails later. Such a name is left
// as it is, and the caller reports it with the reason below. The descriptor is close-on-exec
// and blocking again once taken, so reads and writes behave as usual.
#pragma once

#include <sys/types.h>

#include <string>

struct regular_file {
    int fd = -1;               // the open descriptor, the caller's to close; -1 when refused
    int error = 0;             // the errno of an open that failed; 0 otherwise
    bool not_regular = false;  // a name that exists but is no regular file (a pipe, a device)
                               // a folder is an error (EISDIR), as the system names it

    bool is_open() const { return fd >= 0; }
    // Why the file was not taken: "is not a regular file", or the system's reason.
    std::string reason() const;
};

// open(2) with `flags` (O_RDONLY, O_WRONLY | O_CREAT | O_TRUNC, ...) and `mode` for a file it
// creates, for regular files only.
regular_file open_regular_file(const std::string& path, int flags, mode_t mode = 0666);

// True when something other than a regular file or a folder is at path, links followed: a
// pipe, a device or a socket, which a file must never be written over or renamed onto.
bool names_special_file(const std::string& path);
// True when the entry at path itself, a link not followed, is a pipe, a device or a socket.
bool is_special_entry(const std::string& path);
