// Kills a process with SIGKILL the moment a file grows past the size it had when this started:
// for a run killed while it writes a frame out. The kernel grows a regular file's size page by
// page as a write copies, and stops a write between pages on SIGKILL, so the kill lands inside
// the write that is going on. The file is looked at without a pause: a write of a megabyte
// takes well under a millisecond, and any sleep between looks would miss it.
//   ossaway_kill_on_growth <file> <pid>
// Prints the size before and the size seen; status 0 once it killed, 1 when the process ended
// first or 60 s passed without growth, 2 on a usage error.
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

long long size_of(const char* path) {
    struct stat status {};
    return stat(path, &status) == 0 ? static_cast<long long>(status.st_size) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: ossaway_kill_on_growth <file> <pid>\n", stderr);
        return 2;
    }
    const char* const path = argv[1];
    const pid_t pid = static_cast<pid_t>(std::strtol(argv[2], nullptr, 10));
    const long long before = size_of(path);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (unsigned long looks = 0;; ++looks) {
        const long long now = size_of(path);
        if (now > before) {
            kill(pid, SIGKILL);
            std::printf("ossaway_kill_on_growth: %lld bytes, then %lld: killed\n", before, now);
            return 0;
        }
        // Checked now and then only, so that the looks follow each other closely.
        if (looks % 4096 == 0 &&
            (kill(pid, 0) != 0 || std::chrono::steady_clock::now() > deadline)) {
            std::printf("ossaway_kill_on_growth: %lld bytes, no growth before the end\n", before);
            return 1;
        }
    }
}
