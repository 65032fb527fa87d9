// Takes a signal over only where the game may: while it is at its default action, so that one
// the game was started with ignored (by nohup, say) or caught stays as it was, or, for a
// handler of a library's that the game replaces, unless it is ignored. Start-up, before threads.
#pragma once

// What becomes of a system call that the signal's handler interrupted: started again, or
// failed with EINTR, so that the thread can act on what the handler noted.
enum class interrupted_calls { restart, fail };

// Installs `handler` for `signal` when the signal's action is the default.
void catch_signal_at_default(int signal, void (*handler)(int), interrupted_calls calls);
// The same, whatever handler the signal has, unless it is ignored.
void catch_signal_unless_ignored(int signal, void (*handler)(int), interrupted_calls calls);
// Whether `handler` is the signal's handler now.
bool signal_caught_by(int signal, void (*handler)(int));
// Puts the signal back to its default action when its handler is still `handler`.
void default_signal_if_caught_by(int signal, void (*handler)(int));
