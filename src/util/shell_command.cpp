#include "util/shell_command.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace {

int run_shell(const char* command) {
    struct sigaction ignored {};
    ignored.sa_handler = SIG_IGN;
    sigemptyset(&ignored.sa_mask);
    struct sigaction quit_before {};
    ::sigaction(SIGQUIT, &ignored, &quit_before);
    struct sigaction interrupt_now {};
    ::sigaction(SIGINT, nullptr, &interrupt_now);
    // SIGCHLD is held while the program runs, so that no handler of the caller's reaps it first.
    sigset_t child_signal, mask_before;
    sigemptyset(&child_signal);
    sigaddset(&child_signal, SIGCHLD);
    ::pthread_sigmask(SIG_BLOCK, &child_signal, &mask_before);
    // The program starts as under system(): with the caller's mask as it was, and SIGINT and
    // SIGQUIT at their default unless the caller ignores them.
    sigset_t at_default;
    sigemptyset(&at_default);
    if (interrupt_now.sa_handler != SIG_IGN) sigaddset(&at_default, SIGINT);
    if (quit_before.sa_handler != SIG_IGN) sigaddset(&at_default, SIGQUIT);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigmask(&attributes, &mask_before);
    posix_spawnattr_setsigdefault(&attributes, &at_default);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    // The words system() gives the shell here: no "--" before the command.
    char shell_name[] = "sh";
    char command_option[] = "-c";
    char* words[] = {shell_name, command_option, const_cast<char*>(command), nullptr};
    pid_t program = 0;
    int status = W_EXITCODE(127, 0);
    if (::posix_spawn(&program, "/bin/sh", nullptr, &attributes, words, environ) == 0) {
        pid_t waited = 0;
        do waited = ::waitpid(program, &status, 0);
        while (waited < 0 && errno == EINTR);
        if (waited != program) status = -1;
    }
    posix_spawnattr_destroy(&attributes);
    if (::sigaction(SIGQUIT, &quit_before, nullptr) != 0) status = -1;
    ::pthread_sigmask(SIG_SETMASK, &mask_before, nullptr);
    return status;
}

}  // namespace

int run_shell_command(const char* command) {
    if (command == nullptr) return run_shell("exit 0") == 0;
    return run_shell(command);
}
