// Runs a program and writes the most memory it held at once (its peak resident size, in KiB) to
// a file when it has ended, for the tests that bound what a game holds to its end. A quit signal
// sent to this process is passed on to the program, which ends as it would; this process then
// ends with the program's exit status.
//   ossaway_peak_memory <file> <program> <arguments...>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <initializer_list>

namespace {

volatile sig_atomic_t program = 0;

extern "C" void pass_on(int signal) {
    if (program > 0) kill(program, signal);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <file> <program> <arguments...>\n", argv[0]);
        return 2;
    }
    struct sigaction passing {};
    passing.sa_handler = pass_on;
    sigemptyset(&passing.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &passing, nullptr);
    const pid_t child = fork();
    if (child == 0) {
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal, SIG_DFL);
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    program = child;
    int status = 0;
    rusage used{};
    while (wait4(child, &status, 0, &used) < 0)
        if (errno != EINTR) return 126;
    if (std::FILE* out = std::fopen(argv[1], "w")) {
        std::fprintf(out, "%ld\n", used.ru_maxrss);
        std::fclose(out);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
