// Whether two descriptors write to one place, so that one writer may send both streams' bytes
// through either, in order and in the same writes, and each lands where it would have through its
// own: one open file (a shell's `2>&1`), two opens of one file that both append (`>> log 2>> log`),
// one pipe, socket or terminal however it was opened. Decided by what the kernel says of the
// descriptors, never guessed: a file opened twice without O_APPEND (`> log 2> log`) has a place
// of each open's own, and is not one place. Safe on any thread; changes nothing it does not put
// back at once (see one_open_file_by_flags).
#pragma once

// Whether a byte written through `a` lands where it would through `b`: one pipe, socket or
// character device (a terminal, /dev/null); one regular file that both append to; or one open
// file, as one_open_file() says. False when the kernel cannot say.
bool one_place_for_writes(int a, int b);

// Whether `a` and `b` are one open file (one description, sharing its place and flags), as kcmp
// says; where kcmp is refused (a seccomp filter answering EPERM, as container runtimes' default
// profiles have it, or a kernel without it), as one_open_file_by_flags() says of a regular file.
bool one_open_file(int a, int b);

// The same for a regular file without kcmp: its file status flags belong to the open file, so
// O_NONBLOCK, which means nothing to a regular file's reads and writes, is turned over on `a` and
// read back on `b`, and put back at once. False when the two differ in flags, or either is not a
// regular file.
bool one_open_file_by_flags(int a, int b);
