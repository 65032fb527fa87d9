// A write to a pipe whose reader has gone (the game's output piped into a pager the player
// quit, into `head`, or a launcher whose log window closed) raises SIGPIPE, whose default ends
// the process on the spot: nothing saved, a recording cut. Caught here by a handler that does
// nothing, such a write fails with EPIPE instead, and the log goes on in the trace log
// (util/log.h). A caught signal, unlike an ignored one, is back at its default in a program
// the game starts (xdg-open), which then meets its own broken pipes as usual.
#pragma once

// Takes over SIGPIPE when it is at its default; one the game was started with ignored stays so.
void broken_pipe_as_error_install();
