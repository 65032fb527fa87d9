// The standard descriptors as the game needs them. A descriptor closed at start would be taken
// by the first file the game opens (the lock file, trace.txt), and the log or a library would
// then write into that file: each closed one is opened on /dev/null first of all. A standard
// output or error that is a pipe gets a description of its own that never blocks, so a reader
// that stops reading cannot stop the game (a script's io.write fails instead); the description
// the game was started with, shared with other processes, is never made non-blocking.
// Start-up only, before threads.
#pragma once

struct standard_streams_closed {
    bool output = false;
    bool error = false;
};

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed; says which of standard
// output and error were. Before anything opens a file.
standard_streams_closed standard_streams_fill();
// Gives standard output and error, where each is a pipe or FIFO with a reader, a non-blocking
// description of the same pipe; the ones they had are kept for standard_streams_waiting_again.
void standard_streams_without_waiting();
// Puts back the descriptions the game was started with, for a one-shot tool whose output a
// reader should get whole however slowly it reads.
void standard_streams_waiting_again();
