// An fopen mode read as glibc's fopen reads it, so that a file can be opened the way fopen
// would open it (with the open(2) flags it would use) while the open itself is the game's own.
// The first character is r, w or a; of the next six at most, glibc takes '+' (read and
// write), 'x' (O_EXCL) and 'b', 'e', 'm', 'c' (no effect on what is opened here) and ignores
// every other one ("rt" is "r"); a NUL ends the mode. ",ccs=NAME" after the last '+', 'x' or
// 'b' of those makes fopen's stream one of wide characters in that charset.
#pragma once

#include <optional>

struct fopen_mode {
    int flags = 0;            // O_RDONLY, O_WRONLY or O_RDWR, with O_CREAT, O_TRUNC,
                              // O_APPEND and O_EXCL as fopen adds them
    const char* plain = "r";  // the same access as an fdopen mode: "r", "r+", "w", ...
    bool wide = false;        // ",ccs=" follows: only fopen itself makes that stream
};

// How fopen opens a file in `mode`; nothing for a mode it refuses (EINVAL, before any open).
std::optional<fopen_mode> read_fopen_mode(const char* mode);
