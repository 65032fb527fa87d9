#include "util/one_place_for_writes.h"

#include <fcntl.h>
#include <linux/kcmp.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool one_inode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool one_place_for_writes(int a, int b) {
    struct stat of_a {};
    struct stat of_b {};
    if (::fstat(a, &of_a) != 0 || ::fstat(b, &of_b) != 0 || !one_inode(of_a, of_b)) return false;
    // A pipe, a socket or a character device (a terminal, /dev/null) keeps no place of an open's
    // own: every write goes into its one stream, whichever descriptor makes it.
    const mode_t type = of_a.st_mode;
    if (S_ISFIFO(type) || S_ISSOCK(type) || S_ISCHR(type)) return true;
    const int flags_a = ::fcntl(a, F_GETFL);
    const int flags_b = ::fcntl(b, F_GETFL);
    if (flags_a < 0 || flags_b < 0) return false;
    // Each write through an open that appends lands at the file's end, whichever open makes it.
    if ((flags_a & flags_b & O_APPEND) != 0) return true;
    // Flags that differ are two opens' (they belong to the open file), each with its own place.
    return flags_a == flags_b && one_open_file(a, b);
}

bool one_open_file(int a, int b) {
    const pid_t self = ::getpid();
    const long order = ::syscall(SYS_kcmp, self, self, KCMP_FILE, a, b);
    if (order >= 0) return order == 0;
    // Refused (EPERM from a container's filter, ENOSYS from a kernel built without it): the
    // flags, which answer exactly where they answer at all.
    return one_open_file_by_flags(a, b);
}

bool one_open_file_by_flags(int a, int b) {
    struct stat of_a {};
    struct stat of_b {};
    // Only where O_NONBLOCK means nothing to whoever else writes through the open file: on a
    // pipe or a terminal, turned over even for a moment, it would fail another program's write.
    if (::fstat(a, &of_a) != 0 || ::fstat(b, &of_b) != 0 || !S_ISREG(of_a.st_mode) ||
        !one_inode(of_a, of_b))
        return false;
    const int flags = ::fcntl(a, F_GETFL);
    if (flags < 0 || ::fcntl(b, F_GETFL) != flags) return false;
    const int turned = flags ^ O_NONBLOCK;
    if (::fcntl(a, F_SETFL, turned) != 0) return false;
    const int seen = ::fcntl(b, F_GETFL);
    // Only O_NONBLOCK is turned back, so that a flag another program changed meanwhile on the
    // same open file stays as it set it.
    const int now = ::fcntl(a, F_GETFL);
    if (now < 0 || ::fcntl(a, F_SETFL, now ^ O_NONBLOCK) != 0) return false;
    // Seen again once put back, so that another program turning the flag over meanwhile on an
    // open file of its own is not taken for this one.
    return seen == turned && ::fcntl(b, F_GETFL) == flags;
}
