#include "shell/show_in_folder.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "util/log.h"

bool launch_detached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    // Built before forking: the child only calls async-signal-safe functions.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The program's start is learnt through a pipe that a successful exec closes unwritten
    // and a failed one writes the error into; the program itself is never waited for.
    int exec_result[2];
    if (pipe2(exec_result, O_CLOEXEC) != 0) return false;
    // Fork twice so the program is adopted by init and never left as a zombie of ours.
    const pid_t child = fork();
    if (child < 0) {
        close(exec_result[0]);
        close(exec_result[1]);
        return false;
    }
    if (child == 0) {
        close(exec_result[0]);
        const pid_t program = fork();
        if (program == 0) execvp(args[0], args.data());
        if (program <= 0) {
            const int error = errno;
            (void)!write(exec_result[1], &error, sizeof error);
            _exit(127);
        }
        _exit(0);
    }
    close(exec_result[1]);
    int status = 0;
    pid_t reaped = 0;
    // A quit signal interrupts the wait; the child, which ends at once, is reaped all the same.
    do reaped = waitpid(child, &status, 0);
    while (reaped < 0 && errno == EINTR);
    int error = 0;
    ssize_t got = 0;
    do got = read(exec_result[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    close(exec_result[0]);
    return got == 0;
}

void show_in_folder(const std::string& folder) {
    const std::string shown = folder.empty() ? "." : folder;
    if (!launch_detached({"xdg-open", shown}))
        log_report('!',
                   "setup dialog show in folder warning: couldn't start xdg-open; the "
                   "per-user folder is ``",
                   shown, "''");
}
