// Runs a command through /bin/sh and answers as the C library's system() does, with the same
// signals in the program, but leaves the caller's SIGINT handler in place while it waits:
// system() ignores SIGINT in the caller meanwhile, so a SIGINT sent to the caller alone (kill,
// timeout, a launcher's stop) would be lost. SIGQUIT is ignored in the caller meanwhile, as
// system() does. The wait is never cut short: a wait a signal interrupts is taken up again.
// Main thread.
#pragma once

// What system(command) answers: the program's wait status; that of a shell that ended with 127
// when the shell could not be started; -1 when the wait failed (a caller that ignores SIGCHLD
// leaves no status to wait for). A null command asks whether there is a shell: nonzero when there
// is.
int run_shell_command(const char* command);
