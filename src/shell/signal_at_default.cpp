/*
 * Reads a signal's current action with sigaction, then installs a handler only when that action
 * allows it. It compares only plain handlers against SIG_DFL, SIG_IGN or a given function.
 */
#include "shell/signal_at_default.h"

#include <csignal>

namespace {

// The signal's plain handler; null for one installed with SA_SIGINFO, which is never the game's.
void (*plain_handler(int signal))(int) {
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    // An SA_SIGINFO handler gives null, which is neither SIG_DFL nor SIG_IGN, so only
    // catch_signal_unless_ignored replaces it.
    return (current.sa_flags & SA_SIGINFO) ? nullptr : current.sa_handler;
}

void install(int signal, void (*handler)(int), interrupted_calls calls) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // The empty mask blocks no other signal while the handler runs.
    action.sa_flags = calls == interrupted_calls::restart ? SA_RESTART : 0;
    sigaction(signal, &action, nullptr);
}

}  // namespace

void catch_signal_at_default(int signal, void (*handler)(int), interrupted_calls calls) {
    if (plain_handler(signal) == SIG_DFL) install(signal, handler, calls);
}

void catch_signal_unless_ignored(int signal, void (*handler)(int), interrupted_calls calls) {
    if (plain_handler(signal) != SIG_IGN) install(signal, handler, calls);
}

bool signal_caught_by(int signal, void (*handler)(int)) {
    return plain_handler(signal) == handler;
}

void default_signal_if_caught_by(int signal, void (*handler)(int)) {
    if (signal_caught_by(signal, handler)) install(signal, SIG_DFL, interrupted_calls::fail);
}
