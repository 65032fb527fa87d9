// Takes a signal over only where the game may: while it is at its default action, so that one
// the game was started with ignored (by nohup, say) or caught stays as it was, or, for a
// handler of a library's that the game replaces, unless it is ignored. Start-up, before threads.
#pragma once

// Installs `handler` for `signal`, restarting the calls it interrupts, when the signal's action
// is the default.
void catch_signal_at_default(int signal, void (*handler)(int));
// The same, whatever handler the signal has, unless it is ignored.
void catch_signal_unless_ignored(int signal, void (*handler)(int));
// Puts the signal back to its default action when its handler is still `handler`.
void default_signal_if_caught_by(int signal, void (*handler)(int));
