// Takes a signal over only while it is at its default action, so that one the game was
// started with ignored (by nohup, say) or caught stays as it was. Start-up, before threads.
#pragma once

// Installs `handler` for `signal`, restarting the calls it interrupts, when the signal's action
// is the default.
void catch_signal_at_default(int signal, void (*handler)(int));
