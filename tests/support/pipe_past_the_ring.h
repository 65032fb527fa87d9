// A pipe grown past what the game keeps of a pipe's last bytes, as a reader grows it where the
// system's most a pipe can be made to hold (/proc/sys/fs/pipe-max-size) is raised after the game
// started: for the tests of what a gone reader is counted to have left.
#pragma once

#include <cstddef>

// The most of a pipe's last bytes a game started now keeps: what the system lets a reader make a
// pipe hold, 64 KiB at least and 16 MiB at most.
std::size_t pipe_bytes_kept();

// Grows the pipe `fd` to hold at least `bytes`. Where the system's most is lower, it is raised for
// that moment only and put back at once, under a lock that every test doing so takes, so that
// none puts back a value another raised. False where it cannot (not root, a read-only setting).
bool grow_pipe_raising_the_most(int fd, std::size_t bytes);
